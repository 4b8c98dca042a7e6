/*
 * Joins the parts of the X11 clipboard into one object and runs them on two sides. Callers'
 * threads go through the session, which says who has the clipboard open, and from there to the
 * snapshot reader for reads or to the ownership part for writes. One loop thread receives the X
 * events and deadlines and passes each to the part it concerns. A write is empty(), then
 * set_format() for each format, then close(), and other programs are offered the formats only at
 * close().
 */
#include "platform/x11/x11_clipboard_system.h"

#include "common/try.h"
#include "platform/x11/x11_clipboard_formats.h"
#include "platform/x11/x11_clipboard_handoff.h"
#include "platform/x11/x11_clipboard_ownership.h"
#include "platform/x11/x11_clipboard_session.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_loop.h"
#include "platform/x11/x11_format_registry.h"
#include "platform/x11/x11_kept_changes.h"
#include "platform/x11/x11_offered_formats.h"
#include "platform/x11/x11_offered_reader.h"
#include "platform/x11/x11_owner_changes.h"
#include "platform/x11/x11_selection_reader.h"
#include "platform/x11/x11_selection_server.h"
#include "platform/x11/x11_snapshot_reader.h"
#include "platform/x11/x11_update_listeners.h"

#include <algorithm>
#include <atomic>

namespace rararodar {

namespace {

constexpr std::string_view clipboard_thread_name = "rararodar-x11-clipboard";

}  // namespace

// The return after the switch answers for a value outside the enumeration.
const char* describe(X11ClipboardStartError error) {
  switch (error) {
    case X11ClipboardStartError::NoDisplay: return "the X display could not be reached";
    case X11ClipboardStartError::NoXFixes: return "the X server lacks the XFixes extension";
    case X11ClipboardStartError::WindowCreation: return "the clipboard window could not be created";
    case X11ClipboardStartError::ThreadStart: return "the clipboard thread could not be started";
  }
  return "the X clipboard could not start";
}

// The parts of the clipboard, and the loop thread's events routed to them.
class X11ClipboardSystem::Impl final : public X11EventHandler {
 public:
  // Several parts take loop_ before it is constructed. That is allowed as long as they only bind
  // the reference, so no constructor here may call into the loop. The thread itself starts in
  // start(), when all parts exist.
  Impl(std::unique_ptr<X11Connection> connection, X11ClipboardOptions options)
      : connection_(std::move(connection)),
        clipboard_(connection_->atom("CLIPBOARD")),
        reader_(*connection_),
        server_(*connection_, clipboard_),
        // The parts keep a reference to the loop, made last.
        ownership_(*connection_, loop_, server_, clipboard_),
        handoff_(*connection_, loop_, server_, options.handoff_idle_timeout),
        kept_(*connection_, reader_, clipboard_, registry_, options.read_timeout),
        offered_(*connection_, loop_, reader_, clipboard_, registry_, options.read_timeout),
        snapshots_(ownership_, offered_, registry_, connection_lost_),
        owner_changes_(*connection_, reader_, clipboard_, kept_, ownership_, listeners_),
        loop_(*connection_, *this) {}

  // The watch is set up before the thread runs. Taking the selection depends on it, since the
  // reported owner change is what completes take().
  bool start() {
    connection_->watch_selection_owner(clipboard_);
    return loop_.start(std::string(clipboard_thread_name));
  }

  // The order matters. The hand-off needs the loop still running, because the manager fetches our
  // data through it. Once the loop has stopped no event can answer a waiting read or taking, so
  // both are ended here to release their threads.
  ~Impl() override {
    if (!connection_lost_.load()) handoff_.hand_off();
    loop_.stop();
    reader_.fail_all(X11ReadError::ConnectionLost);
    ownership_.fail_pending();
  }

  // ---- called by any thread -------------------------------------------------------------------------------

  std::uint32_t sequence_number() const { return owner_changes_.sequence(); }

