/*
 * Queues incoming requests while content is being prepared, then answers them by writing a
 * property on the requestor's window and sending a SelectionNotify. answer() decides between
 * refusal, a whole value and an INCR transfer. A transfer then advances on PropertyDelete events
 * through handle_property_notify() and ends with an empty chunk or at its deadline. Transfers
 * share ownership of their bytes, so they outlive the target list they came from.
 */
#include "platform/x11/x11_selection_server.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace rararodar {

namespace {

// A requestor that stops taking chunks for this long is dropped.
constexpr std::chrono::seconds transfer_idle_timeout{5};

}  // namespace

X11SelectionServer::X11SelectionServer(X11Connection& connection, xcb_atom_t selection)
    : connection_(connection),
      selection_(selection),
      targets_atom_(connection.atom("TARGETS")),
      timestamp_atom_(connection.atom("TIMESTAMP")),
      multiple_atom_(connection.atom("MULTIPLE")),
      incr_atom_(connection.atom("INCR")) {}

// Requests already in held_ stay there and are judged against the new `owned_since` when publish()
// answers them.
void X11SelectionServer::begin_content(xcb_timestamp_t owned_since) {
  owning_ = true;
  holding_ = true;
  owned_since_ = owned_since;
  targets_.clear();
}

// holding_ is cleared and held_ emptied before the answers go out. The flush sends them at once,
// since answer() only queues its requests.
void X11SelectionServer::publish(std::vector<X11ServedTarget> targets) {
  targets_ = std::move(targets);
  holding_ = false;
  std::deque<xcb_selection_request_event_t> waiting;
  waiting.swap(held_);
  for (const auto& event : waiting) answer(event);
  xcb_flush(connection_.raw());
}

// Held requests get an explicit refusal, so their requestors need not wait for a timeout.
// transfers_ is left alone.
void X11SelectionServer::withdraw() {
  owning_ = false;
  holding_ = false;
  targets_.clear();
  std::deque<xcb_selection_request_event_t> waiting;
  waiting.swap(held_);
  for (const auto& event : waiting) notify(event, XCB_ATOM_NONE);
  xcb_flush(connection_.raw());
}

std::vector<xcb_atom_t> X11SelectionServer::data_targets() const {
  std::vector<xcb_atom_t> atoms;
  for (const auto& target : targets_) atoms.push_back(target.target);
  return atoms;
}

// Only an owner holds requests back. Without ownership the request goes straight to answer(),
// which refuses it.
bool X11SelectionServer::handle_selection_request(const xcb_selection_request_event_t& event) {
  if (event.selection != selection_) return false;
  if (owning_ && holding_) {
    held_.push_back(event);
    return true;
  }
  answer(event);
  return true;
}

void X11SelectionServer::answer(const xcb_selection_request_event_t& event) {
  last_activity_ = X11Clock::now();
  // Old requestors name no property: the target doubles as the property then.
  const xcb_atom_t property = event.property == XCB_ATOM_NONE ? event.target : event.property;
  // A request dated before we took the selection was meant for the previous owner. With
  // owned_since_ 5000, time 4990 is refused and 5000 is served.
  const bool current = owning_ && (event.time == XCB_CURRENT_TIME || event.time >= owned_since_);
  if (!current || event.target == multiple_atom_) {
    notify(event, XCB_ATOM_NONE);
    return;
  }
  xcb_connection_t* c = connection_.raw();
  if (event.target == targets_atom_) {
    // The list holds the two built-in targets plus the offered ones. Format 32 makes the length
    // count atoms: three offered targets give 5.
    std::vector<xcb_atom_t> atoms = {targets_atom_, timestamp_atom_};
    for (const auto& target : targets_) atoms.push_back(target.target);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, event.requestor, property, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(atoms.size()), atoms.data());
    notify(event, property);
    return;
  }
  if (event.target == timestamp_atom_) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, event.requestor, property, XCB_ATOM_INTEGER, 32, 1, &owned_since_);
    notify(event, property);
    return;
  }
  auto served = std::ranges::find(targets_, event.target, &X11ServedTarget::target);
  if (served != targets_.end() && served->make_bytes) {
    // Taking the function out before the call makes it run at most once. If it fails, `bytes`
    // stays null and later requests for this target are refused without another try.
    auto made = std::exchange(served->make_bytes, nullptr)();
    if (made) served->bytes = std::make_shared<const std::string>(std::move(*made));
    // Making them takes a while for a large picture: the requestor has not gone idle meanwhile.
    last_activity_ = X11Clock::now();
  }
  if (served == targets_.end() || served->bytes == nullptr) {
    notify(event, XCB_ATOM_NONE);
    return;
  }
  const std::string& bytes = *served->bytes;
  // A value of exactly the limit, or an empty one, still goes out whole.
  if (bytes.size() <= connection_.max_property_chunk_bytes()) {
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, event.requestor, property, served->type, 8,
                        static_cast<std::uint32_t>(bytes.size()), bytes.data());
    notify(event, property);
    return;
  }
  // Too large for one request: announce INCR and send a chunk each time the requestor deletes the property.
  const TransferKey key{event.requestor, property};
  // The old transfer must go first: emplace() would keep an existing entry, and forget_transfer()
  // may stop the watch that the next line sets up.
  if (auto running = transfers_.find(key); running != transfers_.end()) forget_transfer(running);
  // Watching starts before the requestor hears of the property. Otherwise its first delete could
  // go unseen and the transfer would never advance.
  watch_requestor(event.requestor, true);
  // The INCR value is a 32-bit lower bound of the size, so 5 GiB is announced as 4294967295.
  const auto size = static_cast<std::uint32_t>(std::min<std::size_t>(bytes.size(), UINT32_MAX));
  xcb_change_property(c, XCB_PROP_MODE_REPLACE, event.requestor, property, incr_atom_, 32, 1, &size);
  transfers_.emplace(key, Transfer{served->type, served->bytes, 0, X11Clock::now() + transfer_idle_timeout});
  notify(event, property);
}

