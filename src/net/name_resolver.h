#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "net/network_error.h"
#include "net/resolved_address.h"
#include "platform/host_lookup.h"

namespace rararodar {

// Host-name lookups with a deadline and a cancel check. Each lookup runs on a short-lived thread of its own
// ("rararodar-dns-completion-reaper"); the caller waits in 25 ms steps, and a caller that gives up leaves the
// thread to cancel the system lookup and wait for it to conclude. At most `max_lookups` such threads exist
// at once, abandoned ones included: one more call fails at once, it is never queued.
//
// The answer is every IPv4 and IPv6 address in the resolver's order, duplicates kept; no address policy is
// applied here (see address_policy.h). Time is read only from the clock the caller passes.
class NameResolver {
 public:
  static constexpr unsigned kMaxLookups = 4;
  static constexpr size_t kMaxAnswerEntries = 64;

  explicit NameResolver(std::shared_ptr<HostLookupService> service, unsigned max_lookups = kMaxLookups);

  // Refuses (ResolutionFailed) a host that is empty, longer than 253 bytes, or holds a byte of 0x80 or
  // above, below 0x20 or 0x7F; otherwise as `resolve_host`.
  [[nodiscard]] NetResult<std::vector<ResolvedAddress>> resolve_validated_host(std::string_view host,
                                                                                uint64_t deadline_ms,
                                                                                const Clock& clock,
                                                                                const CancelCheck& cancel);

  // For callers that checked the host themselves. Cancelled, DeadlineReached (only once now > deadline, so
  // a lookup may still start at the deadline's millisecond) or ResolutionFailed for every lookup failure,
  // a full set of lookup threads, or an answer that arrives after the caller was cancelled or late.
  [[nodiscard]] NetResult<std::vector<ResolvedAddress>> resolve_host(std::string_view host, uint64_t deadline_ms,
                                                                     const Clock& clock, const CancelCheck& cancel);

  // Lookup threads that exist now.
  unsigned lookups_in_flight() const { return static_cast<unsigned>(slots_->load()); }

 private:
  std::shared_ptr<HostLookupService> service_;
  std::shared_ptr<std::atomic<uint64_t>> slots_;
  unsigned max_lookups_;
};

// The process's resolver on the system's name service; its thread limit is shared by every caller.
NameResolver& system_name_resolver();

}  // namespace rararodar
