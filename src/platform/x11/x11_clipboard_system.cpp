#include "platform/x11/x11_clipboard_system.h"

#include "platform/x11/x11_clipboard_formats.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_event_loop.h"
#include "platform/x11/x11_selection_reader.h"
#include "platform/x11/x11_selection_server.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <future>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>

namespace rararodar {

namespace {

constexpr std::string_view clipboard_thread_name = "rararodar-x11-clipboard";
// Taking ownership is a few round trips; anything slower means the server is gone.
constexpr std::chrono::seconds ownership_timeout{3};
// A clipboard manager gets at most this long in all to copy our content at exit.
constexpr std::chrono::seconds handoff_limit{30};
constexpr std::uint64_t max_targets_bytes = 64 * 1024;
constexpr std::uint64_t max_hint_bytes = 64;
// What is kept of the changes that a slow reader has not opened yet: the common forms of a burst of copies,
// never images. A form is fetched whole up to more than the program reads of text, HTML or any other form: a
// fetch cut short would leave a program that sends in chunks waiting for us, deaf to a later request.
constexpr std::size_t max_kept_changes = 64;
constexpr std::uint64_t max_kept_target_bytes = 24 << 20;
constexpr std::uint64_t max_kept_bytes = 64 << 20;
constexpr std::string_view targets_target = "TARGETS";
// Asked for together with the targets, before they are known: most copies are text.
constexpr std::string_view likely_text_target = "UTF8_STRING";

ClipboardSystemError system_error_from(X11ReadError error) {
  switch (error) {
    case X11ReadError::Refused: return ClipboardSystemError::Refused;
    case X11ReadError::TimedOut: return ClipboardSystemError::TimedOut;
    case X11ReadError::TooLarge: return ClipboardSystemError::TooLarge;
    case X11ReadError::ConnectionLost: return ClipboardSystemError::Unavailable;
    case X11ReadError::OwnerGone: return ClipboardSystemError::Refused;
  }
  return ClipboardSystemError::Unavailable;
}

ClipboardSystemError system_error_from(FormatConversionError error) {
  switch (error) {
    case FormatConversionError::TooLarge: return ClipboardSystemError::TooLarge;
    case FormatConversionError::Unsupported:
    case FormatConversionError::Malformed: return ClipboardSystemError::Refused;
  }
  return ClipboardSystemError::Refused;
}

std::vector<std::byte> to_bytes(std::string_view text) {
  std::vector<std::byte> bytes(text.size());
  if (!text.empty()) std::memcpy(bytes.data(), text.data(), text.size());
  return bytes;
}

struct FreeDeleter {
  void operator()(void* pointer) const { std::free(pointer); }
};

}  // namespace

const char* describe(X11ClipboardStartError error) {
  switch (error) {
    case X11ClipboardStartError::NoDisplay: return "the X display could not be reached";
    case X11ClipboardStartError::NoXFixes: return "the X server lacks the XFixes extension";
    case X11ClipboardStartError::WindowCreation: return "the clipboard window could not be created";
    case X11ClipboardStartError::ThreadStart: return "the clipboard thread could not be started";
  }
  return "the X clipboard could not start";
}

class X11ClipboardSystem::Impl final : public X11EventHandler {
 public:
  Impl(std::unique_ptr<X11Connection> connection, X11ClipboardOptions options)
      : options_(std::move(options)),
        connection_(std::move(connection)),
        clipboard_(connection_->atom("CLIPBOARD")),
        clipboard_manager_(connection_->atom("CLIPBOARD_MANAGER")),
        save_targets_(connection_->atom("SAVE_TARGETS")),
        targets_(connection_->atom("TARGETS")),
        timestamp_property_(connection_->atom("RARARODAR_TIMESTAMP")),
        save_targets_property_(connection_->atom("RARARODAR_SAVE_TARGETS")),
        reader_(*connection_),
        server_(*connection_, clipboard_),
        loop_(*connection_, *this) {}

  bool start() {
    connection_->watch_selection_owner(clipboard_);
    return loop_.start(std::string(clipboard_thread_name));
  }

  ~Impl() override {
    hand_off_to_clipboard_manager();
    loop_.stop();
    reader_.fail_all(X11ReadError::ConnectionLost);
    fail_pending_ownership();
  }

  // ---- called by any thread -------------------------------------------------------------------------------

  std::uint32_t sequence_number() const { return sequence_.load(); }

  std::expected<void, ClipboardSystemError> open() {
    std::lock_guard lock(state_mutex_);
    if (opener_) return std::unexpected(ClipboardSystemError::Busy);
    if (connection_lost_.load()) return std::unexpected(ClipboardSystemError::Unavailable);
    opener_ = std::this_thread::get_id();
    writing_ = false;
    snapshot_.reset();
    pending_.clear();
    return {};
  }

