#pragma once

// Asks the owner of a selection for one target at a time (ConvertSelection) and collects the answer, whole or
// in INCR chunks, within a byte limit and an idle timeout. Runs on the connection's thread.

#include "platform/x11_connection.h"
#include "platform/x11_event_loop.h"

#include <array>
#include <chrono>
#include <deque>
#include <expected>
#include <functional>
#include <string>

namespace rararodar {

struct X11SelectionData {
  xcb_atom_t type = XCB_ATOM_NONE;
  std::uint8_t format = 8;
  std::string bytes;
};

enum class X11ReadError : std::uint8_t { Refused, TimedOut, TooLarge, ConnectionLost };

using X11ReadResult = std::expected<X11SelectionData, X11ReadError>;
using X11ReadCallback = std::function<void(X11ReadResult)>;

class X11SelectionReader {
 public:
  explicit X11SelectionReader(X11Connection& connection);

  // Queues one conversion; `done` runs on the loop thread exactly once.
  void request(xcb_atom_t selection, xcb_atom_t target, std::uint64_t max_bytes,
               std::chrono::milliseconds idle_timeout, X11ReadCallback done);

  bool handle_selection_notify(const xcb_selection_notify_event_t& event);
  bool handle_property_notify(const xcb_property_notify_event_t& event);
  std::optional<X11Clock::time_point> next_deadline() const;
  void handle_deadlines(X11Clock::time_point now);
  void fail_all(X11ReadError error);

 private:
  enum class Stage : std::uint8_t { Queued, AwaitingNotify, Incremental };
  struct Request {
    xcb_atom_t selection;
    xcb_atom_t target;
    std::uint64_t max_bytes;
    std::chrono::milliseconds idle_timeout;
    X11ReadCallback done;
    Stage stage = Stage::Queued;
    xcb_atom_t property = XCB_ATOM_NONE;
    X11Clock::time_point deadline{};
    X11SelectionData data;
  };

  void start_front();
  void finish(X11ReadResult result);
  bool is_active_property(xcb_window_t window, xcb_atom_t property) const;

  X11Connection& connection_;
  std::array<xcb_atom_t, 4> properties_{};
  std::size_t next_property_ = 0;
  xcb_atom_t incr_ = XCB_ATOM_NONE;
  std::deque<Request> queue_;
};

}  // namespace rararodar
