/*
 * Answers whether an operation may go on, and for how long, by testing the cancel check before the
 * clock.
 */
#include "net/network_error.h"

namespace rararodar {

NetResult<void> check_deadline(uint64_t deadline_ms, const CancelCheck& cancel) {
  if (cancel.cancelled()) return net_error(NetworkErrorKind::Cancelled);
  if (monotonic_now_ms() >= deadline_ms) return net_error(NetworkErrorKind::DeadlineReached);
  return {};
}

NetResult<uint64_t> remaining_time_ms(uint64_t deadline_ms, const CancelCheck& cancel) {
  if (cancel.cancelled()) return net_error(NetworkErrorKind::Cancelled);
  // One reading serves both the test and the subtraction, so the unsigned difference cannot wrap:
  // deadline 1000 at time 999 gives 1.
  uint64_t now = monotonic_now_ms();
  if (now >= deadline_ms) return net_error(NetworkErrorKind::DeadlineReached);
  return deadline_ms - now;
}

}  // namespace rararodar