  std::expected<void, ClipboardSystemError> open() { return session_.open(!connection_lost_.load()); }

  // Success leaves the clipboard open whichever value is returned, so the caller has to close it.
  // For Current no snapshot is set, and the first look builds one from the present owner.
  std::expected<OpenedContent, ClipboardSystemError> open_change(std::uint32_t sequence) {
    // The owner's answers are awaited before the clipboard is opened, so other holders are not kept waiting.
    kept_.wait_until_settled(sequence);
    RARARODAR_TRY(open());
    auto kept = kept_.take(sequence);
    if (!kept) return OpenedContent::Current;
    session_.use_snapshot(snapshots_.kept(std::move(kept)));
    return OpenedContent::Kept;
  }

  // XCB_CURRENT_TIME means that empty() was not called, so a reading session publishes nothing.
  // After empty() without any set_format() the publishing still happens, with an empty list.
  void close() {
    auto written = session_.close();
    if (written && written->owned_since != XCB_CURRENT_TIME) {
      ownership_.publish(std::move(written->formats), written->owned_since);
    }
  }

  std::expected<std::vector<ClipboardFormat>, ClipboardSystemError> enumerate_formats() {
    auto snapshot = RARARODAR_TRY(current_snapshot());
    if (snapshot->targets_error) return std::unexpected(*snapshot->targets_error);
    return snapshot->offered.formats;
  }

  // A clipboard that is not open or cannot be looked at counts as not having the format.
  bool format_available(ClipboardFormat format) {
    auto snapshot = current_snapshot();
    return snapshot && std::ranges::find((*snapshot)->offered.formats, format) != (*snapshot)->offered.formats.end();
  }

  std::expected<std::vector<std::byte>, ClipboardSystemError> read_format(ClipboardFormat format,
                                                                          std::uint64_t max_bytes) {
    auto snapshot = RARARODAR_TRY(current_snapshot());
    return snapshots_.read_format(*snapshot, format, max_bytes);
  }

  std::optional<std::string> format_name(ClipboardFormat format) { return registry_.name(format); }

  std::expected<ClipboardFormat, ClipboardSystemError> register_format(std::string_view name) {
    return registry_.register_name(name);
  }

  // The check comes first so that a thread without the clipboard cannot take the selection from
  // its owner. If the taking fails, the session does not switch to writing and keeps what it had
  // seen. Not for the loop thread, which take() waits on.
  std::expected<void, ClipboardSystemError> empty() {
    if (!session_.opened_here()) return std::unexpected(ClipboardSystemError::NotOpen);
    auto taken = RARARODAR_TRY(ownership_.take());
    session_.begin_writing(taken.owned_since);
    return {};
  }

