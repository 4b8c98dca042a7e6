/*
 * Opens and ends the wait for a screen clip: a start gives out a generation number with a
 * deadline, and the timeout check later closes that wait only if the same generation is still
 * open.
 */
#include "transform/screen_capture_start.h"

namespace rararodar {

std::expected<uint64_t, std::string> begin_screen_capture(PendingScreenCapture& pending, uint32_t clipboard_sequence,
                                                          ScreenClipLauncher& launcher, uint64_t now_ms) {
  pending.deadline_ms.reset();
  pending.generation = pending.generation == UINT64_MAX ? 1 : pending.generation + 1;
  pending.clipboard_sequence = clipboard_sequence;
  pending.deadline_ms = now_ms + kScreenCaptureWaitMs;
  if (auto launched = launcher.launch(); !launched) {
    pending.deadline_ms.reset();
    return std::unexpected(launched.error());
  }
  return pending.generation;
}

bool close_timed_out_screen_capture(NamedMutex<PendingScreenCapture>& pending, uint64_t generation, uint64_t now_ms) {
  auto guard = pending.try_lock_tolerant();
  if (!guard) return false;
  PendingScreenCapture& wait = **guard;
  // The deadline is reached at equality: a start at 1000 ms closes at 31000 but not yet at 30999.
  if (wait.generation != generation || !wait.deadline_ms || now_ms < *wait.deadline_ms) return false;
  wait.deadline_ms.reset();
  return true;
}

}  // namespace rararodar
