/*
 * Acts as a second X client with a connection and event loop of its own, able to own the clipboard
 * or to play the clipboard manager. Calls that change its role are run on the loop thread through
 * loop_.call(), while the waiting and counting calls read results that the loop thread publishes
 * under mutex_. As owner it answers through server_, optionally staying silent to some requests.
 * As manager it copies the listed targets one after another through reader_ and then confirms to
 * the requestor.
 */
#include "platform/x11/x11_test_peer.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_loop.h"
#include "platform/x11/x11_selection_reader.h"
#include "platform/x11/x11_selection_server.h"

#include <condition_variable>
#include <cstdlib>
#include <mutex>

namespace rararodar {

class X11TestPeer::Impl final : public X11EventHandler {
 public:
  explicit Impl(std::unique_ptr<X11Connection> connection)
      : connection_(std::move(connection)),
        clipboard_(connection_->atom("CLIPBOARD")),
        manager_(connection_->atom("CLIPBOARD_MANAGER")),
        save_targets_(connection_->atom("SAVE_TARGETS")),
        reader_(*connection_),
        server_(*connection_, clipboard_),
        loop_(*connection_, *this) {}
  // The loop stops first, so that reader_ can be used from this thread. Callbacks still pending
  // capture `this`, so they are ended here, while the members exist.
  ~Impl() override {
    loop_.stop();
    reader_.fail_all(X11ReadError::ConnectionLost);
  }

  // Subscribing before the loop starts keeps the connection in the hands of one thread at a time.
  bool start() {
    connection_->watch_selection_owner(clipboard_);
    return loop_.start("x11-test-peer");
  }

  std::vector<std::uint32_t> clipboard_owner_change_times() {
    std::lock_guard lock(mutex_);
    return owner_change_times_;
  }

  std::uint64_t clipboard_owner_changes() {
    std::lock_guard lock(mutex_);
    return owner_changes_;
  }

  // Read the counter before causing the change and pass it as `seen`. With `seen` 3, a fourth
  // change that arrives before this call still satisfies the wait at once. False means the timeout
  // passed first.
  bool wait_for_clipboard_owner_changes_beyond(std::uint64_t seen, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return owner_changed_.wait_for(lock, timeout, [&] { return owner_changes_ > seen; });
  }

  // Counts requests for targets other than TARGETS and TIMESTAMP that were handed to server_,
  // including those it refuses. An INCR answer counts when it is announced, not when its last
  // chunk is taken.
  std::uint64_t content_requests_answered() {
    std::lock_guard lock(mutex_);
    return content_requests_;
  }

  bool wait_for_content_requests_beyond(std::uint64_t seen, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    return content_answered_.wait_for(lock, timeout, [&] { return content_requests_ > seen; });
  }

  // Counts only requests turned away because another client was the one reader. Those ignored
  // because `deliver` was false are not included.
  std::uint64_t requests_left_unanswered() {
    std::lock_guard lock(mutex_);
    return unanswered_requests_;
  }

  bool own_clipboard(std::vector<std::pair<std::string, std::string>> targets, bool deliver,
                     bool one_reader = false) {
    // Runs on the loop thread, so the mode flags and server_ never change in the middle of an
    // event. The result is false when the call gives no value or the selection could not be taken.
    return loop_
        .call([&] {
          deliver_ = deliver;
          one_reader_ = one_reader;
          // Forgets the earlier reader, so the first client to ask for the new content becomes the
          // one reader.
          reader_client_.reset();
          if (!take(clipboard_)) return false;
          std::vector<X11ServedTarget> served;
          for (auto& [name, bytes] : targets) {
            const xcb_atom_t atom = connection_->atom(name);
            // The target atom doubles as the property type, so data offered under a name also
            // arrives with that name as its type.
            served.push_back(X11ServedTarget{atom, atom, std::make_shared<const std::string>(std::move(bytes))});
          }
          // XCB_CURRENT_TIME is 0, so the server's age check accepts every request time.
          // Publishing follows within the same loop call, so no request is held in between.
          server_.begin_content(XCB_CURRENT_TIME);
          server_.publish(std::move(served));
          return true;
        })
        .value_or(false);
  }

  bool become_clipboard_manager() {
    return loop_.call([&] { return take(manager_); }).value_or(false);
  }

  // Returns empty on timeout. Saved content is not cleared, so once a save has finished, later
  // calls return the latest one immediately.
  std::optional<std::map<std::string, std::string>> wait_for_saved_content(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    saved_changed_.wait_for(lock, timeout, [&] { return saved_.has_value(); });
    return saved_;
  }