void send_selection_notify(X11Connection& connection, const xcb_selection_request_event_t& request,
                           xcb_atom_t property) {
  xcb_selection_notify_event_t reply{};
  reply.response_type = XCB_SELECTION_NOTIFY;
  reply.time = request.time;
  reply.requestor = request.requestor;
  reply.selection = request.selection;
  reply.target = request.target;
  reply.property = property;
  // xcb_send_event() reads a full 32 bytes, more than the reply struct has. The zeroed buffer
  // supplies the rest.
  char buffer[32] = {};
  static_assert(sizeof reply <= sizeof buffer);
  std::memcpy(buffer, &reply, sizeof reply);
  xcb_send_event(connection.raw(), 0, request.requestor, XCB_EVENT_MASK_NO_EVENT, buffer);
}

void X11SelectionServer::notify(const xcb_selection_request_event_t& event, xcb_atom_t property) {
  send_selection_notify(connection_, event, property);
}

bool X11SelectionServer::handle_selection_clear(const xcb_selection_clear_event_t& event) {
  if (event.selection != selection_ || !owning_) return false;
  // Asks the server who owns the selection now, because the clear may predate our latest take. A
  // failed query counts as lost ownership.
  xcb_get_selection_owner_reply_t* owner =
      xcb_get_selection_owner_reply(connection_.raw(), xcb_get_selection_owner(connection_.raw(), selection_), nullptr);
  const bool still_ours = owner != nullptr && owner->owner == connection_.window();
  std::free(owner);
  if (still_ours) return false;
  withdraw();
  return true;
}

bool X11SelectionServer::handle_property_notify(const xcb_property_notify_event_t& event) {
  // Our own property writes also raise events here, as new values. Reacting to those would
  // overwrite a chunk before the requestor took it.
  if (event.state != XCB_PROPERTY_DELETE) return false;
  auto transfer = transfers_.find({event.window, event.atom});
  if (transfer == transfers_.end()) return false;
  last_activity_ = X11Clock::now();
  send_next_chunk(transfer->first, transfer->second);
  // True only after the empty chunk was written. The transfer ends there, without waiting for that
  // chunk to be deleted.
  if (transfer->second.offset > transfer->second.bytes->size()) forget_transfer(transfer);
  return true;
}

// With 100 bytes and a limit of 40, successive calls send 40, 40, 20 and 0 bytes, and the offset
// goes 40, 80, 100, 101.
void X11SelectionServer::send_next_chunk(const TransferKey& key, Transfer& transfer) {
  const std::string& bytes = *transfer.bytes;
  const std::size_t remaining = bytes.size() - std::min(bytes.size(), transfer.offset);
  const std::size_t length = std::min<std::size_t>(remaining, connection_.max_property_chunk_bytes());
  // The last chunk is empty; an offset past the end marks it as sent.
  xcb_change_property(connection_.raw(), XCB_PROP_MODE_REPLACE, key.first, key.second, transfer.type, 8,
                      static_cast<std::uint32_t>(length), bytes.data() + std::min(bytes.size(), transfer.offset));
  transfer.offset += length == 0 ? 1 : length;
  transfer.deadline = X11Clock::now() + transfer_idle_timeout;
  xcb_flush(connection_.raw());
}

void X11SelectionServer::forget_transfer(std::map<TransferKey, Transfer>::iterator transfer) {
  // Copied first, because erasing the entry destroys the key.
  const xcb_window_t window = transfer->first.first;
  transfers_.erase(transfer);
  // One window can have transfers on several properties, and they share one event mask. The watch
  // ends with the last of them.
  const bool still_used =
      std::ranges::any_of(transfers_, [&](const auto& entry) { return entry.first.first == window; });
  if (!still_used) watch_requestor(window, false);
}

void X11SelectionServer::watch_requestor(xcb_window_t window, bool watch) {
  // Our own window keeps its property events for the reader.
  if (window == connection_.window()) return;
  const std::uint32_t mask = watch ? XCB_EVENT_MASK_PROPERTY_CHANGE : XCB_EVENT_MASK_NO_EVENT;
  xcb_change_window_attributes(connection_.raw(), window, XCB_CW_EVENT_MASK, &mask);
}

std::optional<X11Clock::time_point> X11SelectionServer::next_deadline() const {
  std::optional<X11Clock::time_point> earliest;
  for (const auto& [key, transfer] : transfers_) {
    if (!earliest || transfer.deadline < *earliest) earliest = transfer.deadline;
  }
  return earliest;
}

// The successor is taken before forget_transfer() invalidates the current iterator. A deadline
// equal to `now` counts as expired.
void X11SelectionServer::handle_deadlines(X11Clock::time_point now) {
  for (auto transfer = transfers_.begin(); transfer != transfers_.end();) {
    auto next = std::next(transfer);
    if (transfer->second.deadline <= now) forget_transfer(transfer);
    transfer = next;
  }
}

}  // namespace rararodar