  std::expected<OpenedContent, ClipboardSystemError> open_change(std::uint32_t sequence) {
    // The owner's answers are awaited before the clipboard is opened, so other holders are not kept waiting.
    wait_until_kept_settled(sequence);
    if (auto opened = open(); !opened) return std::unexpected(opened.error());
    auto kept = take_kept_change(sequence);
    if (!kept) return OpenedContent::Current;
    Snapshot snapshot = offered_snapshot(kept->target_names);
    snapshot.targets_error = kept->targets_error;
    snapshot.kept = std::move(kept);
    std::lock_guard lock(state_mutex_);
    snapshot_ = std::move(snapshot);
    return OpenedContent::Kept;
  }

  void close() {
    std::vector<PendingFormat> finished;
    xcb_timestamp_t owned_since = XCB_CURRENT_TIME;
    {
      std::lock_guard lock(state_mutex_);
      if (!opened_here()) return;
      if (writing_) {
        finished.swap(pending_);
        owned_since = written_since_;
      }
      opener_.reset();
      writing_ = false;
      snapshot_.reset();
    }
    if (owned_since != XCB_CURRENT_TIME) publish(std::move(finished), owned_since);
  }

  std::expected<std::vector<ClipboardFormat>, ClipboardSystemError> enumerate_formats() {
    auto snapshot = current_snapshot();
    if (!snapshot) return std::unexpected(snapshot.error());
    if ((*snapshot)->targets_error) return std::unexpected(*(*snapshot)->targets_error);
    return (*snapshot)->formats;
  }

  bool format_available(ClipboardFormat format) {
    auto snapshot = current_snapshot();
    return snapshot && std::ranges::find((*snapshot)->formats, format) != (*snapshot)->formats.end();
  }

  std::expected<std::vector<std::byte>, ClipboardSystemError> read_format(ClipboardFormat format,
                                                                          std::uint64_t max_bytes) {
    auto snapshot = current_snapshot();
    if (!snapshot) return std::unexpected(snapshot.error());
    Snapshot& current = **snapshot;
    if (std::ranges::find(current.formats, format) == current.formats.end()) {
      return std::unexpected(ClipboardSystemError::NotOffered);
    }
    if (current.own) {
      auto own = own_format_bytes(format);
      if (!own) return std::unexpected(own.error());
      if ((*own)->size() > max_bytes) return std::unexpected(ClipboardSystemError::TooLarge);
      return to_bytes(**own);
    }
    if (current.kept) return read_kept_format(*current.kept, current.candidates.at(format), max_bytes);
    // An owner that let one read time out is not asked again while the clipboard stays open: a reader that
    // walks through every format would otherwise wait out the timeout once per format.
    if (current.owner_silent) return std::unexpected(ClipboardSystemError::TimedOut);
    // Nor is a format that was too large for a maximum at least this large: its transfer is long for nothing.
    if (auto known = current.too_large_for.find(format);
        known != current.too_large_for.end() && max_bytes <= known->second) {
      return std::unexpected(ClipboardSystemError::TooLarge);
    }
    auto read = read_offered_format(current, format, max_bytes);
    if (!read && read.error() == ClipboardSystemError::TooLarge) {
      current.too_large_for[format] = std::max(current.too_large_for[format], max_bytes);
    }
    return read;
  }

  std::optional<std::string> format_name(ClipboardFormat format) {
    std::lock_guard lock(registry_mutex_);
    if (format < FIRST_REGISTERED_CLIPBOARD_FORMAT) return std::nullopt;
    const std::size_t index = format - FIRST_REGISTERED_CLIPBOARD_FORMAT;
    if (index >= format_names_.size()) return std::nullopt;
    return format_names_[index];
  }

  std::expected<ClipboardFormat, ClipboardSystemError> register_format(std::string_view name) {
    if (name.empty() || name.find('\0') != std::string_view::npos) {
      return std::unexpected(ClipboardSystemError::Unavailable);
    }
    std::lock_guard lock(registry_mutex_);
    if (auto found = format_numbers_.find(std::string(name)); found != format_numbers_.end()) return found->second;
    const std::uint64_t number = FIRST_REGISTERED_CLIPBOARD_FORMAT + format_names_.size();
    if (number > LAST_REGISTERED_CLIPBOARD_FORMAT) return std::unexpected(ClipboardSystemError::Unavailable);
    format_names_.emplace_back(name);
    format_numbers_.emplace(std::string(name), static_cast<ClipboardFormat>(number));
    return static_cast<ClipboardFormat>(number);
  }

  std::expected<void, ClipboardSystemError> empty() {
    {
      std::lock_guard lock(state_mutex_);
      if (!opened_here()) return std::unexpected(ClipboardSystemError::NotOpen);
    }
    auto promise = std::make_shared<std::promise<OwnershipResult>>();
    std::future<OwnershipResult> taken = promise->get_future();
    if (!loop_.post([this, promise] { begin_ownership(promise); })) {
      return std::unexpected(ClipboardSystemError::Unavailable);
    }
    if (taken.wait_for(ownership_timeout + std::chrono::seconds(1)) != std::future_status::ready) {
      return std::unexpected(ClipboardSystemError::Unavailable);
    }
    OwnershipResult result = taken.get();
    if (!result) return std::unexpected(result.error());
    std::lock_guard lock(state_mutex_);
    writing_ = true;
    written_since_ = result->owned_since;
    snapshot_.reset();
    pending_.clear();
    return {};
  }

