#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "net/network_error.h"
#include "net/resolved_address.h"

namespace rararodar {

using Bytes = std::vector<std::byte>;

// A connected byte stream owned by one exchange; destroying it closes the connection. One thread at a time.
// Every operation takes the caller's deadline (monotonic ms) and cancel check; a plain stream tests the
// deadline it was created with instead (callers pass the same one to both).
class TransportStream {
 public:
  virtual ~TransportStream() = default;
  // Every byte is sent, or the kind: Cancelled, DeadlineReached, IoFailure.
  [[nodiscard]] virtual NetResult<void> write_all(std::span<const std::byte> bytes, uint64_t deadline_ms,
                                                  const CancelCheck& cancel) = 0;
  // 1 to `max_count` bytes, or none once the peer has closed. TooLarge for a `max_count` of 0.
  [[nodiscard]] virtual NetResult<Bytes> read(uint64_t max_count, uint64_t deadline_ms, const CancelCheck& cancel) = 0;
  // Everything until the peer closes; TooLarge when more than `limit` bytes arrive.
  [[nodiscard]] NetResult<Bytes> read_to_limit(uint64_t limit, uint64_t deadline_ms, const CancelCheck& cancel);
};

// Facts about an established connection, checked by callers before they send anything.
struct ConnectionInfo {
  std::string host;
  ResolvedAddress peer;
  bool tls_used = false;
  bool certificate_verified = false;
  bool tls_version_known = false;
  uint8_t tls_version = 0;  // 2 for TLS 1.2, 3 for TLS 1.3
};

// A host fit to be named on a connection: at least 1 byte, none below 0x20, no 0x7F.
bool is_connection_host(std::string_view host);

// IoFailure when the host is not fit.
[[nodiscard]] NetResult<ConnectionInfo> new_plain_connection_info(std::string_view host, const ResolvedAddress& peer);
[[nodiscard]] NetResult<ConnectionInfo> new_tls_connection_info(std::string_view host, const ResolvedAddress& peer,
                                                                 uint8_t tls_version);

inline std::span<const std::byte> as_bytes_view(std::string_view text) {
  return std::as_bytes(std::span<const char>(text.data(), text.size()));
}

}  // namespace rararodar
