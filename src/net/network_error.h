#pragma once

#include <cstdint>
#include <expected>

#include "common/clock.h"
#include "common/network_error_kind.h"

namespace rararodar {

template <typename T>
using NetResult = std::expected<T, NetworkErrorKind>;

inline std::unexpected<NetworkErrorKind> net_error(NetworkErrorKind kind) { return std::unexpected(kind); }

// Deadlines are absolute milliseconds on `monotonic_now_ms` unless an operation says otherwise. Every check
// point asks the cancel check first, so a cancelled call reports Cancelled even after its deadline.
inline constexpr uint64_t kSocketWaitSliceMs = 100;   // socket waits before cancel and deadline are asked again
inline constexpr uint64_t kWorkerWaitSliceMs = 25;    // waits on lookup and certificate worker threads

// Cancelled when cancelled, DeadlineReached once now >= deadline, else success.
[[nodiscard]] NetResult<void> check_deadline(uint64_t deadline_ms, const CancelCheck& cancel);
// The milliseconds left before the deadline (at least 1), or Cancelled / DeadlineReached as above.
[[nodiscard]] NetResult<uint64_t> remaining_time_ms(uint64_t deadline_ms, const CancelCheck& cancel);

// A cancel check that never fires, for callers without a cancel control.
class NeverCancelled final : public CancelCheck {
 public:
  bool cancelled() const override { return false; }
};

}  // namespace rararodar
