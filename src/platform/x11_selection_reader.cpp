#include "platform/x11_selection_reader.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

namespace rararodar {

namespace {

struct FreeDeleter {
  void operator()(void* pointer) const { std::free(pointer); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeDeleter>;

std::uint32_t long_length_for(std::uint64_t max_bytes) {
  // One unit more than allowed, so that an oversized value shows as bytes left over.
  const std::uint64_t units = max_bytes / 4 + 2;
  return static_cast<std::uint32_t>(std::min<std::uint64_t>(units, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace

X11SelectionReader::X11SelectionReader(X11Connection& connection) : connection_(connection) {
  for (std::size_t i = 0; i < properties_.size(); ++i) {
    properties_[i] = connection_.atom("RARARODAR_SELECTION_" + std::to_string(i));
  }
  incr_ = connection_.atom("INCR");
}

void X11SelectionReader::request(xcb_atom_t selection, xcb_atom_t target, std::uint64_t max_bytes,
                                 std::chrono::milliseconds idle_timeout, X11ReadCallback done) {
  queue_.push_back(Request{selection, target, max_bytes, idle_timeout, std::move(done)});
  if (queue_.size() == 1) start_front();
}

void X11SelectionReader::start_front() {
  if (queue_.empty()) return;
  if (connection_.broken()) {
    fail_all(X11ReadError::ConnectionLost);
    return;
  }
  Request& active = queue_.front();
  // Each conversion uses the next of a few properties, so a late answer to an abandoned one is not mistaken
  // for the current one.
  active.property = properties_[next_property_];
  next_property_ = (next_property_ + 1) % properties_.size();
  active.stage = Stage::AwaitingNotify;
  active.deadline = X11Clock::now() + active.idle_timeout;
  xcb_delete_property(connection_.raw(), connection_.window(), active.property);
  xcb_convert_selection(connection_.raw(), connection_.window(), active.selection, active.target, active.property,
                        XCB_CURRENT_TIME);
  xcb_flush(connection_.raw());
}

void X11SelectionReader::finish(X11ReadResult result) {
  Request done = std::move(queue_.front());
  queue_.pop_front();
  done.done(std::move(result));
  start_front();
}

bool X11SelectionReader::is_active_property(xcb_window_t window, xcb_atom_t property) const {
  return !queue_.empty() && window == connection_.window() && property == queue_.front().property;
}

bool X11SelectionReader::handle_selection_notify(const xcb_selection_notify_event_t& event) {
  if (queue_.empty()) return false;
  Request& active = queue_.front();
  if (active.stage != Stage::AwaitingNotify || event.requestor != connection_.window() ||
      event.selection != active.selection || event.target != active.target) {
    return false;
  }
  if (event.property == XCB_ATOM_NONE) {
    finish(std::unexpected(X11ReadError::Refused));
    return true;
  }
  if (event.property != active.property) return false;
  PropertyReply reply(xcb_get_property_reply(
      connection_.raw(),
      xcb_get_property(connection_.raw(), 0, connection_.window(), active.property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                       long_length_for(active.max_bytes)),
      nullptr));
  if (!reply || reply->type == XCB_ATOM_NONE) {
    finish(std::unexpected(X11ReadError::Refused));
    return true;
  }
  if (reply->type == incr_) {
    if (xcb_get_property_value_length(reply.get()) >= 4) {
      const auto announced = *static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
      if (announced > active.max_bytes) {
        finish(std::unexpected(X11ReadError::TooLarge));
        return true;
      }
    }
    // Deleting the property asks the owner for the first chunk.
    active.stage = Stage::Incremental;
    active.deadline = X11Clock::now() + active.idle_timeout;
    xcb_delete_property(connection_.raw(), connection_.window(), active.property);
    xcb_flush(connection_.raw());
    return true;
  }
  xcb_delete_property(connection_.raw(), connection_.window(), active.property);
  const auto length = static_cast<std::uint64_t>(xcb_get_property_value_length(reply.get()));
  if (reply->bytes_after != 0 || length > active.max_bytes) {
    finish(std::unexpected(X11ReadError::TooLarge));
    return true;
  }
  active.data.type = reply->type;
  active.data.format = reply->format;
  active.data.bytes.assign(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
  finish(std::move(active.data));
  return true;
}

bool X11SelectionReader::handle_property_notify(const xcb_property_notify_event_t& event) {
  if (!is_active_property(event.window, event.atom)) return false;
  Request& active = queue_.front();
  if (active.stage != Stage::Incremental) return true;
  if (event.state != XCB_PROPERTY_NEW_VALUE) return true;
  const std::uint64_t room = active.max_bytes - std::min(active.max_bytes, active.data.bytes.size());
  PropertyReply reply(xcb_get_property_reply(
      connection_.raw(),
      xcb_get_property(connection_.raw(), 1, connection_.window(), active.property, XCB_GET_PROPERTY_TYPE_ANY, 0,
                       long_length_for(room)),
      nullptr));
  if (!reply) {
    finish(std::unexpected(X11ReadError::Refused));
    return true;
  }
  const auto length = static_cast<std::uint64_t>(xcb_get_property_value_length(reply.get()));
  if (length == 0) {
    finish(std::move(active.data));
    return true;
  }
  if (reply->bytes_after != 0 || length > room) {
    finish(std::unexpected(X11ReadError::TooLarge));
    return true;
  }
  active.data.type = reply->type;
  active.data.format = reply->format;
  active.data.bytes.append(static_cast<const char*>(xcb_get_property_value(reply.get())), length);
  active.deadline = X11Clock::now() + active.idle_timeout;
  return true;
}

std::optional<X11Clock::time_point> X11SelectionReader::next_deadline() const {
  if (queue_.empty() || queue_.front().stage == Stage::Queued) return std::nullopt;
  return queue_.front().deadline;
}

void X11SelectionReader::handle_deadlines(X11Clock::time_point now) {
  if (auto deadline = next_deadline(); deadline && *deadline <= now) finish(std::unexpected(X11ReadError::TimedOut));
}

void X11SelectionReader::fail_all(X11ReadError error) {
  std::deque<Request> failed;
  failed.swap(queue_);
  for (Request& request : failed) request.done(std::unexpected(error));
}

}  // namespace rararodar
