#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "common/named_mutex.h"
#include "platform/screen_clip.h"

namespace rararodar {

// A screen clip that was started and whose result the capture workflow is waiting for. Kept behind the
// "pending screen capture" lock of the capture workflow.
struct PendingScreenCapture {
  std::optional<uint64_t> deadline_ms;  // monotonic clock; absent when nothing is pending
  uint64_t generation = 0;              // never 0 once a capture was started
  uint32_t clipboard_sequence = 0;      // clipboard sequence number when the clip was requested
};

inline constexpr uint64_t kScreenCaptureWaitMs = 30000;

// With the pending-capture lock held by the caller: a new generation with a 30-second deadline, then the
// launcher. On its failure nothing stays pending and its error text is returned.
[[nodiscard]] std::expected<uint64_t, std::string> begin_screen_capture(PendingScreenCapture& pending, uint32_t clipboard_sequence,
                                                          ScreenClipLauncher& launcher, uint64_t now_ms);

inline constexpr std::string_view kScreenCaptureTimedOutText = "画面キャプチャの待機がタイムアウトしました。";

// The end of the wait of `generation`: true, and nothing pending any more, when that wait is still open
// and its deadline has come. A wait closed by an arriving image or a cancel, a newer wait, or a poisoned
// lock give false; the caller then shows nothing.
[[nodiscard]] bool close_timed_out_screen_capture(NamedMutex<PendingScreenCapture>& pending, uint64_t generation,
                                                  uint64_t now_ms);

}  // namespace rararodar