  void handle_event(const xcb_generic_event_t& event) override {
    // The mask drops the bit that marks events sent by another client: a SelectionNotify (31) sent
    // that way arrives as 159. The XFixes code is an offset from a base known only at run time, so
    // it cannot be a case label below.
    if ((event.response_type & 0x7F) == connection_->xfixes_event_base() + XCB_XFIXES_SELECTION_NOTIFY) {
      const auto& notify = reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event);
      // A closed owner leaves the clipboard to nobody: no program took it then.
      if (notify.subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER) return;
      std::lock_guard lock(mutex_);
      ++owner_changes_;
      if (notify.selection == clipboard_) owner_change_times_.push_back(notify.selection_timestamp);
      owner_changed_.notify_all();
      return;
    }
    switch (event.response_type & 0x7F) {
      case XCB_SELECTION_REQUEST: {
        const auto& request = reinterpret_cast<const xcb_selection_request_event_t&>(event);
        // Tested first, so that the silent modes affect clipboard requests and not the manager's
        // work.
        if (request.selection == manager_) {
          save(request);
        } else if (!deliver_ && request.target != connection_->atom("TARGETS")) {
          return;  // hung: the requestor waits in vain
        } else if (one_reader_ && request.selection == clipboard_ && reader_client_ &&
                   client_of(request.requestor) != *reader_client_) {
          std::lock_guard lock(mutex_);
          ++unanswered_requests_;  // the one reader was served and the program "ended"
        } else {
          // The first request of any target, even TARGETS, settles who the one reader is.
          if (one_reader_ && request.selection == clipboard_) reader_client_ = client_of(request.requestor);
          server_.handle_selection_request(request);
          if (request.selection == clipboard_ && request.target != connection_->atom("TARGETS") &&
              request.target != connection_->atom("TIMESTAMP")) {
            // Flushed first: a waiter that takes the clipboard next must not overtake the answer.
            xcb_flush(connection_->raw());
            std::lock_guard lock(mutex_);
            ++content_requests_;
            content_answered_.notify_all();
          }
        }
        return;
      }
      case XCB_SELECTION_NOTIFY:
        reader_.handle_selection_notify(reinterpret_cast<const xcb_selection_notify_event_t&>(event));
        return;
      case XCB_SELECTION_CLEAR:
        server_.handle_selection_clear(reinterpret_cast<const xcb_selection_clear_event_t&>(event));
        return;
      case XCB_PROPERTY_NOTIFY: {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        // Both halves depend on property events: reader_ for chunks sent to us, server_ for chunks
        // that a requestor has taken. The server sees only what the reader did not claim.
        if (!reader_.handle_property_notify(property)) server_.handle_property_notify(property);
        return;
      }
      default: return;
    }
  }
  std::optional<X11Clock::time_point> next_deadline() override {
    auto reader = reader_.next_deadline();
    auto server = server_.next_deadline();
    if (reader && server) return std::min(*reader, *server);
    return reader ? reader : server;
  }
  void handle_deadlines(X11Clock::time_point now) override {
    reader_.handle_deadlines(now);
    server_.handle_deadlines(now);
  }
  void handle_connection_lost() override { reader_.fail_all(X11ReadError::ConnectionLost); }

 private:
  // State of one save, which spans many events. The callback of the running conversion shares
  // ownership and so keeps it alive.
  struct Saving {
    xcb_selection_request_event_t request;
    std::vector<xcb_atom_t> targets;
    std::size_t next = 0;
    std::map<std::string, std::string> content;
  };

  bool take(xcb_atom_t selection) {
    // This request has no reply, so the owner is read back to learn whether it took effect.
    xcb_set_selection_owner(connection_->raw(), connection_->window(), selection, XCB_CURRENT_TIME);
    xcb_get_selection_owner_reply_t* reply = xcb_get_selection_owner_reply(
        connection_->raw(), xcb_get_selection_owner(connection_->raw(), selection), nullptr);
    const bool owned = reply != nullptr && reply->owner == connection_->window();
    std::free(reply);
    return owned;
  }

