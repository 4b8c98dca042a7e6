#pragma once

// Plain-text reads and writes of the clipboard for callers that must not wait long (five opening attempts,
// 10 ms apart), and the clipboard sequence number.

#include "clipboard/system_clipboard_port.h"
#include "platform/clipboard_system.h"

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

namespace rararodar {

enum class ClipboardTextReadError : std::uint8_t {
  NoText = 0,
  ClipboardBusy = 1,
  TextUnreadable = 2,
};

enum class ClipboardTextWriteError : std::uint8_t {
  EmptyText = 0,
  TextContainsNul = 1,
  TextTooLong = 2,
  ClipboardBusy = 3,
  MemoryUnavailable = 4,
  WriteFailed = 5,
};

inline constexpr int CLIPBOARD_TEXT_ATTEMPTS = 5;
inline constexpr std::chrono::milliseconds CLIPBOARD_TEXT_RETRY_WAIT{10};
inline constexpr std::uint64_t MAX_CLIPBOARD_TEXT_BLOCK_BYTES = 2'097'152;
inline constexpr std::size_t MAX_CLIPBOARD_TEXT_UNITS = 1'048'575;

// The text (possibly empty), or why there is none.
[[nodiscard]] std::expected<std::string, ClipboardTextReadError> read_clipboard_text(ClipboardSystem& system,
                                                                       const ClipboardWait& wait = sleep_for_clipboard);
// Replaces the clipboard with the text; gives the sequence number of the new content.
[[nodiscard]] std::expected<std::uint32_t, ClipboardTextWriteError> write_clipboard_text(
    ClipboardSystem& system, std::string_view text, const ClipboardWait& wait = sleep_for_clipboard);

std::uint32_t clipboard_sequence_number(ClipboardSystem& system);
bool clipboard_sequence_is(ClipboardSystem& system, std::uint32_t number);

}  // namespace rararodar