  std::expected<void, ClipboardSystemError> set_format(ClipboardFormat format, std::vector<std::byte> bytes) {
    {
      std::lock_guard lock(state_mutex_);
      if (!opened_here() || !writing_) return std::unexpected(ClipboardSystemError::NotOpen);
    }
    const std::string name = format_name(format).value_or("");
    auto data = std::make_shared<const std::string>(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    bytes = {};
    auto targets = offered_targets_for_format(format, name, *data);
    if (!targets) return std::unexpected(system_error_from(targets.error()));
    std::lock_guard lock(state_mutex_);
    std::erase_if(pending_, [&](const PendingFormat& entry) { return entry.format == format; });
    pending_.push_back(PendingFormat{format, std::move(data), std::move(*targets)});
    return {};
  }

  std::optional<ClipboardUpdateListenerId> add_update_listener(std::function<void(std::uint32_t)> on_update) {
    std::lock_guard lock(listeners_mutex_);
    if (connection_lost_.load()) return std::nullopt;
    const ClipboardUpdateListenerId id = ++last_listener_id_;
    listeners_.emplace(id, std::move(on_update));
    return id;
  }

  bool remove_update_listener(ClipboardUpdateListenerId id) {
    std::lock_guard lock(listeners_mutex_);
    return listeners_.erase(id) == 1;
  }

  // ---- the clipboard thread -------------------------------------------------------------------------------

  void handle_event(const xcb_generic_event_t& event) override {
    const std::uint8_t type = event.response_type & 0x7F;
    if (type == connection_->xfixes_event_base() + XCB_XFIXES_SELECTION_NOTIFY) {
      handle_owner_change(reinterpret_cast<const xcb_xfixes_selection_notify_event_t&>(event), event.full_sequence);
      return;
    }
    switch (type) {
      case XCB_SELECTION_NOTIFY: {
        const auto& notify = reinterpret_cast<const xcb_selection_notify_event_t&>(event);
        if (handoff_ && notify.selection == clipboard_manager_ && notify.target == save_targets_) {
          finish_handoff(notify.property != XCB_ATOM_NONE);
          return;
        }
        reader_.handle_selection_notify(notify);
        return;
      }
      case XCB_SELECTION_REQUEST:
        server_.handle_selection_request(reinterpret_cast<const xcb_selection_request_event_t&>(event));
        return;
      case XCB_SELECTION_CLEAR:
        if (server_.handle_selection_clear(reinterpret_cast<const xcb_selection_clear_event_t&>(event))) {
          own_formats_.clear();
        }
        return;
      case XCB_PROPERTY_NOTIFY: {
        const auto& property = reinterpret_cast<const xcb_property_notify_event_t&>(event);
        if (property.window == connection_->window() && property.atom == timestamp_property_) {
          if (property.state == XCB_PROPERTY_NEW_VALUE) take_ownership_at(property.time);
          return;
        }
        if (!reader_.handle_property_notify(property)) server_.handle_property_notify(property);
        return;
      }
      case XCB_DESTROY_NOTIFY:
        owner_gone(reinterpret_cast<const xcb_destroy_notify_event_t&>(event).window);
        return;
      case 0: {
        // Watching an owner that was already gone fails with BadWindow: it is gone all the same. Other errors
        // (of requests to vanished requestors) need nothing.
        const auto& error = reinterpret_cast<const xcb_generic_error_t&>(event);
        if (error.major_code == XCB_CHANGE_WINDOW_ATTRIBUTES && error.error_code == XCB_WINDOW) {
          owner_gone(error.resource_id);
        }
        return;
      }
      default: return;
    }
  }

  std::optional<X11Clock::time_point> next_deadline() override {
    std::optional<X11Clock::time_point> earliest;
    auto consider = [&](std::optional<X11Clock::time_point> deadline) {
      if (deadline && (!earliest || *deadline < *earliest)) earliest = deadline;
    };
    consider(reader_.next_deadline());
    consider(server_.next_deadline());
    if (ownership_) consider(ownership_->deadline);
    if (handoff_) consider(handoff_deadline());
    return earliest;
  }

  void handle_deadlines(X11Clock::time_point now) override {
    reader_.handle_deadlines(now);
    server_.handle_deadlines(now);
    if (ownership_ && ownership_->deadline <= now) fail_pending_ownership();
    if (handoff_ && handoff_deadline() <= now) finish_handoff(false);
  }

  void handle_connection_lost() override {
    connection_lost_.store(true);
    reader_.fail_all(X11ReadError::ConnectionLost);
    fail_pending_ownership();
    server_.withdraw();
    own_formats_.clear();
    if (handoff_) finish_handoff(false);
  }

 private:
  struct Candidate {
    std::string target;
    TargetConversion conversion;
    int preference;
  };
  // The common forms of one change by another program, fetched the moment the change is seen. Written on the
  // clipboard thread under `kept_mutex_`; a reader uses it once it is settled, when nothing writes it anymore.
  struct KeptChange {
    std::uint32_t sequence = 0;
    xcb_window_t owner = XCB_WINDOW_NONE;
    // The number of our last request the server had taken when the next owner change happened: a fetch it
    // took later went to the next owner.
    std::optional<std::uint32_t> superseded_at;
    std::optional<ClipboardSystemError> targets_error;
    std::vector<std::string> target_names;
    std::map<std::string, X11ReadResult> fetched;
    std::set<std::string> asked;
    std::size_t outstanding = 0;
    std::uint64_t bytes = 0;
    bool targets_known = false;
    bool given_up = false;  // not kept: a reader reads the current content instead
    bool settled = false;   // given up, or every fetch answered
    bool listed = true;     // still in `kept_`, its bytes counted in `kept_bytes_`
  };
  struct Snapshot {
    bool own = false;
    std::shared_ptr<const KeptChange> kept;
    std::optional<ClipboardSystemError> targets_error;
    bool owner_silent = false;
    // The largest maximum that a read of each format was too large for.
    std::map<ClipboardFormat, std::uint64_t> too_large_for;
    std::vector<ClipboardFormat> formats;
    std::map<ClipboardFormat, std::vector<Candidate>> candidates;
  };
  struct PendingFormat {
    ClipboardFormat format;
    std::shared_ptr<const std::string> bytes;
    std::vector<OfferedTarget> targets;
  };
  struct Ownership {
    xcb_timestamp_t owned_since;
    std::uint32_t sequence;
  };
  using OwnershipResult = std::expected<Ownership, ClipboardSystemError>;
  struct PendingOwnership {
    std::shared_ptr<std::promise<OwnershipResult>> promise;
    X11Clock::time_point deadline;
    xcb_timestamp_t time = XCB_CURRENT_TIME;  // set once we asked to own the selection at this time
  };
  struct Handoff {
    std::shared_ptr<std::promise<bool>> promise;
    X11Clock::time_point started;
  };
  struct OwnerState {
    xcb_window_t owner = XCB_WINDOW_NONE;
    bool own = false;
    std::vector<ClipboardFormat> own_formats;
  };

  bool opened_here() const { return opener_ && *opener_ == std::this_thread::get_id(); }

  std::expected<std::vector<std::byte>, ClipboardSystemError> read_offered_format(Snapshot& current,
                                                                                  ClipboardFormat format,
                                                                                  std::uint64_t max_bytes) {
    ClipboardSystemError last_error = ClipboardSystemError::NotOffered;
    for (const Candidate& candidate : current.candidates.at(format)) {
      auto data = read_target(candidate.target, target_bytes_limit(candidate.conversion, max_bytes));
      if (!data) {
        last_error = system_error_from(data.error());
        if (last_error == ClipboardSystemError::Refused) continue;
        if (last_error == ClipboardSystemError::TimedOut) current.owner_silent = true;
        return std::unexpected(last_error);
      }
      auto converted = windows_bytes_from_target(candidate.conversion, data->bytes, max_bytes);
      if (converted) return to_bytes(*converted);
      last_error = system_error_from(converted.error());
      if (last_error == ClipboardSystemError::TooLarge) return std::unexpected(last_error);
    }
    return std::unexpected(last_error);
  }

  std::expected<Snapshot*, ClipboardSystemError> current_snapshot() {
    bool writing = false;
    {
      std::lock_guard lock(state_mutex_);
      if (!opened_here()) return std::unexpected(ClipboardSystemError::NotOpen);
      writing = writing_;
      if (writing) {
        // While we write, the clipboard holds what was set so far.
        write_view_ = Snapshot{};
        write_view_.own = true;
        for (const auto& entry : pending_) write_view_.formats.push_back(entry.format);
        return &write_view_;
      }
      if (snapshot_) return &*snapshot_;
    }
    auto built = build_snapshot();
    if (!built) return std::unexpected(built.error());
    std::lock_guard lock(state_mutex_);
    snapshot_ = std::move(*built);
    return &*snapshot_;
  }

  std::expected<Snapshot, ClipboardSystemError> build_snapshot() {
    auto owner = loop_.call([this] {
      OwnerState state;
      std::unique_ptr<xcb_get_selection_owner_reply_t, FreeDeleter> reply(xcb_get_selection_owner_reply(
          connection_->raw(), xcb_get_selection_owner(connection_->raw(), clipboard_), nullptr));
      if (reply) state.owner = reply->owner;
      if (state.owner == connection_->window() && server_.owns_content()) {
        state.own = true;
        for (const auto& [format, bytes] : own_formats_) state.own_formats.push_back(format);
      }
      return state;
    });
    if (!owner || connection_lost_.load()) return std::unexpected(ClipboardSystemError::Unavailable);
    Snapshot snapshot;
    if (owner->own) {
      snapshot.own = true;
      snapshot.formats = std::move(owner->own_formats);
      return snapshot;
    }
    if (owner->owner == XCB_WINDOW_NONE) return snapshot;
    auto targets = read_target("TARGETS", max_targets_bytes);
    if (!targets) {
      snapshot.targets_error = system_error_from(targets.error());
      return snapshot;
    }
    std::vector<std::string> names = target_names(*targets);
    if (marked_secret(names)) return snapshot;  // a password: offered to nobody here
    return offered_snapshot(names);
  }

  // The formats that these targets stand for, each with its targets in the order they are read.
  Snapshot offered_snapshot(const std::vector<std::string>& names) {
    Snapshot snapshot;
    for (const std::string& name : targets_without_other_picture_encodings(names)) add_candidate(snapshot, name);
    for (auto& [format, candidates] : snapshot.candidates) {
      std::ranges::stable_sort(candidates, {}, &Candidate::preference);
    }
    return snapshot;
  }

  static std::vector<xcb_atom_t> target_atoms(const X11SelectionData& targets) {
    std::vector<xcb_atom_t> atoms(targets.bytes.size() / sizeof(xcb_atom_t));
    if (targets.format == 32 && !atoms.empty()) std::memcpy(atoms.data(), targets.bytes.data(), atoms.size() * 4);
    return atoms;
  }

  std::vector<std::string> target_names(const X11SelectionData& targets) {
    auto names = loop_.call([this, atoms = target_atoms(targets)] { return connection_->atom_names(atoms); });
    return names.value_or(std::vector<std::string>{});
  }

  // A password manager's hint that cannot be read counts as set: a secret must never be kept by mistake.
  bool marked_secret(const std::vector<std::string>& names) {
    if (std::ranges::find(names, password_manager_hint_target) == names.end()) return false;
    auto hint = read_target(std::string(password_manager_hint_target), max_hint_bytes);
    if (!hint) return true;
    std::string_view value = hint->bytes;
    while (!value.empty() && value.back() == '\0') value.remove_suffix(1);
    return value == "secret";
  }

  void add_candidate(Snapshot& snapshot, const std::string& name) {
    TargetMeaning meaning = classify_target(name);
    if (meaning.kind != TargetKind::Content) return;
    ClipboardFormat format = meaning.predefined_format;
    if (format == 0) {
      auto registered = register_format(meaning.registered_name);
      if (!registered) return;
      format = *registered;
    }
    if (std::ranges::find(snapshot.formats, format) == snapshot.formats.end()) snapshot.formats.push_back(format);
    snapshot.candidates[format].push_back(Candidate{name, meaning.conversion, meaning.preference});
  }

  std::expected<X11SelectionData, X11ReadError> read_target(const std::string& target, std::uint64_t max_bytes) {
    auto promise = std::make_shared<std::promise<X11ReadResult>>();
    std::future<X11ReadResult> delivered = promise->get_future();
    const bool posted = loop_.post([this, target, max_bytes, promise] {
      reader_.request(clipboard_, connection_->atom(target), max_bytes, options_.read_timeout,
                      [promise](X11ReadResult result) { promise->set_value(std::move(result)); });
    });
    if (!posted) return std::unexpected(X11ReadError::ConnectionLost);
    return delivered.get();
  }

  std::expected<std::shared_ptr<const std::string>, ClipboardSystemError> own_format_bytes(ClipboardFormat format) {
    auto bytes = loop_.call([this, format]() -> std::shared_ptr<const std::string> {
      auto found = std::ranges::find(own_formats_, format,
                                     &std::pair<ClipboardFormat, std::shared_ptr<const std::string>>::first);
      return found == own_formats_.end() ? nullptr : found->second;
    });
    // The content may have changed hands since the snapshot was taken.
    if (!bytes || *bytes == nullptr) return std::unexpected(ClipboardSystemError::NotOffered);
    return *bytes;
  }

  void publish(std::vector<PendingFormat> formats, xcb_timestamp_t owned_since) {
    loop_.call([this, &formats, owned_since] {
      if (!server_.owns_content() || server_.owned_since() != owned_since) return false;
      std::vector<X11ServedTarget> served;
      own_formats_.clear();
      for (PendingFormat& entry : formats) {
        for (OfferedTarget& target : entry.targets) {
          const xcb_atom_t atom = connection_->atom(target.name);
          if (std::ranges::find(served, atom, &X11ServedTarget::target) != served.end()) continue;
          const xcb_atom_t type = target.type_name.empty() ? atom : connection_->atom(target.type_name);
          served.push_back(X11ServedTarget{atom, type, std::move(target.bytes)});
        }
        own_formats_.emplace_back(entry.format, std::move(entry.bytes));
      }
      server_.publish(std::move(served));
      return true;
    });
  }

  // Ownership needs a real server time: a zero-length append to our own property brings one back.
  void begin_ownership(std::shared_ptr<std::promise<OwnershipResult>> promise) {
    fail_pending_ownership();
    if (connection_lost_.load()) {
      promise->set_value(std::unexpected(ClipboardSystemError::Unavailable));
      return;
    }
    ownership_ = PendingOwnership{std::move(promise), X11Clock::now() + ownership_timeout};
    xcb_change_property(connection_->raw(), XCB_PROP_MODE_APPEND, connection_->window(), timestamp_property_,
                        XCB_ATOM_INTEGER, 32, 0, nullptr);
    xcb_flush(connection_->raw());
  }

  void take_ownership_at(xcb_timestamp_t time) {
    if (!ownership_ || ownership_->time != XCB_CURRENT_TIME) return;
    xcb_set_selection_owner(connection_->raw(), connection_->window(), clipboard_, time);
    std::unique_ptr<xcb_get_selection_owner_reply_t, FreeDeleter> reply(xcb_get_selection_owner_reply(
        connection_->raw(), xcb_get_selection_owner(connection_->raw(), clipboard_), nullptr));
    if (!reply || reply->owner != connection_->window()) {
      fail_pending_ownership();
      return;
    }
    ownership_->time = time;
    server_.begin_content(time);
    own_formats_.clear();
  }

  // `request_sequence`: our last request that the server had taken when the owner changed.
  void handle_owner_change(const xcb_xfixes_selection_notify_event_t& event, std::uint32_t request_sequence) {
    if (event.selection != clipboard_) return;
    // The owner's window was destroyed or its client closed: what it was asked will never come.
    if (event.subtype != XCB_XFIXES_SELECTION_EVENT_SET_SELECTION_OWNER) owner_gone(current_owner_);
    current_owner_ = event.owner;
    reader_.selection_owner_changed(clipboard_);
    // Only this thread writes the number.
    const std::uint32_t sequence = sequence_.load() + 1;
    if (latest_kept_) {
      std::lock_guard lock(kept_mutex_);
      latest_kept_->superseded_at = request_sequence;
    }
    latest_kept_.reset();
    bool watched = false;
    {
      std::lock_guard lock(listeners_mutex_);
      watched = !listeners_.empty();
    }
    // Asked before anyone learns the new number: the owner may lose the content to the next copy any moment,
    // and a reader that has the number must find the change kept.
    if (watched && event.owner != XCB_WINDOW_NONE && event.owner != connection_->window()) {
      keep_change(sequence, event.owner);
    }
    sequence_.store(sequence);
    if (ownership_ && ownership_->time != XCB_CURRENT_TIME && event.owner == connection_->window() &&
        event.selection_timestamp == ownership_->time) {
      ownership_->promise->set_value(Ownership{ownership_->time, sequence});
      ownership_.reset();
    }
    std::lock_guard lock(listeners_mutex_);
    for (auto& [id, listener] : listeners_) listener(sequence);
  }

  // ---- kept changes ---------------------------------------------------------------------------------------

  void keep_change(std::uint32_t sequence, xcb_window_t owner) {
    auto change = std::make_shared<KeptChange>();
    change->sequence = sequence;
    change->owner = owner;
    watch_owner(owner);
    {
      std::lock_guard lock(kept_mutex_);
      kept_.push_back(change);
      while (kept_.size() > max_kept_changes) drop_oldest_kept();
    }
    latest_kept_ = change;
    fetch_for_keeping(change, std::string(targets_target), max_targets_bytes);
    fetch_for_keeping(change, std::string(likely_text_target), max_kept_target_bytes);
  }

  void fetch_for_keeping(const std::shared_ptr<KeptChange>& change, const std::string& target,
                         std::uint64_t max_bytes) {
    {
      std::lock_guard lock(kept_mutex_);
      if (change->given_up || !change->asked.insert(target).second) return;
      // The next owner would answer it.
      if (change->superseded_at) {
        give_up(*change);
        return;
      }
      ++change->outstanding;
    }
    reader_.request(
        clipboard_, connection_->atom(target), max_bytes, options_.read_timeout,
        [this, change, target](X11ReadResult result) { kept_fetch_done(change, target, std::move(result)); },
        [this, change](std::uint32_t request_sequence) {
          std::lock_guard lock(kept_mutex_);
          if (change->superseded_at && static_cast<std::int32_t>(*change->superseded_at - request_sequence) < 0) {
            give_up(*change);
          }
        },
        change->owner);
  }

  // A program that loses the clipboard often exits before it answers what it was asked; its window's
  // destruction tells so at once, where waiting would cost the read timeout. XFixes reports only the current
  // owner's end, so each owner's window is watched for as long as it lives.
  void watch_owner(xcb_window_t owner) {
    const std::uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection_->raw(), owner, XCB_CW_EVENT_MASK, &events);
  }