  // Works only between a successful empty() and close(). The conversion runs before the session is
  // touched, so a format that cannot be offered returns an error and leaves those already set,
  // even an earlier setting of the same format, as they were.
  std::expected<void, ClipboardSystemError> set_format(ClipboardFormat format, std::vector<std::byte> bytes) {
    if (!session_.writing_here()) return std::unexpected(ClipboardSystemError::NotOpen);
    const std::string name = format_name(format).value_or("");
    auto data = std::make_shared<const std::string>(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    bytes = {};
    auto targets = offered_targets_for_format(format, name, data);
    if (!targets) return std::unexpected(system_error_from(targets.error()));
    session_.set(X11PendingFormat{format, std::move(data), std::move(*targets)});
    return {};
  }

  // The first listener also finds the content the clipboard holds as it comes kept under the current number.
  // Both happen on the loop thread, so no owner change falls between them.
  std::optional<ClipboardUpdateListenerId> add_update_listener(std::function<void(std::uint32_t)> on_update) {
    if (connection_lost_.load()) return std::nullopt;
    // Capturing on_update by reference works because call() returns the id and so has to wait for
    // the lambda to finish.
    return loop_.call([this, &on_update] {
      const bool first = !listeners_.any();
      const ClipboardUpdateListenerId id = listeners_.add(std::move(on_update));
      if (first) owner_changes_.keep_current_owner();
      return id;
    });
  }

  bool remove_update_listener(ClipboardUpdateListenerId id) { return listeners_.remove(id); }
  void catch_up() { (void)loop_.catch_up(); }

  // ---- the clipboard thread -------------------------------------------------------------------------------

  void handle_event(const xcb_generic_event_t& event) override {
    // The top bit only marks an event sent by another client, as selection answers are. Such a
    // SelectionNotify arrives as 159, and 159 & 0x7F gives 31, its plain number.
    const std::uint8_t type = event.response_type & 0x7F;
    // The server assigns extension event numbers at run time, so this one cannot be a case label
    // below.
    if (type == connection_->xfixes_event_base() + XCB_XFIXES_SELECTION_NOTIFY) {
      owner_changes_.handle_owner_change(reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event),
                                         event.full_sequence);
      return;
    }
    switch (type) {
      case XCB_SELECTION_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        // The hand-off claims only the answer to its own SAVE_TARGETS request; the others belong
        // to reads.
        if (!handoff_.handle_selection_notify(notify)) reader_.handle_selection_notify(notify);
        return;
      }
      case XCB_SELECTION_REQUEST:
        server_.handle_selection_request(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        return;
      case XCB_SELECTION_CLEAR:
        // Our formats are dropped only when the server part accepts the event as ending its
        // content.
        if (server_.handle_selection_clear(reinterpret_cast<const xcb_selection_clear_event_t&>(event))) {
          ownership_.content_cleared();
        }
        return;
      case XCB_PROPERTY_NOTIFY: {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        // Each part returns true for a property event it was waiting for. The selection server
        // comes last and gets what the other two leave.
        if (ownership_.handle_property_notify(property)) return;
        if (!reader_.handle_property_notify(property)) server_.handle_property_notify(property);
        return;
      }
      case XCB_DESTROY_NOTIFY:
        owner_changes_.owner_gone(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
        return;
      case 0: {
        // Watching an owner that was already gone fails with BadWindow: it is gone all the same. Other errors
        // (of requests to vanished requestors) need nothing.
        const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
        if (error.major_code == XCB_CHANGE_WINDOW_ATTRIBUTES && error.error_code == XCB_WINDOW) {
          owner_changes_.owner_gone(error.resource_id);
        }
        return;
      }
      default: return;
    }
  }

  // The earliest deadline of the four parts, or nothing when none of them waits. With none, 500
  // ms, 200 ms and none, the result is 200 ms.
  std::optional<X11Clock::time_point> next_deadline() override {
    std::optional<X11Clock::time_point> earliest;
    for (auto deadline : {reader_.next_deadline(), server_.next_deadline(), ownership_.next_deadline(),
                          handoff_.next_deadline()}) {
      if (deadline && (!earliest || *deadline < *earliest)) earliest = deadline;
    }
    return earliest;
  }

  // Each part gets the same `now` and compares it with its own deadlines, so those not yet due are
  // left alone.
  void handle_deadlines(X11Clock::time_point now) override {
    reader_.handle_deadlines(now);
    server_.handle_deadlines(now);
    ownership_.handle_deadlines(now);
    handoff_.handle_deadlines(now);
  }

  // The flag is set before the waiters are woken, so a thread that wakes with an error and tries
  // open() again is already refused.
  void handle_connection_lost() override {
    connection_lost_.store(true);
    reader_.fail_all(X11ReadError::ConnectionLost);
    ownership_.handle_connection_lost();
    handoff_.handle_connection_lost();
  }

 private:
  [[nodiscard]] std::expected<X11ClipboardSnapshot*, ClipboardSystemError> current_snapshot() {
    return session_.current([this] { return snapshots_.look(); });
  }

  // Members are constructed in this order and destroyed in reverse. The connection comes first
  // because the atom and the parts are made from it, and the reader and server precede the parts
  // that are given them.
  std::unique_ptr<X11Connection> connection_;
  xcb_atom_t clipboard_;
  X11SelectionReader reader_;
  X11SelectionServer server_;
  X11FormatRegistry registry_;
  X11UpdateListeners listeners_;
  X11ClipboardSession session_;

  // Written by the loop thread and read by callers' threads, hence atomic. Impl never sets it back
  // to false.
  std::atomic<bool> connection_lost_{false};

  X11ClipboardOwnership ownership_;
  X11ClipboardHandoff handoff_;
  X11KeptChanges kept_;
  X11OfferedReader offered_;
  X11SnapshotReader snapshots_;
  X11OwnerChanges owner_changes_;

  // Last: the thread stops before anything it uses goes away.
  X11EventLoop loop_;
};

std::expected<std::unique_ptr<X11ClipboardSystem>, X11ClipboardStartError> X11ClipboardSystem::start(
    X11ClipboardOptions options) {
  auto connection = X11Connection::open(options.display);
  if (!connection) {
    switch (connection.error()) {
      case X11ConnectionError::NoDisplay: return std::unexpected(X11ClipboardStartError::NoDisplay);
      case X11ConnectionError::NoXFixes: return std::unexpected(X11ClipboardStartError::NoXFixes);
      case X11ConnectionError::WindowCreation: return std::unexpected(X11ClipboardStartError::WindowCreation);
    }
  }
  auto impl = std::make_unique<Impl>(std::move(*connection), std::move(options));
  // Returning here destroys impl, whose destructor still calls hand_off(). With no loop running,
  // the call into it gives nothing and hand_off() returns without waiting.
  if (!impl->start()) return std::unexpected(X11ClipboardStartError::ThreadStart);
  return std::unique_ptr<X11ClipboardSystem>(new X11ClipboardSystem(std::move(impl)));
}

X11ClipboardSystem::X11ClipboardSystem(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
X11ClipboardSystem::~X11ClipboardSystem() = default;

std::uint32_t X11ClipboardSystem::sequence_number() { return impl_->sequence_number(); }
std::expected<void, ClipboardSystemError> X11ClipboardSystem::open() { return impl_->open(); }
std::expected<OpenedContent, ClipboardSystemError> X11ClipboardSystem::open_change(std::uint32_t sequence) {
  return impl_->open_change(sequence);
}
void X11ClipboardSystem::close() { impl_->close(); }
std::expected<std::vector<ClipboardFormat>, ClipboardSystemError> X11ClipboardSystem::enumerate_formats() {
  return impl_->enumerate_formats();
}
bool X11ClipboardSystem::format_available(ClipboardFormat format) { return impl_->format_available(format); }
std::expected<std::vector<std::byte>, ClipboardSystemError> X11ClipboardSystem::read_format(ClipboardFormat format,
                                                                                            std::uint64_t max_bytes) {
  return impl_->read_format(format, max_bytes);
}
std::optional<std::string> X11ClipboardSystem::format_name(ClipboardFormat format) {
  return impl_->format_name(format);
}
std::expected<ClipboardFormat, ClipboardSystemError> X11ClipboardSystem::register_format(std::string_view name) {
  return impl_->register_format(name);
}
std::expected<void, ClipboardSystemError> X11ClipboardSystem::empty() { return impl_->empty(); }
std::expected<void, ClipboardSystemError> X11ClipboardSystem::set_format(ClipboardFormat format,
                                                                         std::vector<std::byte> bytes) {
  return impl_->set_format(format, std::move(bytes));
}
std::optional<ClipboardUpdateListenerId> X11ClipboardSystem::add_update_listener(
    std::function<void(std::uint32_t)> on_update) {
  return impl_->add_update_listener(std::move(on_update));
}
bool X11ClipboardSystem::remove_update_listener(ClipboardUpdateListenerId id) {
  return impl_->remove_update_listener(id);
}
void X11ClipboardSystem::catch_up() { impl_->catch_up(); }

}  // namespace rararodar
