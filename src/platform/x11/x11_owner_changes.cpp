#include "platform/x11/x11_owner_changes.h"

namespace rararodar {

X11OwnerChanges::X11OwnerChanges(X11Connection& connection, X11SelectionReader& reader, xcb_atom_t selection,
                                 X11KeptChanges& kept, X11ClipboardOwnership& ownership,
                                 X11UpdateListeners& listeners)
    : connection_(connection),
      reader_(reader),
      selection_(selection),
      kept_(kept),
      ownership_(ownership),
      listeners_(listeners) {}

void X11OwnerChanges::handle_owner_change(const xcb_xfixes_selection_notify_event_t& event,
                                          std::uint32_t request_sequence) {
  if (event.selection != selection_) return;
  // The owner's window was destroyed or its client closed: what it was asked will never come.
  if (event.subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER) owner_gone(current_owner_);
  current_owner_ = event.owner;
  reader_.selection_owner_changed(selection_);
  const std::uint32_t sequence = sequence_.load() + 1;
  kept_.owner_changed(request_sequence);
  // Asked before anyone learns the new number: the owner may lose the content to the next copy any moment,
  // and a reader that has the number must find the change kept.
  if (listeners_.any() && event.owner != XCB_WINDOW_NONE && event.owner != connection_.window()) {
    watch_owner(event.owner);
    kept_.keep(sequence, event.owner);
  }
  sequence_.store(sequence);
  ownership_.owner_changed(event.owner, event.selection_timestamp, sequence);
  listeners_.notify(sequence);
}

void X11OwnerChanges::keep_current_owner() {
  const xcb_window_t owner = connection_.selection_owner(selection_);
  if (owner == XCB_WINDOW_NONE || owner == connection_.window()) return;
  current_owner_ = owner;
  watch_owner(owner);
  kept_.keep(sequence_.load(), owner);
}

// A program that loses the clipboard often exits before it answers what it was asked; its window's
// destruction tells so at once, where waiting would cost the read timeout. XFixes reports only the current
// owner's end, so each owner's window is watched for as long as it lives.
void X11OwnerChanges::watch_owner(xcb_window_t owner) {
  const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
  xcb_change_window_attributes(connection_.raw(), owner, XCB_CW_EVENT_MASK, &events);
}

void X11OwnerChanges::owner_gone(xcb_window_t owner) {
  if (owner == XCB_WINDOW_NONE || owner == connection_.window()) return;
  reader_.fail_owner(owner);
}

}  // namespace rararodar