  void owner_gone(xcb_window_t owner) {
    if (owner == XCB_WINDOW_NONE || owner == connection_->window()) return;
    reader_.fail_owner(owner);
  }

  void kept_fetch_done(const std::shared_ptr<KeptChange>& change, const std::string& target, X11ReadResult result) {
    if (target == targets_target) {
      keep_targets(change, std::move(result));
    } else {
      std::lock_guard lock(kept_mutex_);
      keep_form(*change, target, std::move(result));
    }
    std::lock_guard lock(kept_mutex_);
    --change->outstanding;
    if (!change->settled && change->outstanding == 0 && change->targets_known) {
      change->settled = true;
      kept_settled_.notify_all();
    }
  }

  // A refusal, an owner that stays silent or a form too large for any reader is what a later read would meet
  // too; a lost connection leaves the reading to the reader.
  static bool is_kept_failure(const X11ReadResult& result) {
    return !result && result.error() != X11ReadError::ConnectionLost;
  }

  void keep_targets(const std::shared_ptr<KeptChange>& change, X11ReadResult result) {
    if (std::lock_guard lock(kept_mutex_); change->given_up) return;
    if (!result) {
      std::lock_guard lock(kept_mutex_);
      if (!is_kept_failure(result)) {
        give_up(*change);
      } else if (!change->given_up) {
        change->targets_error = system_error_from(result.error());
        change->targets_known = true;
      }
      return;
    }
    // Names and formats need round trips and the registry: worked out before the lock is taken.
    std::vector<std::string> names = connection_->atom_names(target_atoms(*result));
    auto wanted = forms_to_keep(names);
    {
      std::lock_guard lock(kept_mutex_);
      if (!wanted) give_up(*change);
      if (change->given_up) return;
      change->target_names = std::move(names);
      change->targets_known = true;
    }
    for (const std::string& form : *wanted) fetch_for_keeping(change, form, max_kept_target_bytes);
  }

