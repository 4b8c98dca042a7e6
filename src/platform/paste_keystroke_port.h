#pragma once

// Ctrl+V into the window the user works in, sent only while that window is still the very one expected:
// the foreground is captured before the keys go out and again after, and a changed window sends nothing.

#include "common/clock.h"
#include "platform/paste_target.h"

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>

namespace rararodar {

struct ForegroundTarget {
  DesktopWindow window;
  std::uint64_t first_seen_ms = 0;  // since the port was made: the start of an unbroken stay in front
  bool operator==(const ForegroundTarget&) const = default;
};

// Why the port sent nothing or could not tell.
enum class PasteKeystrokeError : std::uint8_t {
  TargetChanged = 0,  // closing, or the foreground is not the expected one
  ForegroundUnknown = 1,
  KeysNotSent = 2,
  NotReady = 3,
};

class PasteKeystrokePort {
 public:
  using ClipboardSequence = std::function<std::uint32_t()>;
  PasteKeystrokePort(PasteDesktop& desktop, const Clock& clock, std::shared_ptr<const std::atomic<bool>> closing,
                     ClipboardSequence clipboard_sequence);

  [[nodiscard]] std::uint64_t elapsed_ms() const;
  [[nodiscard]] bool is_closing() const { return closing_->load(); }
  // A window seen in front by the capture before keeps its first-seen time.
  [[nodiscard]] std::expected<ForegroundTarget, PasteKeystrokeError> capture_foreground();
  [[nodiscard]] std::expected<void, PasteKeystrokeError> send_paste(const ForegroundTarget& expected);
  // Whether the clipboard still holds what was put there for the paste (its sequence number is unchanged).
  [[nodiscard]] std::expected<bool, PasteKeystrokeError> check_ready(const ForegroundTarget& expected,
                                                                     std::uint32_t clipboard_sequence);

 private:
  PasteDesktop& desktop_;
  const Clock& clock_;
  std::uint64_t created_ms_;
  std::shared_ptr<const std::atomic<bool>> closing_;
  ClipboardSequence clipboard_sequence_;
  std::optional<ForegroundTarget> last_;
};

}  // namespace rararodar
