#pragma once

// The owner changes of the selection as XFixes reports them: each one is a new change number, kept for the
// listeners before they learn it, and told to them; and the end of an owner, which ends at once what it was
// asked. Loop thread, but for the number.

#include "platform/x11/x11_clipboard_ownership.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_kept_changes.h"
#include "platform/x11/x11_selection_reader.h"
#include "platform/x11/x11_update_listeners.h"

#include <atomic>
#include <cstdint>

namespace rararodar {

class X11OwnerChanges {
 public:
  X11OwnerChanges(X11Connection& connection, X11SelectionReader& reader, xcb_atom_t selection, X11KeptChanges& kept,
                  X11ClipboardOwnership& ownership, X11UpdateListeners& listeners);

  // Any thread.
  std::uint32_t sequence() const { return sequence_.load(); }

  // `request_sequence`: our last request that the server had taken when the owner changed.
  void handle_owner_change(const xcb_xfixes_selection_notify_event_t& event, std::uint32_t request_sequence);
  // The window `owner` is gone: what it was asked will never come.
  void owner_gone(xcb_window_t owner);
  // Keeps what the selection holds now as the current change number, for a first listener: a content that is
  // replaced before that listener reads it is then still read as it was.
  void keep_current_owner();

 private:
  void watch_owner(xcb_window_t owner);

  X11Connection& connection_;
  X11SelectionReader& reader_;
  xcb_atom_t selection_;
  X11KeptChanges& kept_;
  X11ClipboardOwnership& ownership_;
  X11UpdateListeners& listeners_;
  xcb_window_t current_owner_ = XCB_WINDOW_NONE;
  // Only the loop thread writes the number.
  std::atomic<std::uint32_t> sequence_{1};
};

}  // namespace rararodar