  // With `kept_mutex_` held.
  void keep_form(KeptChange& change, const std::string& target, X11ReadResult result) {
    if (change.given_up) return;
    if (!result && !is_kept_failure(result)) {
      give_up(change);
      return;
    }
    const std::uint64_t bytes = result ? result->bytes.size() : 0;
    change.fetched.emplace(target, std::move(result));
    change.bytes += bytes;
    if (change.listed) {
      kept_bytes_ += bytes;
      while (kept_bytes_ > max_kept_bytes && !kept_.empty()) drop_oldest_kept();
    }
  }

  // The targets to fetch so that a reader finds every format it reads; nothing when the change is not kept.
  std::optional<std::vector<std::string>> forms_to_keep(const std::vector<std::string>& names) {
    // A password manager's copy is never kept.
    if (std::ranges::find(names, password_manager_hint_target) != names.end()) return std::nullopt;
    const Snapshot offered = offered_snapshot(names);
    const auto png = register_format(png_format_name);
    auto offers = [&](ClipboardFormat format) {
      return std::ranges::find(offered.formats, format) != offered.formats.end();
    };
    std::vector<std::string> wanted;
    for (ClipboardFormat format : offered.formats) {
      if (format == CF_DIB || format == CF_DIBV5 || (png && format == *png)) return std::nullopt;
      if (format == CF_TEXT && offers(CF_UNICODETEXT)) continue;  // read only without Unicode text
      wanted.push_back(offered.candidates.at(format).front().target);
    }
    return wanted;
  }

