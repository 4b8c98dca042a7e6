#pragma once

// Serves the content we own on one selection: answers SelectionRequests for TARGETS, TIMESTAMP and each offered
// target, sends large data in INCR chunks, refuses MULTIPLE and anything unknown. Runs on the connection's
// thread.

#include "platform/x11/x11_clipboard_formats.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_loop.h"

#include <chrono>
#include <deque>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace rararodar {

// Tells the requestor of `request` that its answer is in `property` (XCB_ATOM_NONE: refused).
void send_selection_notify(X11Connection& connection, const xcb_selection_request_event_t& request,
                           xcb_atom_t property);

struct X11ServedTarget {
  xcb_atom_t target = XCB_ATOM_NONE;
  xcb_atom_t type = XCB_ATOM_NONE;
  std::shared_ptr<const std::string> bytes;
  // Makes `bytes` at the first request when they are not there yet; a target it fails for is refused.
  std::function<std::expected<std::string, FormatConversionError>()> make_bytes;
};

class X11SelectionServer {
 public:
  X11SelectionServer(X11Connection& connection, xcb_atom_t selection);

  // We became the owner at `owned_since`; requests wait until publish() because the content is not complete.
  void begin_content(xcb_timestamp_t owned_since);
  // The content is complete: answer the requests that waited and every later one.
  void publish(std::vector<X11ServedTarget> targets);
  // Ownership is gone: refuse everything from now on (transfers already running finish).
  void withdraw();

  bool owns_content() const { return owning_; }
  xcb_timestamp_t owned_since() const { return owned_since_; }
  std::vector<xcb_atom_t> data_targets() const;
  // Last time a requestor was served; a clipboard manager copying our content keeps this moving.
  X11Clock::time_point last_activity() const { return last_activity_; }

  bool handle_selection_request(const xcb_selection_request_event_t& event);
  // True when the event took our ownership away; a clear still queued when we took the selection again is not.
  bool handle_selection_clear(const xcb_selection_clear_event_t& event);
  bool handle_property_notify(const xcb_property_notify_event_t& event);
  std::optional<X11Clock::time_point> next_deadline() const;
  void handle_deadlines(X11Clock::time_point now);

 private:
  struct Transfer {
    xcb_atom_t type;
    std::shared_ptr<const std::string> bytes;
    std::size_t offset = 0;
    X11Clock::time_point deadline;
  };
  using TransferKey = std::pair<xcb_window_t, xcb_atom_t>;

  void answer(const xcb_selection_request_event_t& event);
  void notify(const xcb_selection_request_event_t& event, xcb_atom_t property);
  void send_next_chunk(const TransferKey& key, Transfer& transfer);
  void forget_transfer(std::map<TransferKey, Transfer>::iterator transfer);
  void watch_requestor(xcb_window_t window, bool watch);

  X11Connection& connection_;
  xcb_atom_t selection_;
  xcb_atom_t targets_atom_, timestamp_atom_, multiple_atom_, incr_atom_;
  bool owning_ = false;
  bool holding_ = false;
  xcb_timestamp_t owned_since_ = XCB_CURRENT_TIME;
  std::vector<X11ServedTarget> targets_;
  std::deque<xcb_selection_request_event_t> held_;
  std::map<TransferKey, Transfer> transfers_;
  X11Clock::time_point last_activity_{};
};

}  // namespace rararodar
