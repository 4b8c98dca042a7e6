#pragma once

// Content of ours on the selection: taking the selection at a real server time, publishing the formats once
// they are all set, and the bytes of each while we own it. The selection server answers the requestors.

#include "platform/clipboard_system.h"
#include "platform/x11/x11_clipboard_formats.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_loop.h"
#include "platform/x11/x11_selection_server.h"

#include <cstdint>
#include <expected>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rararodar {

// A format set while the clipboard is written, with the targets that offer it.
struct X11PendingFormat {
  ClipboardFormat format;
  std::shared_ptr<const std::string> bytes;
  std::vector<OfferedTarget> targets;
};

// Who owns the selection now, and our formats when it is us.
struct X11SelectionOwnerState {
  xcb_window_t owner = XCB_WINDOW_NONE;
  bool own = false;
  std::vector<ClipboardFormat> own_formats;
};

class X11ClipboardOwnership {
 public:
  struct Taken {
    xcb_timestamp_t owned_since;
    std::uint32_t sequence;
  };
  using TakeResult = std::expected<Taken, ClipboardSystemError>;

  X11ClipboardOwnership(X11Connection& connection, X11EventLoop& loop, X11SelectionServer& server,
                        xcb_atom_t selection);

  // ---- any thread but the loop's ----
  // Takes the selection for new content; Unavailable when the server does not give it in time.
  [[nodiscard]] TakeResult take();
  // Offers `formats` as the content taken at `owned_since`, unless the selection has changed hands since.
  void publish(std::vector<X11PendingFormat> formats, xcb_timestamp_t owned_since);
  // The bytes of one of our published formats; NotOffered when the content changed hands meanwhile.
  [[nodiscard]] std::expected<std::shared_ptr<const std::string>, ClipboardSystemError> own_bytes(ClipboardFormat format);
  // Nothing when the loop does not run.
  std::optional<X11SelectionOwnerState> owner_state();

  // ---- the loop thread ----
  // True when the event was the server time that taking the selection waits for.
  bool handle_property_notify(const xcb_property_notify_event_t& event);
  // The selection's owner changed to `owner` as change `sequence`: it may be the taking we wait for.
  void owner_changed(xcb_window_t owner, xcb_timestamp_t selection_timestamp, std::uint32_t sequence);
  // Another client took the selection.
  void content_cleared() { own_formats_.clear(); }
  std::optional<X11Clock::time_point> next_deadline() const;
  void handle_deadlines(X11Clock::time_point now);
  void handle_connection_lost();
  // Ends a taking that still waits, as Unavailable.
  void fail_pending();

 private:
  struct Pending {
    std::shared_ptr<std::promise<TakeResult>> promise;
    X11Clock::time_point deadline;
    xcb_timestamp_t time = XCB_CURRENT_TIME;  // set once we asked to own the selection at this time
  };

  void begin(std::shared_ptr<std::promise<TakeResult>> promise);
  void take_at(xcb_timestamp_t time);

  X11Connection& connection_;
  X11EventLoop& loop_;
  X11SelectionServer& server_;
  xcb_atom_t selection_;
  xcb_atom_t timestamp_property_;

  // Loop thread only.
  std::vector<std::pair<ClipboardFormat, std::shared_ptr<const std::string>>> own_formats_;
  std::optional<Pending> pending_;
  bool connection_lost_ = false;
};

}  // namespace rararodar