  // With `kept_mutex_` held.
  void give_up(KeptChange& change) {
    if (change.given_up) return;
    change.given_up = true;
    change.fetched.clear();
    if (change.listed) kept_bytes_ -= change.bytes;
    change.bytes = 0;
    change.settled = true;
    kept_settled_.notify_all();
  }

  // With `kept_mutex_` held.
  void unlist(KeptChange& change) {
    if (!change.listed) return;
    change.listed = false;
    kept_bytes_ -= change.bytes;
  }

  // With `kept_mutex_` held.
  void drop_oldest_kept() {
    KeptChange& oldest = *kept_.front();
    give_up(oldest);
    unlist(oldest);
    kept_.pop_front();
  }

  // With `kept_mutex_` held.
  std::deque<std::shared_ptr<KeptChange>>::iterator find_kept(std::uint32_t sequence) {
    return std::ranges::find(kept_, sequence, [](const auto& change) { return change->sequence; });
  }

  void wait_until_kept_settled(std::uint32_t sequence) {
    std::unique_lock lock(kept_mutex_);
    auto found = find_kept(sequence);
    if (found == kept_.end()) return;
    std::shared_ptr<KeptChange> change = *found;
    // Each fetch has its own timeout; the wait is bounded all the same.
    kept_settled_.wait_for(lock, 3 * options_.read_timeout, [&] { return change->settled; });
  }

