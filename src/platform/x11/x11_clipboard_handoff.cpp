/*
 * Asks a running clipboard manager to copy our content before the program ends, and holds the
 * exiting thread until that is settled. hand_off() runs begin() on the loop thread and waits on a
 * future. On the loop thread handoff_ stays set until the manager answers, a deadline passes or
 * the connection is lost, and then finish() wakes the waiter.
 */
#include "platform/x11/x11_clipboard_handoff.h"

#include <algorithm>
#include <vector>

namespace rararodar {

namespace {

// A clipboard manager gets at most this long in all to copy our content at exit.
constexpr std::chrono::seconds handoff_limit{30};

}  // namespace

X11ClipboardHandoff::X11ClipboardHandoff(X11Connection& connection, X11EventLoop& loop, X11SelectionServer& server,
                                         std::chrono::milliseconds idle_timeout)
    : connection_(connection),
      loop_(loop),
      server_(server),
      idle_timeout_(idle_timeout),
      clipboard_manager_(connection.atom("CLIPBOARD_MANAGER")),
      save_targets_(connection.atom("SAVE_TARGETS")),
      save_targets_property_(connection.atom("RARARODAR_SAVE_TARGETS")) {}

// The promise is shared because handoff_ may still hold it after this call has given up waiting.
void X11ClipboardHandoff::hand_off() {
  auto promise = std::make_shared<std::promise<bool>>();
  std::future<bool> answered = promise->get_future();
  auto started = loop_.call([this, promise] { return begin(promise); });
  if (!started || !*started) return;
  answered.wait_for(handoff_limit);
}

bool X11ClipboardHandoff::begin(std::shared_ptr<std::promise<bool>> promise) {
  const std::vector<xcb_atom_t> targets = server_.data_targets();
  if (!server_.owns_content() || targets.empty()) return false;
  if (connection_.selection_owner(clipboard_manager_) == XCB_WINDOW_NONE) return false;
  // The property names the targets worth keeping; the manager fetches them from us while we wait.
  xcb_change_property(connection_.raw(), XCB_PROP_MODE_REPLACE, connection_.window(), save_targets_property_,
                      XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(targets.size()), targets.data());
  // Sent after the property change: the server handles our requests in order, so the manager finds
  // the target list in place.
  xcb_convert_selection(connection_.raw(), connection_.window(), clipboard_manager_, save_targets_,
                        save_targets_property_, server_.owned_since());
  xcb_flush(connection_.raw());
  handoff_ = Handoff{std::move(promise), X11Clock::now()};
  return true;
}

bool X11ClipboardHandoff::handle_selection_notify(const xcb_selection_notify_event_t& event) {
  if (!handoff_ || event.selection != clipboard_manager_ || event.target != save_targets_) return false;
  finish(event.property != XCB_ATOM_NONE);
  return true;
}

// Needs handoff_ to be set. With an idle timeout of 2 s, a start at 10 s and server activity at 15
// s, the deadline is 17 s.
X11Clock::time_point X11ClipboardHandoff::deadline() const {
  return std::max(handoff_->started, server_.last_activity()) + idle_timeout_;
}

std::optional<X11Clock::time_point> X11ClipboardHandoff::next_deadline() const {
  if (!handoff_) return std::nullopt;
  return deadline();
}

void X11ClipboardHandoff::handle_deadlines(X11Clock::time_point now) {
  if (handoff_ && deadline() <= now) finish(false);
}

void X11ClipboardHandoff::handle_connection_lost() {
  if (handoff_) finish(false);
}

// Callers check handoff_ first. The reset keeps the promise from being set twice, which would
// throw.
void X11ClipboardHandoff::finish(bool saved) {
  handoff_->promise->set_value(saved);
  handoff_.reset();
}

}  // namespace rararodar
