/*
 * Reads and writes the clipboard as plain Unicode text through a ClipboardSystem. Both directions
 * open it with a short retry loop, and a guard object closes it on the way out. The writer checks
 * and encodes the text before it opens the clipboard, so a refused text leaves the present content
 * alone.
 */
#include "clipboard/clipboard_text_access.h"

#include "formats/cf_text.h"
#include "common/utf.h"

namespace rararodar {
namespace {

// Waits between attempts but not after the last one: five failed openings cost four waits, 40 ms
// with the default values.
bool open_clipboard(ClipboardSystem& system, const ClipboardWait& wait) {
  for (int attempt = 1; attempt <= CLIPBOARD_TEXT_ATTEMPTS; ++attempt) {
    if (system.open()) return true;
    if (attempt < CLIPBOARD_TEXT_ATTEMPTS) wait(CLIPBOARD_TEXT_RETRY_WAIT);
  }
  return false;
}

struct CloseOnExit {
  ClipboardSystem& system;
  ~CloseOnExit() { system.close(); }
};

}  // namespace

std::expected<std::string, ClipboardTextReadError> read_clipboard_text(ClipboardSystem& system,
                                                                       const ClipboardWait& wait) {
  if (!open_clipboard(system, wait)) return std::unexpected(ClipboardTextReadError::ClipboardBusy);
  CloseOnExit close{system};
  if (!system.format_available(CF_UNICODETEXT)) return std::unexpected(ClipboardTextReadError::NoText);
  auto bytes = system.read_format(CF_UNICODETEXT, MAX_CLIPBOARD_TEXT_BLOCK_BYTES);
  // UTF-16 comes in whole two-byte units and the block holds at least its NUL, so 0, 1 or 7 bytes
  // are refused.
  if (!bytes || bytes->size() < 2 || bytes->size() % 2 != 0) {
    return std::unexpected(ClipboardTextReadError::TextUnreadable);
  }
  auto text = decode_unicode_text(*bytes);
  if (!text) return std::unexpected(ClipboardTextReadError::TextUnreadable);
  return std::move(*text);
}

std::expected<std::uint32_t, ClipboardTextWriteError> write_clipboard_text(ClipboardSystem& system,
                                                                           std::string_view text,
                                                                           const ClipboardWait& wait) {
  if (text.empty()) return std::unexpected(ClipboardTextWriteError::EmptyText);
  // A NUL ends CF_UNICODETEXT data, so a reader would see the text cut there.
  if (text.find('\0') != std::string_view::npos) return std::unexpected(ClipboardTextWriteError::TextContainsNul);
  // Counted on valid UTF-8 only: bytes that are not UTF-8 cannot be put on the clipboard as text.
  if (!is_valid_utf8(text)) return std::unexpected(ClipboardTextWriteError::WriteFailed);
  // 1,048,575 units plus one NUL, at 2 bytes each, make 2,097,152 bytes: exactly the largest block
  // read_clipboard_text accepts.
  if (utf16_length_of_utf8(text) > MAX_CLIPBOARD_TEXT_UNITS) {
    return std::unexpected(ClipboardTextWriteError::TextTooLong);
  }
  auto block = encode_unicode_text(text);
  if (!block) return std::unexpected(ClipboardTextWriteError::MemoryUnavailable);

  if (!open_clipboard(system, wait)) return std::unexpected(ClipboardTextWriteError::ClipboardBusy);
  CloseOnExit close{system};
  if (!system.empty() || !system.set_format(CF_UNICODETEXT, std::move(*block))) {
    return std::unexpected(ClipboardTextWriteError::WriteFailed);
  }
  // Evaluated before the guard closes the clipboard, because the return value is built before
  // locals are destroyed.
  return system.sequence_number();
}

std::uint32_t clipboard_sequence_number(ClipboardSystem& system) { return system.sequence_number(); }

bool clipboard_sequence_is(ClipboardSystem& system, std::uint32_t number) {
  return system.sequence_number() == number;
}

}  // namespace rararodar