  // The change if it is kept and settled. Earlier changes are let go: the reader is past them for good.
  std::shared_ptr<const KeptChange> take_kept_change(std::uint32_t sequence) {
    std::lock_guard lock(kept_mutex_);
    auto found = find_kept(sequence);
    if (found == kept_.end()) return nullptr;
    std::shared_ptr<KeptChange> change = *found;
    for (auto it = kept_.begin(); it != std::next(found); ++it) unlist(**it);
    kept_.erase(kept_.begin(), std::next(found));
    if (!change->settled || change->given_up) return nullptr;
    return change;
  }

  std::expected<std::vector<std::byte>, ClipboardSystemError> read_kept_format(const KeptChange& kept,
                                                                               const std::vector<Candidate>& candidates,
                                                                               std::uint64_t max_bytes) {
    ClipboardSystemError last_error = ClipboardSystemError::NotOffered;
    for (const Candidate& candidate : candidates) {
      auto found = kept.fetched.find(candidate.target);
      if (found == kept.fetched.end()) {
        last_error = ClipboardSystemError::Refused;
        continue;
      }
      if (!found->second) {
        last_error = system_error_from(found->second.error());
        if (last_error == ClipboardSystemError::Refused) continue;
        return std::unexpected(last_error);
      }
      const std::string& bytes = found->second->bytes;
      if (bytes.size() > target_bytes_limit(candidate.conversion, max_bytes)) {
        return std::unexpected(ClipboardSystemError::TooLarge);
      }
      auto converted = windows_bytes_from_target(candidate.conversion, bytes, max_bytes);
      if (converted) return to_bytes(*converted);
      last_error = system_error_from(converted.error());
      if (last_error == ClipboardSystemError::TooLarge) return std::unexpected(last_error);
    }
    return std::unexpected(last_error);
  }

