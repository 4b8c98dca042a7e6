#pragma once

// The clipboard as the clipboard code sees it: numbered formats holding byte blocks, opened by one holder at a
// time, with a sequence number that changes whenever the content changes. The formats and their bytes are
// those of the Windows clipboard (UTF-16LE text, "HTML Format" documents, DROPFILES blocks, DIBs, ...), so the
// reading and publishing logic above this interface is written once and tested without a desktop. The X11
// implementation maps selection targets onto these formats; the in-memory one serves the tests.

#include "common/try.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

using ClipboardFormat = std::uint32_t;

// Predefined formats (the numbers are the Windows ones).
inline constexpr ClipboardFormat CF_TEXT = 1;
inline constexpr ClipboardFormat CF_BITMAP = 2;  // never offered on X11: there is no bitmap handle there
inline constexpr ClipboardFormat CF_DIB = 8;
inline constexpr ClipboardFormat CF_UNICODETEXT = 13;
inline constexpr ClipboardFormat CF_HDROP = 15;
inline constexpr ClipboardFormat CF_DIBV5 = 17;

// Formats registered by name get numbers in [first, last]; 0 is never a format.
inline constexpr ClipboardFormat FIRST_REGISTERED_CLIPBOARD_FORMAT = 0xC000;
inline constexpr ClipboardFormat LAST_REGISTERED_CLIPBOARD_FORMAT = 0xFFFF;

enum class ClipboardSystemError : std::uint8_t {
  Busy,          // another holder has the clipboard open (open() only)
  Unavailable,   // the clipboard service failed: connection lost, a name could not be registered, ...
  NotOpen,       // the call needs a successful open() by this holder first
  NotOffered,    // the format is not on the clipboard
  NoByteForm,    // the format is offered but has no byte block to copy (a handle-only format)
  TooLarge,      // the data is longer than the maximum the caller allowed; nothing was copied
  TimedOut,      // the owner did not deliver the data in time
  Refused,       // the owner refused to deliver the data, or refused a format being set
};

const char* describe(ClipboardSystemError error);

// What open_change() opened.
enum class OpenedContent : std::uint8_t {
  Current,  // the content there now, as open() gives it
  Kept,     // the content of the asked change, kept by the system since it happened
};

// One clipboard, shared by the whole process. Every member may be called from any thread; the implementation
// serialises them. open() is exclusive and belongs to the calling thread: while the clipboard is open, open()
// fails with Busy (on the opening thread too), and the calls marked [open] below fail with NotOpen unless the
// calling thread is the one that opened it.
// Retrying and waiting are the caller's business: each call makes exactly one attempt and never sleeps for a
// retry (a read may wait for the owning program to deliver, up to the implementation's own timeout).
class ClipboardSystem {
 public:
  virtual ~ClipboardSystem() = default;

  // The number of the current content. It changes whenever the content changes (another program copies, or
  // this program empties the clipboard) and stays the same otherwise. Needs no open().
  virtual std::uint32_t sequence_number() = 0;

  // One attempt to open the clipboard for reading or writing.
  [[nodiscard]] virtual std::expected<void, ClipboardSystemError> open() = 0;
  // Like open(), but on the content of change `sequence` when the system still keeps it, even after later
  // changes: an X11 system fetches the common forms of every change as it happens, since the program that
  // owns them may take them away at any moment. Otherwise it opens the current content. A kept content is
  // given once: it is let go when it is opened, with the content of every earlier change.
  [[nodiscard]] virtual std::expected<OpenedContent, ClipboardSystemError> open_change(std::uint32_t sequence) {
    static_cast<void>(sequence);
    RARARODAR_TRY(open());
    return OpenedContent::Current;
  }
  // Ends what open() began; a clipboard that is not open is left alone. Never fails the caller.
  virtual void close() = 0;

  // [open] The offered formats, in the order the clipboard lists them, each once.
  [[nodiscard]] virtual std::expected<std::vector<ClipboardFormat>, ClipboardSystemError> enumerate_formats() = 0;
  // [open] Whether the format is offered now.
  virtual bool format_available(ClipboardFormat format) = 0;
  // [open] A copy of the format's bytes. More than `max_bytes` bytes gives TooLarge and copies nothing beyond
  // the limit. An empty block is returned as an empty vector; the caller decides whether that is usable.
  [[nodiscard]] virtual std::expected<std::vector<std::byte>, ClipboardSystemError> read_format(ClipboardFormat format,
                                                                                  std::uint64_t max_bytes) = 0;

  // The registered name of a format (UTF-8), or nothing for predefined formats and unknown numbers.
  virtual std::optional<std::string> format_name(ClipboardFormat format) = 0;
  // The number of the format with this name, registering it on first use. The same name always gives the
  // same number for the life of the process.
  [[nodiscard]] virtual std::expected<ClipboardFormat, ClipboardSystemError> register_format(std::string_view name) = 0;

  // [open] Removes the whole content and makes this program the owner of a new, empty content. The sequence
  // number advances once for the new content: sequence_number() read after a successful empty() is already
  // the number that the content keeps after close(), unless another program changes the clipboard later.
  [[nodiscard]] virtual std::expected<void, ClipboardSystemError> empty() = 0;
  // [open, after empty()] Adds one format to the new content. A failure leaves the formats set before it in
  // place. Other programs see the new content no later than close(); an implementation may hold their
  // requests until then so that they never see it half set.
  [[nodiscard]] virtual std::expected<void, ClipboardSystemError> set_format(ClipboardFormat format,
                                                               std::vector<std::byte> bytes) = 0;
};

}  // namespace rararodar
