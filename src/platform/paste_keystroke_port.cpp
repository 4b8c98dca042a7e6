/*
 * Sends the paste keys only while the foreground matches a target captured earlier.
 * capture_foreground() stamps a window with the time it was first seen, and send_paste() and
 * check_ready() capture again and compare window and time together. A window that was left and
 * came back therefore counts as changed when a capture saw another one in between.
 */
#include "platform/paste_keystroke_port.h"

#include "common/try.h"

namespace rararodar {

// The desktop and the clock are kept by reference and must outlive the port; closing must not be
// null.
PasteKeystrokePort::PasteKeystrokePort(PasteDesktop& desktop, const Clock& clock,
                                       std::shared_ptr<const std::atomic<bool>> closing,
                                       ClipboardSequence clipboard_sequence)
    : desktop_(desktop),
      clock_(clock),
      created_ms_(clock.now_ms()),
      closing_(std::move(closing)),
      clipboard_sequence_(std::move(clipboard_sequence)) {}

std::uint64_t PasteKeystrokePort::elapsed_ms() const {
  const std::uint64_t now = clock_.now_ms();
  // A clock that reads earlier than at creation gives 0 instead of wrapping to a huge unsigned
  // value.
  return now > created_ms_ ? now - created_ms_ : 0;
}

std::expected<ForegroundTarget, PasteKeystrokeError> PasteKeystrokePort::capture_foreground() {
  const auto window = desktop_.active_window();
  if (!window) return std::unexpected(PasteKeystrokeError::ForegroundUnknown);
  ForegroundTarget target{*window, elapsed_ms()};
  // A window captured at 100 and again at 250 keeps 100; if another is captured at 300, the first
  // one gets a new time when it returns.
  if (last_ && last_->window == target.window) target.first_seen_ms = last_->first_seen_ms;
  last_ = target;
  return target;
}

std::expected<void, PasteKeystrokeError> PasteKeystrokePort::send_paste(const ForegroundTarget& expected) {
  if (is_closing()) return std::unexpected(PasteKeystrokeError::TargetChanged);
  const auto before = RARARODAR_TRY(capture_foreground());
  if (before != expected) return std::unexpected(PasteKeystrokeError::TargetChanged);
  if (!desktop_.send_paste_keys()) return std::unexpected(PasteKeystrokeError::KeysNotSent);
  // The keys went to whatever had the focus; a window that took it meanwhile makes the paste a failure.
  const auto after = RARARODAR_TRY(capture_foreground());
  if (after != expected) return std::unexpected(PasteKeystrokeError::TargetChanged);
  return {};
}

std::expected<bool, PasteKeystrokeError> PasteKeystrokePort::check_ready(const ForegroundTarget& expected,
                                                                         std::uint32_t clipboard_sequence) {
  if (is_closing()) return std::unexpected(PasteKeystrokeError::NotReady);
  const auto now = RARARODAR_TRY(capture_foreground());
  if (now != expected) return std::unexpected(PasteKeystrokeError::NotReady);
  // A changed clipboard is an answer of false, not an error.
  return clipboard_sequence_() == clipboard_sequence;
}

}  // namespace rararodar
