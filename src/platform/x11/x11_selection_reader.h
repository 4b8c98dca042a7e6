#pragma once

// Asks the owner of a selection for targets (ConvertSelection) and collects each answer, whole or in INCR
// chunks, within a byte limit and an idle timeout. Several conversions run at once, so that asking for a few
// targets costs one round trip to the owner; each has a window of its own, since some owners send the next
// chunk on any property deleted on the requestor's window.
// Some owners serve one requestor at a time and drop every request that reaches them while they send in
// chunks. So while an answer comes in chunks, nothing more is asked of that selection's owner, what was asked
// after it is asked again once it ends, and a chunked answer that is not wanted after all (too large) is
// still taken to its end, its chunks thrown away: an owner left waiting for us would answer nobody again.
// Runs on the connection's thread.

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_loop.h"

#include <array>
#include <chrono>
#include <deque>
#include <expected>
#include <functional>
#include <list>
#include <string>

namespace rararodar {

struct X11SelectionData {
  xcb_atom_t type = XCB_ATOM_NONE;
  std::uint8_t format = 8;
  std::string bytes;
};

// OwnerGone: the owner's window was destroyed or its client closed before it delivered.
enum class X11ReadError : std::uint8_t { Refused, TimedOut, TooLarge, ConnectionLost, OwnerGone };

using X11ReadResult = std::expected<X11SelectionData, X11ReadError>;
using X11ReadCallback = std::function<void(X11ReadResult)>;
// Runs when the owner's first answer to a conversion arrives, before any INCR chunk, with the number of the
// ConvertSelection request (as events count requests), which tells which owner the server passed it to.
using X11AnswerCallback = std::function<void(std::uint32_t request_sequence)>;

class X11SelectionReader {
 public:
  explicit X11SelectionReader(X11Connection& connection);

  // Starts one conversion (or queues it while every property is in use); `done` runs on the loop thread
  // exactly once, and `answered`, when given, at most once before it. `owner`, when known, is the window that
  // owned the selection when the conversion was asked for: see fail_owner().
  void request(xcb_atom_t selection, xcb_atom_t target, std::uint64_t max_bytes, std::chrono::milliseconds idle_timeout,
               X11ReadCallback done, X11AnswerCallback answered = {}, xcb_window_t owner = XCB_WINDOW_NONE);
  // Ends at once, with OwnerGone, every conversion asked of `owner`: a window that is gone never answers.
  void fail_owner(xcb_window_t owner);
  // The selection has a new owner: a chunked answer of the previous one holds back nothing asked from now on.
  void selection_owner_changed(xcb_atom_t selection);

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
    X11AnswerCallback answered;
    xcb_window_t owner = XCB_WINDOW_NONE;
    Stage stage = Stage::Queued;
    std::size_t slot = 0;
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;
    std::uint32_t request_sequence = 0;
    X11Clock::time_point deadline{};
    X11SelectionData data;
    // Asked after a conversion that the owner then answered in chunks: it may have been dropped, so it waits,
    // without a deadline, and is asked again when those chunks end.
    bool held = false;
    // Answered in chunks by the selection's current owner: nothing more is asked of that selection meanwhile.
    bool holds_back = false;
    // `done` already ran (the answer was too large); the rest of the chunks are taken and thrown away.
    bool draining = false;
    std::uint64_t drained_bytes = 0;
  };

  using Requests = std::list<Request>;

  void start_queued();
  void start(Request& request, std::size_t slot);
  void convert(Request& request);
  void finish(Requests::iterator request, X11ReadResult result);
  // Reports `error` now and drains the rest of a chunked answer.
  void abandon(Requests::iterator request, X11ReadError error);
  void begin_incremental(Request& request);
  void hold_later_conversions(const Request& incremental);
  bool selection_busy(xcb_atom_t selection) const;
  void drain_chunk(Requests::iterator request);
  Requests::iterator awaiting_notify(const xcb_selection_notify_event_t& event);

  X11Connection& connection_;
  // Where answers land: more places than conversions usually in flight, used in turn, so that a late answer to
  // an abandoned conversion lands where no current one looks.
  struct Slot {
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_atom_t property = XCB_ATOM_NONE;
  };
  std::array<Slot, 16> slots_{};
  std::deque<std::size_t> free_slots_;
  xcb_atom_t incr_ = XCB_ATOM_NONE;
  Requests requests_;  // in the order they were asked for
};

}  // namespace rararodar
