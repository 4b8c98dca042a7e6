#pragma once

// The clipboard as one thread opened it: who holds it open, what it writes until it closes, and what it saw
// of the content when it first looked. Any thread; each call checks that its thread opened the clipboard.

#include "platform/clipboard_system.h"
#include "platform/x11/x11_clipboard_ownership.h"
#include "platform/x11/x11_kept_changes.h"
#include "platform/x11/x11_offered_formats.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace rararodar {

// What the opened clipboard holds, looked at once: our own content, a kept change, or what the owner offers.
struct X11ClipboardSnapshot {
  bool own = false;
  std::shared_ptr<const X11KeptChange> kept;
  std::optional<ClipboardSystemError> targets_error;
  bool owner_silent = false;
  // The largest maximum that a read of each format was too large for.
  std::map<ClipboardFormat, std::uint64_t> too_large_for;
  X11OfferedFormats offered;
};

class X11ClipboardSession {
 public:
  // Busy when another opening holds it; Unavailable when `available` is false.
  [[nodiscard]] std::expected<void, ClipboardSystemError> open(bool available);

  struct Written {
    std::vector<X11PendingFormat> formats;
    xcb_timestamp_t owned_since = XCB_CURRENT_TIME;  // XCB_CURRENT_TIME: nothing was written
  };
  // Nothing when this thread has not opened the clipboard.
  std::optional<Written> close();

  bool opened_here();
  bool writing_here();
  // The content was taken at `owned_since`: what was looked at is gone, formats are set from now on.
  void begin_writing(xcb_timestamp_t owned_since);
  // Replaces an earlier setting of the same format.
  void set(X11PendingFormat format);
  void use_snapshot(X11ClipboardSnapshot snapshot);

  using SnapshotBuilder = std::function<std::expected<X11ClipboardSnapshot, ClipboardSystemError>()>;
  // While we write, what was set so far; otherwise what was seen first, built by `build` at the first look
  // (without the lock: it asks the owner). Only the opening thread uses the snapshot.
  [[nodiscard]] std::expected<X11ClipboardSnapshot*, ClipboardSystemError> current(const SnapshotBuilder& build);

 private:
  bool opened_here_locked() const { return opener_ && *opener_ == std::this_thread::get_id(); }

  std::mutex mutex_;
  std::optional<std::thread::id> opener_;
  bool writing_ = false;
  xcb_timestamp_t written_since_ = XCB_CURRENT_TIME;
  std::vector<X11PendingFormat> pending_;
  std::optional<X11ClipboardSnapshot> snapshot_;
  X11ClipboardSnapshot write_view_;
};

}  // namespace rararodar