  void fail_pending_ownership() {
    if (!ownership_) return;
    ownership_->promise->set_value(std::unexpected(ClipboardSystemError::Unavailable));
    ownership_.reset();
  }

  // ---- hand-off at exit -----------------------------------------------------------------------------------

  void hand_off_to_clipboard_manager() {
    if (connection_lost_.load()) return;
    auto promise = std::make_shared<std::promise<bool>>();
    std::future<bool> answered = promise->get_future();
    auto started = loop_.call([this, promise] { return begin_handoff(promise); });
    if (!started || !*started) return;
    answered.wait_for(handoff_limit);
  }

  bool begin_handoff(std::shared_ptr<std::promise<bool>> promise) {
    const std::vector<xcb_atom_t> targets = server_.data_targets();
    if (!server_.owns_content() || targets.empty()) return false;
    std::unique_ptr<xcb_get_selection_owner_reply_t, FreeDeleter> manager(xcb_get_selection_owner_reply(
        connection_->raw(), xcb_get_selection_owner(connection_->raw(), clipboard_manager_), nullptr));
    if (!manager || manager->owner == XCB_WINDOW_NONE) return false;
    // The property names the targets worth keeping; the manager fetches them from us while we wait.
    xcb_change_property(connection_->raw(), XCB_PROP_MODE_REPLACE, connection_->window(), save_targets_property_,
                        XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(targets.size()), targets.data());
    xcb_convert_selection(connection_->raw(), connection_->window(), clipboard_manager_, save_targets_,
                          save_targets_property_, server_.owned_since());
    xcb_flush(connection_->raw());
    handoff_ = Handoff{std::move(promise), X11Clock::now()};
    return true;
  }

  X11Clock::time_point handoff_deadline() const {
    return std::max(handoff_->started, server_.last_activity()) + options_.handoff_idle_timeout;
  }

  void finish_handoff(bool saved) {
    handoff_->promise->set_value(saved);
    handoff_.reset();
  }

  X11ClipboardOptions options_;
  std::unique_ptr<X11Connection> connection_;
  xcb_atom_t clipboard_, clipboard_manager_, save_targets_, targets_, timestamp_property_, save_targets_property_;
  X11SelectionReader reader_;
  X11SelectionServer server_;

  // Clipboard thread only.
  xcb_window_t current_owner_ = XCB_WINDOW_NONE;
  std::vector<std::pair<ClipboardFormat, std::shared_ptr<const std::string>>> own_formats_;
  std::optional<PendingOwnership> ownership_;
  std::optional<Handoff> handoff_;

  // The newest kept change, until the next owner change: clipboard thread only.
  std::shared_ptr<KeptChange> latest_kept_;
  std::mutex kept_mutex_;
  std::condition_variable kept_settled_;
  std::deque<std::shared_ptr<KeptChange>> kept_;  // oldest first
  std::uint64_t kept_bytes_ = 0;

  std::atomic<std::uint32_t> sequence_{1};
  std::atomic<bool> connection_lost_{false};

  std::mutex state_mutex_;
  std::optional<std::thread::id> opener_;
  bool writing_ = false;
  xcb_timestamp_t written_since_ = XCB_CURRENT_TIME;
  std::vector<PendingFormat> pending_;
  std::optional<Snapshot> snapshot_;
  Snapshot write_view_;

  std::mutex registry_mutex_;
  std::unordered_map<std::string, ClipboardFormat> format_numbers_;
  std::vector<std::string> format_names_;

  std::mutex listeners_mutex_;
  std::map<ClipboardUpdateListenerId, std::function<void(std::uint32_t)>> listeners_;
  ClipboardUpdateListenerId last_listener_id_ = 0;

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
  if (!impl->start()) return std::unexpected(X11ClipboardStartError::ThreadStart);
  return std::unique_ptr<X11ClipboardSystem>(new X11ClipboardSystem(std::move(impl)));
}

X11ClipboardSystem::X11ClipboardSystem(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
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

}  // namespace rararodar