  // Any target but SAVE_TARGETS is refused. A missing list, or one that is not in format 32,
  // leaves `targets` empty, and the save then completes at once with no content.
  void save(const xcb_selection_request_event_t& request) {
    if (request.target != save_targets_) {
      notify(request, XCB_ATOM_NONE);
      return;
    }
    auto saving = std::make_shared<Saving>();
    saving->request = request;
    // The requestor lists the targets to keep in the property it named.
    xcb_get_property_reply_t* listed = xcb_get_property_reply(
        connection_->raw(),
        xcb_get_property(connection_->raw(), 0, request.requestor, request.property, XCB_ATOM_ATOM, 0, 4096), nullptr);
    if (listed != nullptr && listed->format == 32) {
      const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(listed));
      // The length is in bytes, so 12 bytes are 3 atoms. They are copied out before the reply is
      // freed.
      saving->targets.assign(atoms, atoms + xcb_get_property_value_length(listed) / 4);
    }
    std::free(listed);
    copy_next(saving);
  }

  // Each call starts one conversion, and its callback calls again. With two targets `next` goes 0,
  // 1, 2, and the third call confirms and publishes.
  void copy_next(std::shared_ptr<Saving> saving) {
    if (saving->next == saving->targets.size()) {
      // The confirmation is flushed before saved_ is set, so a thread woken by the save knows that
      // the answer has been sent.
      notify(saving->request, saving->request.property);
      std::lock_guard lock(mutex_);
      saved_ = std::move(saving->content);
      saved_changed_.notify_all();
      return;
    }
    const xcb_atom_t target = saving->targets[saving->next++];
    // Each target may take up to 64 MiB (67108864 bytes) and two seconds of silence. A failed
    // conversion is left out of the content and the chain goes on.
    reader_.request(clipboard_, target, 64ull << 20, std::chrono::seconds(2),
                    [this, saving, target](X11ReadResult result) {
                      if (result)
                        saving->content[connection_->atom_name(target).value_or("?")] = std::move(result->bytes);
                      copy_next(saving);
                    });
  }

  void notify(const xcb_selection_request_event_t& request, xcb_atom_t property) {
    send_selection_notify(*connection_, request, property);
    xcb_flush(connection_->raw());
  }

  // The part of a resource id that names the connection that made it.
  std::uint32_t client_of(xcb_window_t window) const {
    // With a mask of 0x001FFFFF, window 0x02400007 gives 0x02400000, as does any other window of
    // that client. Our own mask is applied to other clients' ids, which relies on the server
    // dividing ids alike for all.
    return window & ~xcb_get_setup(connection_->raw())->resource_id_mask;
  }

  // Declared first because the atoms, reader_, server_ and loop_ are all built from it, and it
  // must outlive them.
  std::unique_ptr<X11Connection> connection_;
  xcb_atom_t clipboard_, manager_, save_targets_;
  X11SelectionReader reader_;
  X11SelectionServer server_;
  // The two mode flags and reader_client_ are used only on the loop thread, so they need no lock.
  bool deliver_ = true;
  bool one_reader_ = false;
  // The X connection that read the content first: a reader may ask through a window of its own per request.
  std::optional<std::uint32_t> reader_client_;
  std::uint64_t unanswered_requests_ = 0;  // guarded by mutex_
  // Also guards the counters, the change times and saved_ below, which the loop thread writes and
  // callers read.
  std::mutex mutex_;
  std::condition_variable saved_changed_;
  std::condition_variable owner_changed_;
  std::condition_variable content_answered_;
  std::uint64_t content_requests_ = 0;
  std::uint64_t owner_changes_ = 0;
  std::vector<std::uint32_t> owner_change_times_;
  std::optional<std::map<std::string, std::string>> saved_;
  // Declared last, so it is built after everything its handler uses and destroyed before it.
  X11EventLoop loop_;
};

// Returns null when no connection can be opened or the loop does not start.
std::unique_ptr<X11TestPeer> X11TestPeer::start() {
  auto connection = X11Connection::open("");
  if (!connection) return nullptr;
  auto impl = std::make_unique<Impl>(std::move(*connection));
  if (!impl->start()) return nullptr;
  return std::unique_ptr<X11TestPeer>(new X11TestPeer(std::move(impl)));
}

X11TestPeer::X11TestPeer(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here, where Impl is complete, as destroying the unique_ptr requires.
X11TestPeer::~X11TestPeer() = default;

bool X11TestPeer::own_clipboard(std::vector<std::pair<std::string, std::string>> targets, bool deliver) {
  return impl_->own_clipboard(std::move(targets), deliver);
}
std::uint64_t X11TestPeer::clipboard_owner_changes() { return impl_->clipboard_owner_changes(); }
std::vector<std::uint32_t> X11TestPeer::clipboard_owner_change_times() { return impl_->clipboard_owner_change_times(); }
bool X11TestPeer::wait_for_clipboard_owner_changes_beyond(std::uint64_t seen, std::chrono::milliseconds timeout) {
  return impl_->wait_for_clipboard_owner_changes_beyond(seen, timeout);
}
// Delivery stays on, but only for the first client that asks. Requests from others get no answer
// at all, not even a refusal.
bool X11TestPeer::own_clipboard_for_one_reader(std::vector<std::pair<std::string, std::string>> targets) {
  return impl_->own_clipboard(std::move(targets), true, true);
}
std::uint64_t X11TestPeer::requests_left_unanswered() { return impl_->requests_left_unanswered(); }
std::uint64_t X11TestPeer::content_requests_answered() { return impl_->content_requests_answered(); }
bool X11TestPeer::wait_for_content_requests_beyond(std::uint64_t seen, std::chrono::milliseconds timeout) {
  return impl_->wait_for_content_requests_beyond(seen, timeout);
}
bool X11TestPeer::become_clipboard_manager() { return impl_->become_clipboard_manager(); }
std::optional<std::map<std::string, std::string>> X11TestPeer::wait_for_saved_content(
    std::chrono::milliseconds timeout) {
  return impl_->wait_for_saved_content(timeout);
}

}  // namespace rararodar
