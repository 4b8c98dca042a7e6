/*
 * Tracks one opening of the clipboard, under a mutex, from open() to close(). The opening thread
 * reads through current(), which builds a snapshot once and then reuses it. begin_writing() drops
 * that snapshot and switches the session to collecting formats, which close() hands back for
 * publishing.
 */
#include "platform/x11/x11_clipboard_session.h"

#include "common/try.h"

#include <algorithm>

namespace rararodar {

std::expected<void, ClipboardSystemError> X11ClipboardSession::open(bool available) {
  std::lock_guard lock(mutex_);
  // Checked before availability and for whichever thread holds it, so a second open() by the same
  // thread is Busy too.
  if (opener_) return std::unexpected(ClipboardSystemError::Busy);
  if (!available) return std::unexpected(ClipboardSystemError::Unavailable);
  opener_ = std::this_thread::get_id();
  writing_ = false;
  snapshot_.reset();
  pending_.clear();
  return {};
}

std::optional<X11ClipboardSession::Written> X11ClipboardSession::close() {
  std::lock_guard lock(mutex_);
  if (!opened_here_locked()) return std::nullopt;
  Written written;
  if (writing_) {
    written.formats.swap(pending_);
    written.owned_since = written_since_;
  }
  opener_.reset();
  writing_ = false;
  snapshot_.reset();
  return written;
}

bool X11ClipboardSession::opened_here() {
  std::lock_guard lock(mutex_);
  return opened_here_locked();
}

bool X11ClipboardSession::writing_here() {
  std::lock_guard lock(mutex_);
  return opened_here_locked() && writing_;
}

void X11ClipboardSession::begin_writing(xcb_timestamp_t owned_since) {
  std::lock_guard lock(mutex_);
  writing_ = true;
  written_since_ = owned_since;
  snapshot_.reset();
  pending_.clear();
}

void X11ClipboardSession::set(X11PendingFormat format) {
  std::lock_guard lock(mutex_);
  // Setting A, B and then A again leaves B, A: a format set anew moves to the end.
  std::erase_if(pending_, [&](const X11PendingFormat& entry) { return entry.format == format.format; });
  pending_.push_back(std::move(format));
}

void X11ClipboardSession::use_snapshot(X11ClipboardSnapshot snapshot) {
  std::lock_guard lock(mutex_);
  snapshot_ = std::move(snapshot);
}

std::expected<X11ClipboardSnapshot*, ClipboardSystemError> X11ClipboardSession::current(const SnapshotBuilder& build) {
  {
    std::lock_guard lock(mutex_);
    if (!opened_here_locked()) return std::unexpected(ClipboardSystemError::NotOpen);
    if (writing_) {
      // While we write, the clipboard holds what was set so far.
      write_view_ = X11ClipboardSnapshot{};
      write_view_.own = true;
      for (const auto& entry : pending_) write_view_.offered.formats.push_back(entry.format);
      return &write_view_;
    }
    // The pointer is good until close() or begin_writing() drops the snapshot or use_snapshot()
    // replaces it.
    if (snapshot_) return &*snapshot_;
  }
  // A failed build stores nothing, so the next look tries again.
  auto built = RARARODAR_TRY(build());
  std::lock_guard lock(mutex_);
  snapshot_ = std::move(built);
  return &*snapshot_;
}

}  // namespace rararodar
