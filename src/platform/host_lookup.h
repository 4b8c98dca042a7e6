#pragma once

#include <sys/socket.h>

#include <chrono>
#include <expected>
#include <memory>
#include <string>
#include <vector>

namespace rararodar {

// One entry of a resolver answer, as the system gave it.
struct HostLookupEntry {
  bool has_address = false;
  int family = AF_UNSPEC;
  socklen_t address_length = 0;
  sockaddr_storage address{};
};

enum class HostLookupFailure { StartFailed, LookupFailed, Cancelled };

// One lookup that the system runs in the background. The object must not be destroyed while the lookup
// still runs: callers wait for `wait` to report it concluded, after a `cancel` when they gave up.
class PendingHostLookup {
 public:
  virtual ~PendingHostLookup() = default;
  // Waits at most `slice`; true once the lookup has concluded.
  [[nodiscard]] virtual bool wait(std::chrono::milliseconds slice) = 0;
  // Asks the system to stop; a lookup that is already running may still run to its end.
  virtual void cancel() = 0;
  // The answer once concluded: its entries in the resolver's order (at most `max_entries` + 1 of them are
  // copied, enough to tell that there were too many), or the failure.
  [[nodiscard]] virtual std::expected<std::vector<HostLookupEntry>, HostLookupFailure> result(
      size_t max_entries) = 0;
};

// Starts lookups of TCP addresses of both families for a host name.
class HostLookupService {
 public:
  virtual ~HostLookupService() = default;
  [[nodiscard]] virtual std::expected<std::unique_ptr<PendingHostLookup>, HostLookupFailure> start(
      const std::string& host) = 0;
};

// The system resolver through getaddrinfo_a, cancelled with gai_cancel.
std::shared_ptr<HostLookupService> make_system_host_lookup();

}  // namespace rararodar
