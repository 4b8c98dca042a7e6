/*
 * Reads X selections for several callers at once, each conversion on its own slot, a window and
 * property pair. `request` queues a read and `start_queued` sends it once a slot is free and no
 * chunked transfer holds its selection back; the notify handlers then collect the answer, whole or
 * in chunks, and `finish` frees the slot, runs the callback and starts what waits. The event loop
 * must pass in selection and property events and call `handle_deadlines` by `next_deadline`.
 * Callbacks run inside these calls and may queue further reads, so iterators and references into
 * `requests_` are not used after them.
 */
#include "platform/x11/x11_selection_reader.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>

namespace rararodar {

namespace {

struct FreeDeleter {
  void operator()(void* pointer) const { std::free(pointer); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeDeleter>;

// For a limit of 10 bytes this gives 4 units, or 16 bytes: a value of 12 arrives whole and fails
// the length check, one of 20 leaves 4 bytes over. Very large limits are capped at what the
// request field can hold.
std::uint32_t long_length_for(std::uint64_t max_bytes) {
  // One unit more than allowed, so that an oversized value shows as bytes left over.
  const std::uint64_t units = max_bytes / 4 + 2;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(units, std::numeric_limits<std::uint32_t>::max()));
}

// A chunked answer thrown away is taken to its end, but not forever: an owner that sends more than this is
// left to itself.
constexpr std::uint64_t max_drained_bytes = std::uint64_t{1} << 30;

}  // namespace

X11SelectionReader::X11SelectionReader(X11Connection& connection) : connection_(connection) {
  const std::vector<xcb_window_t> windows = connection_.make_hidden_windows(slots_.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    // Without windows of its own the reader still works, on the shared one.
    slots_[i].window = i < windows.size() ? windows[i] : connection_.window();
    slots_[i].property = connection_.atom("RARARODAR_SELECTION_" + std::to_string(i));
    free_slots_.push_back(i);
  }
  incr_ = connection_.atom("INCR");
}

// The conversion may go out at once. On a broken connection `done` runs with an error before this
// returns.
void X11SelectionReader::request(xcb_atom_t selection, xcb_atom_t target, std::uint64_t max_bytes,
                                 std::chrono::milliseconds idle_timeout, X11ReadCallback done,
                                 X11AnswerCallback answered, xcb_window_t owner) {
  requests_.push_back(
      Request{selection, target, max_bytes, idle_timeout, std::move(done), std::move(answered), owner});
  start_queued();
}

void X11SelectionReader::fail_owner(xcb_window_t owner) {
  // Requests made without a known owner carry this value and must not be failed together.
  if (owner == XCB_WINDOW_NONE) return;
  // The search starts over after each `finish`, which erases an entry and may add others through
  // its callback.
  for (;;) {
    auto asked = std::ranges::find(requests_, owner, &Request::owner);
    if (asked == requests_.end()) return;
    // No answer can come any more, so the slot is free for the next conversion at once.
    finish(asked, std::unexpected(X11ReadError::OwnerGone));
  }
}

// The new owner is not occupied by the old owner's chunked transfer, so conversions that waited
// behind it can go out. The transfer itself carries on in its slot.
void X11SelectionReader::selection_owner_changed(xcb_atom_t selection) {
  bool released = false;
  for (Request& request : requests_) {
    if (request.selection != selection || !request.holds_back) continue;
    request.holds_back = false;
    released = true;
  }
  if (released) start_queued();
}

void X11SelectionReader::start_queued() {
  if (connection_.broken()) {
    fail_all(X11ReadError::ConnectionLost);
    return;
  }
  bool started = false;
  // A request that cannot go yet is passed over rather than ending the loop, so a read of another
  // selection is not stuck behind it. Held requests already have a slot and are sent again on it.
  for (Request& request : requests_) {
    const bool queued = request.stage == Stage::Queued;
    if (queued ? free_slots_.empty() : !request.held) continue;
    if (selection_busy(request.selection)) continue;
    if (queued) {
      start(request, free_slots_.front());
      free_slots_.pop_front();
    } else {
      request.held = false;
      convert(request);
    }
    started = true;
  }
  if (started) xcb_flush(connection_.raw());
}

void X11SelectionReader::start(Request& request, std::size_t slot) {
  request.slot = slot;
  request.window = slots_[slot].window;
  request.property = slots_[slot].property;
  request.stage = Stage::AwaitingNotify;
  convert(request);
}

void X11SelectionReader::convert(Request& request) {
  // The idle time starts when the conversion is sent, so time spent in the queue does not count
  // against it.
  request.deadline = X11Clock::now() + request.idle_timeout;
  // Clears whatever an earlier read left in the slot, so it cannot be taken for this answer.
  xcb_delete_property(connection_.raw(), request.window, request.property);
  request.request_sequence = xcb_convert_selection(connection_.raw(), request.window, request.selection, request.target,
                                                   request.property, XCB_CURRENT_TIME)
                                 .sequence;
}

void X11SelectionReader::finish(Requests::iterator request, X11ReadResult result) {
  Request done = std::move(*request);
  requests_.erase(request);
  // A queued request never took a slot. Freed slots go to the back and new reads take the front,
  // so the one just used rests longest.
  if (done.stage != Stage::Queued) free_slots_.push_back(done.slot);
  // The callback may ask for more; the queue is settled before it runs.
  if (done.done) done.done(std::move(result));
  start_queued();
}

// Tells the caller of the failure at once but keeps the request and its slot, because the owner
// goes on sending chunks that must still be taken. Emptying `done` keeps the later `finish` from
// reporting a second time.
void X11SelectionReader::abandon(Requests::iterator request, X11ReadError error) {
  request->draining = true;
  request->data = {};
  request->answered = {};
  std::exchange(request->done, {})(std::unexpected(error));
}

void X11SelectionReader::begin_incremental(Request& request) {
  request.stage = Stage::Incremental;
  request.holds_back = true;
  request.deadline = X11Clock::now() + request.idle_timeout;
  hold_later_conversions(request);
  // Deleting the property asks the owner for the first chunk.
  xcb_delete_property(connection_.raw(), request.window, request.property);
  xcb_flush(connection_.raw());
}

// Conversions sent after the one now answered in chunks lose their deadline and are sent again
// when the selection is free; an answer that comes anyway is still accepted.
void X11SelectionReader::hold_later_conversions(const Request& incremental) {
  for (Request& request : requests_) {
    if (request.selection != incremental.selection || request.stage != Stage::AwaitingNotify) continue;
    // Request numbers wrap; the owner took the conversions in the order they were sent.
    if (static_cast<std::int32_t>(request.request_sequence - incremental.request_sequence) > 0) request.held = true;
  }
}

bool X11SelectionReader::selection_busy(xcb_atom_t selection) const {
  return std::ranges::any_of(requests_, [&](const Request& request) {
    return request.selection == selection && request.stage == Stage::Incremental && request.holds_back;
  });
}

// When the slots share one window, the property tells their answers apart.
X11SelectionReader::Requests::iterator X11SelectionReader::awaiting_notify(const xcb_selection_notify_event_t& event) {
  // A refusal names no property: it answers the oldest conversion of that target on that window.
  return std::ranges::find_if(requests_, [&](const Request& request) {
    return request.stage == Stage::AwaitingNotify && request.window == event.requestor &&
           request.selection == event.selection && request.target == event.target &&
           (event.property == XCB_ATOM_NONE || event.property == request.property);
  });
}

bool X11SelectionReader::handle_selection_notify(const xcb_selection_notify_event_t& event) {
  auto found = awaiting_notify(event);
  if (found == requests_.end()) return false;
  Request& active = *found;
  active.held = false;
  if (active.answered) std::exchange(active.answered, {})(active.request_sequence);
  if (event.property == XCB_ATOM_NONE) {
    finish(found, std::unexpected(X11ReadError::Refused));
    return true;
  }
  // Read without deleting, because deleting an INCR property starts the transfer and the later
  // conversions must be held first.
  PropertyReply reply(
      xcb_get_property_reply(connection_.raw(),
                             xcb_get_property(connection_.raw(), 0, active.window, active.property,
                                              XCB_GET_PROPERTY_TYPE_ANY, 0, long_length_for(active.max_bytes)),
                             nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) {
    finish(found, std::unexpected(X11ReadError::Refused));
    return true;
  }
  if (reply->type == incr_) {
    // The INCR value is the owner's lower bound for the size, so a bound above the limit already
    // settles the matter.
    const bool announced_too_large =
        xcb_get_property_value_length(reply.get()) >= 4 &&
        *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get())) > active.max_bytes;
    begin_incremental(active);
    // The transfer is begun even so, since the chunks have to be drained for the owner to get to
    // its end.
    if (announced_too_large) abandon(found, X11ReadError::TooLarge);
    return true;
  }
  // Deleting the property tells the owner that the value was taken.
  xcb_delete_property(connection_.raw(), active.window, active.property);
  const auto length = static_cast<std::uint64_t>(xcb_get_property_value_length(reply.get()));
  if (reply->bytes_after != 0 || length > active.max_bytes) {
    finish(found, std::unexpected(X11ReadError::TooLarge));
    return true;
  }
  active.data.type = reply->type;
  active.data.format = reply->format;
  active.data.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
  finish(found, std::move(active.data));
  return true;
}

bool X11SelectionReader::handle_property_notify(const xcb_property_notify_event_t& event) {
  auto found = std::ranges::find_if(requests_, [&](const Request& request) {
    return request.stage != Stage::Queued && request.window == event.window && request.property == event.atom;
  });
  if (found == requests_.end()) return false;
  Request& active = *found;
  // The owner writes the INCR property before it sends the notify, so that write arrives here
  // while the request still awaits its answer and must not count as a chunk.
  if (active.stage != Stage::Incremental) return true;
  // Our own deletions are reported too, and carry no data.
  if (event.state != XCB_PROPERTY_NEW_VALUE) return true;
  if (active.draining) {
    drain_chunk(found);
    return true;
  }
  // With a limit of 100 and 70 bytes held, the room is 30 and up to 36 bytes are read, so a chunk
  // of 33 is seen whole and still found too long.
  const std::uint64_t room = active.max_bytes - std::min(active.max_bytes, active.data.bytes.size());
  // The server deletes the property along with this read only if nothing was left over, and that
  // deletion asks for the next chunk.
  PropertyReply reply(xcb_get_property_reply(connection_.raw(),
                                             xcb_get_property(connection_.raw(), 1, active.window, active.property,
                                                              XCB_GET_PROPERTY_TYPE_ANY, 0, long_length_for(room)),
                                             nullptr));
  if (!reply) {
    finish(found, std::unexpected(X11ReadError::Refused));
    return true;
  }
  const auto length = static_cast<std::uint64_t>(xcb_get_property_value_length(reply.get()));
  // An empty chunk is the owner's mark for the end of the transfer.
  if (length == 0) {
    finish(found, std::move(active.data));
    return true;
  }
  // Each chunk renews the deadline, so the timeout limits the pause between chunks and not the
  // whole transfer.
  active.deadline = X11Clock::now() + active.idle_timeout;
  if (reply->bytes_after != 0 || length > room) {
    // A chunk longer than what was read stays in place: deleting it asks for the next one.
    xcb_delete_property(connection_.raw(), active.window, active.property);
    xcb_flush(connection_.raw());
    active.drained_bytes = length + reply->bytes_after;
    abandon(found, X11ReadError::TooLarge);
    return true;
  }
  active.data.type = reply->type;
  active.data.format = reply->format;
  active.data.bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
  return true;
}

void X11SelectionReader::drain_chunk(Requests::iterator request) {
  // Only the chunk's length is asked for; its bytes are not wanted.
  PropertyReply reply(xcb_get_property_reply(
      connection_.raw(),
      xcb_get_property(connection_.raw(), 0, request->window, request->property, XCB_GET_PROPERTY_TYPE_ANY, 0, 0),
      nullptr));
  xcb_delete_property(connection_.raw(), request->window, request->property);
  xcb_flush(connection_.raw());
  // With zero units read, the whole chunk counts as left over. A failed read counts as empty and
  // ends the draining.
  const std::uint64_t length = reply ? reply->bytes_after : 0;
  request->drained_bytes += length;
  if (length == 0 || request->drained_bytes > max_drained_bytes) {
    // `done` was already emptied by `abandon`, so this only frees the slot.
    finish(request, std::unexpected(X11ReadError::TooLarge));
    return;
  }
  request->deadline = X11Clock::now() + request->idle_timeout;
}

// Nothing when no conversion is under way. Held requests are left out here and in
// `handle_deadlines`, as they wait for another transfer rather than for an answer.
std::optional<X11Clock::time_point> X11SelectionReader::next_deadline() const {
  std::optional<X11Clock::time_point> earliest;
  for (const Request& request : requests_) {
    if (request.stage == Stage::Queued || request.held) continue;
    if (!earliest || request.deadline < *earliest) earliest = request.deadline;
  }
  return earliest;
}

void X11SelectionReader::handle_deadlines(X11Clock::time_point now) {
  for (;;) {
    auto expired = std::ranges::find_if(
        requests_, [&](const Request& request) {
          return request.stage != Stage::Queued && !request.held && request.deadline <= now;
        });
    if (expired == requests_.end()) return;
    finish(expired, std::unexpected(X11ReadError::TimedOut));
  }
}

void X11SelectionReader::fail_all(X11ReadError error) {
  Requests failed;
  // Swapped out first, so a callback that asks for a new read adds to a fresh queue and not to the
  // one being walked. All slots are free by then.
  failed.swap(requests_);
  free_slots_.clear();
  for (std::size_t i = 0; i < slots_.size(); ++i) free_slots_.push_back(i);
  for (Request& request : failed) {
    if (request.done) request.done(std::unexpected(error));
  }
}

}  // namespace rararodar
