/*
 * Takes the selection for new content and keeps our own copy of the published formats while we
 * hold it. take() blocks its thread while the loop thread goes through three steps: begin()
 * provokes a property event, take_at() claims the selection at that event's time, and
 * owner_changed() sees the claim reported back and fulfils the promise. publish() comes later and
 * must bring the time that take() returned.
 */
#include "platform/x11/x11_clipboard_ownership.h"

#include <algorithm>

namespace rararodar {

namespace {

// Taking ownership is a few round trips; anything slower means the server is gone.
constexpr std::chrono::seconds ownership_timeout{3};

}  // namespace

X11ClipboardOwnership::X11ClipboardOwnership(X11Connection& connection, X11EventLoop& loop,
                                             X11SelectionServer& server, xcb_atom_t selection)
    : connection_(connection),
      loop_(loop),
      server_(server),
      selection_(selection),
      timestamp_property_(connection.atom("RARARODAR_TIMESTAMP")) {}

X11ClipboardOwnership::TakeResult X11ClipboardOwnership::take() {
  auto promise = std::make_shared<std::promise<TakeResult>>();
  std::future<TakeResult> taken = promise->get_future();
  if (!loop_.post([this, promise] { begin(promise); })) return std::unexpected(ClipboardSystemError::Unavailable);
  // The loop ends a taking at its own 3 second deadline, so waiting 4 seconds leaves it one more
  // to report that itself.
  if (taken.wait_for(ownership_timeout + std::chrono::seconds(1)) != std::future_status::ready) {
    return std::unexpected(ClipboardSystemError::Unavailable);
  }
  return taken.get();
}

void X11ClipboardOwnership::publish(std::vector<X11PendingFormat> formats, xcb_timestamp_t owned_since) {
  loop_.call([this, &formats, owned_since] {
    // A different time means the content belongs to a later taking, which these formats must not
    // replace.
    if (!server_.owns_content() || server_.owned_since() != owned_since) return false;
    std::vector<X11ServedTarget> served;
    // Targets given as they are first: a target made on request only fills a gap they leave.
    for (const bool made_on_request : {false, true}) {
      for (X11PendingFormat& entry : formats) {
        for (OfferedTarget& target : entry.targets) {
          if (static_cast<bool>(target.make_bytes) != made_on_request) continue;
          const xcb_atom_t atom = connection_.atom(target.name);
          // The first format to name a target wins. If a PNG and a DIB are both set, the first
          // pass serves image/png from the PNG's bytes, and the second finds that atom present and
          // skips the one to be encoded from the DIB.
          if (std::ranges::find(served, atom, &X11ServedTarget::target) != served.end()) continue;
          const xcb_atom_t type = target.type_name.empty() ? atom : connection_.atom(target.type_name);
          served.push_back(X11ServedTarget{atom, type, std::move(target.bytes), std::move(target.make_bytes)});
        }
      }
    }
    own_formats_.clear();
    for (X11PendingFormat& entry : formats) own_formats_.emplace_back(entry.format, std::move(entry.bytes));
    server_.publish(std::move(served));
    return true;
  });
}

std::expected<std::shared_ptr<const std::string>, ClipboardSystemError> X11ClipboardOwnership::own_bytes(
    ClipboardFormat format) {
  auto bytes = loop_.call([this, format]() -> std::shared_ptr<const std::string> {
    auto found = std::ranges::find(own_formats_, format,
                                   &std::pair<ClipboardFormat, std::shared_ptr<const std::string>>::first);
    return found == own_formats_.end() ? nullptr : found->second;
  });
  // The content may have changed hands since the snapshot was taken.
  if (!bytes || *bytes == nullptr) return std::unexpected(ClipboardSystemError::NotOffered);
  return *bytes;
}

std::optional<X11SelectionOwnerState> X11ClipboardOwnership::owner_state() {
  return loop_.call([this] {
    X11SelectionOwnerState state;
    state.owner = connection_.selection_owner(selection_);
    // Between taking and publishing, `own` is true while the format list is still empty.
    if (state.owner == connection_.window() && server_.owns_content()) {
      state.own = true;
      for (const auto& [format, bytes] : own_formats_) state.own_formats.push_back(format);
    }
    return state;
  });
}

// Ownership needs a real server time: a zero-length append to our own property brings one back.
void X11ClipboardOwnership::begin(std::shared_ptr<std::promise<TakeResult>> promise) {
  // An older taking is answered before pending_ is replaced: a promise dropped without a value
  // would make its waiter's get() throw.
  fail_pending();
  if (connection_lost_) {
    promise->set_value(std::unexpected(ClipboardSystemError::Unavailable));
    return;
  }
  pending_ = Pending{std::move(promise), X11Clock::now() + ownership_timeout};
  xcb_change_property(connection_.raw(), XCB_PROP_MODE_APPEND, connection_.window(), timestamp_property_,
                      XCB_ATOM_INTEGER, 32, 0, nullptr);
  xcb_flush(connection_.raw());
}

bool X11ClipboardOwnership::handle_property_notify(const xcb_property_notify_event_t& event) {
  if (event.window != connection_.window() || event.atom != timestamp_property_) return false;
  if (event.state == XCB_PROPERTY_NEW_VALUE) take_at(event.time);
  return true;
}

void X11ClipboardOwnership::take_at(xcb_timestamp_t time) {
  // XCB_CURRENT_TIME marks a taking that has not claimed the selection yet, so a second property
  // event cannot claim it again at another time.
  if (!pending_ || pending_->time != XCB_CURRENT_TIME) return;
  xcb_set_selection_owner(connection_.raw(), connection_.window(), selection_, time);
  // The server ignores a claim older than the last owner change and sends no error, so we ask who
  // the owner is to learn whether it worked.
  if (connection_.selection_owner(selection_) != connection_.window()) {
    fail_pending();
    return;
  }
  pending_->time = time;
  server_.begin_content(time);
  own_formats_.clear();
}

void X11ClipboardOwnership::owner_changed(xcb_window_t owner, xcb_timestamp_t selection_timestamp,
                                          std::uint32_t sequence) {
  // The window alone is not enough: an earlier claim of ours names the same window but carries
  // another time.
  if (pending_ && pending_->time != XCB_CURRENT_TIME && owner == connection_.window() &&
      selection_timestamp == pending_->time) {
    pending_->promise->set_value(Taken{pending_->time, sequence});
    pending_.reset();
  }
}

std::optional<X11Clock::time_point> X11ClipboardOwnership::next_deadline() const {
  if (!pending_) return std::nullopt;
  return pending_->deadline;
}

void X11ClipboardOwnership::handle_deadlines(X11Clock::time_point now) {
  if (pending_ && pending_->deadline <= now) fail_pending();
}

// With the flag set, a later begin() answers Unavailable at once instead of waiting for an event
// that cannot come.
void X11ClipboardOwnership::handle_connection_lost() {
  connection_lost_ = true;
  fail_pending();
  server_.withdraw();
  own_formats_.clear();
}

void X11ClipboardOwnership::fail_pending() {
  if (!pending_) return;
  pending_->promise->set_value(std::unexpected(ClipboardSystemError::Unavailable));
  pending_.reset();
}

}  // namespace rararodar
