#pragma once

// The two operations through which the program reads and replaces the whole clipboard.

#include "clipboard/clipboard_data.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace rararodar {

// Error codes of the port, passed up unchanged by its callers. Wrappers may add codes of their own.
inline constexpr std::string_view CLIPBOARD_BUSY = "clipboard_busy";
inline constexpr std::string_view CLIPBOARD_UNAVAILABLE = "clipboard_unavailable";
inline constexpr std::string_view CLIPBOARD_PARTIAL_PUBLISH = "clipboard_partial_publish";
// A read that found nothing to keep but an image larger than the image limit.
inline constexpr std::string_view CLIPBOARD_TOO_LARGE = "clipboard_too_large";
// A read that found nothing to keep but a text larger than the text limit.
inline constexpr std::string_view CLIPBOARD_TEXT_TOO_LARGE = "clipboard_text_too_large";
// A read of a clipboard that offers nothing: nobody has copied yet, or the program that copied has quit.
inline constexpr std::string_view CLIPBOARD_EMPTY = "clipboard_empty";

class ClipboardPort {
 public:
  virtual ~ClipboardPort() = default;

  // A consistent snapshot of the clipboard, or an error code.
  [[nodiscard]] virtual std::expected<ClipboardData, std::string> read_clipboard_item() = 0;
  // The content of change `sequence` when the clipboard still keeps it, else the current one like
  // read_clipboard_item(). The capture road reads each change this way, so that a change already replaced by
  // the time its turn comes is not lost.
  [[nodiscard]] virtual std::expected<ClipboardData, std::string> read_clipboard_change(std::uint32_t sequence) {
    static_cast<void>(sequence);
    return read_clipboard_item();
  }
  // Replaces the clipboard content; gives the sequence number the new content has, or an error code.
  [[nodiscard]] virtual std::expected<std::uint32_t, std::string> publish_clipboard_item(const ClipboardData& data) = 0;
};

}  // namespace rararodar
