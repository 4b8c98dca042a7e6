#include "clipboard/clipboard_listener.h"

#include "common/thread_name.h"

#include <system_error>
#include <utility>

namespace rararodar {

const char* clipboard_listener_error_message(ClipboardListenerError error) {
  static constexpr const char* messages[] = {
      "Clipboard monitor could not start its worker.",
      "Clipboard monitor window class registration failed.",
      "Clipboard monitor message window could not be created.",
      "Clipboard update listener registration failed.",
      "Clipboard monitor message loop failed.",
  };
  return messages[static_cast<std::uint8_t>(error)];
}

// ---- the sequence channel -----------------------------------------------------------------------------------

struct ClipboardSequenceReceiver::Channel {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::uint32_t> values;
  bool sender_alive = true;
  bool receiver_alive = true;
  bool woken = false;
};

namespace {

class SequenceSender {
 public:
  explicit SequenceSender(std::shared_ptr<ClipboardSequenceReceiver::Channel> channel) : channel_(std::move(channel)) {}
  SequenceSender(const SequenceSender&) = delete;
  SequenceSender& operator=(const SequenceSender&) = delete;
  ~SequenceSender() {
    std::lock_guard lock(channel_->mutex);
    channel_->sender_alive = false;
    channel_->ready.notify_all();
  }

  // False when the receiver is gone; the number is then dropped.
  bool send(std::uint32_t value) {
    std::lock_guard lock(channel_->mutex);
    if (!channel_->receiver_alive) return false;
    channel_->values.push_back(value);
    channel_->ready.notify_one();
    return true;
  }

 private:
  std::shared_ptr<ClipboardSequenceReceiver::Channel> channel_;
};

}  // namespace

ClipboardSequenceReceiver::ClipboardSequenceReceiver(std::shared_ptr<Channel> channel) : channel_(std::move(channel)) {}

ClipboardSequenceReceiver::~ClipboardSequenceReceiver() {
  if (!channel_) return;
  std::lock_guard lock(channel_->mutex);
  channel_->receiver_alive = false;
  channel_->values.clear();
}

std::expected<std::uint32_t, ClipboardSequenceReceiver::Empty> ClipboardSequenceReceiver::receive_for(
    std::chrono::milliseconds timeout) {
  std::unique_lock lock(channel_->mutex);
  channel_->ready.wait_for(lock, timeout, [&] { return !channel_->values.empty() || !channel_->sender_alive; });
  if (!channel_->values.empty()) {
    const std::uint32_t value = channel_->values.front();
    channel_->values.pop_front();
    return value;
  }
  return std::unexpected(channel_->sender_alive ? Empty::TimedOut : Empty::Disconnected);
}

void ClipboardSequenceReceiver::Wake::wake() const {
  std::lock_guard lock(channel_->mutex);
  channel_->woken = true;
  channel_->ready.notify_all();
}

std::optional<std::uint32_t> ClipboardSequenceReceiver::receive_until_woken() {
  std::unique_lock lock(channel_->mutex);
  channel_->ready.wait(lock, [&] { return !channel_->values.empty() || channel_->woken; });
  if (channel_->woken) return std::nullopt;
  const std::uint32_t value = channel_->values.front();
  channel_->values.pop_front();
  return value;
}

// ---- the listener window: a message queue owned by the listener thread ------------------------------------------

namespace {

// Owned by the window from its creation, so no flag has to say who frees it.
struct ListenerWindowState {
  explicit ListenerWindowState(std::shared_ptr<ClipboardSequenceReceiver::Channel> channel)
      : sequence_sender(std::move(channel)) {}
  SequenceSender sequence_sender;
};

struct ListenerMessage {
  std::uint32_t message = 0;
  std::uint32_t wparam = 0;
};

}  // namespace

class ClipboardListenerWindow {
 public:
  explicit ClipboardListenerWindow(std::unique_ptr<ListenerWindowState> state) : state_(std::move(state)) {}

  // PostMessage: false once the window is destroyed.
  bool post(std::uint32_t message, std::uint32_t wparam) {
    std::lock_guard lock(mutex_);
    if (destroyed_) return false;
    queue_.push_back(ListenerMessage{message, wparam});
    arrived_.notify_one();
    return true;
  }

  // GetMessage: the next message, or nothing once the quit message was posted.
  std::optional<ListenerMessage> get_message() {
    std::unique_lock lock(mutex_);
    arrived_.wait(lock, [&] { return quit_ || !queue_.empty(); });
    if (queue_.empty()) return std::nullopt;
    ListenerMessage message = queue_.front();
    queue_.pop_front();
    return message;
  }

  // PostQuitMessage: the loop ends after the messages already queued.
  void post_quit() {
    std::lock_guard lock(mutex_);
    quit_ = true;
    arrived_.notify_one();
  }

  // Releases the window state, and with it the sequence sender. False when already destroyed.
  bool destroy() {
    std::unique_ptr<ListenerWindowState> released;
    {
      std::lock_guard lock(mutex_);
      if (destroyed_) return false;
      destroyed_ = true;
      released = std::move(state_);
    }
    return true;
  }

  // The window procedure: runs on the listener thread for each message.
  void dispatch(const ListenerMessage& message) {
    switch (message.message) {
      case CLIPBOARD_UPDATE_MESSAGE:
        // A capture thread that is gone makes the send fail; the number is dropped.
        if (state_) state_->sequence_sender.send(message.wparam);
        return;
      case CLIPBOARD_LISTENER_STOP_MESSAGE:
        post_quit();
        return;
      default:
        return;
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::deque<ListenerMessage> queue_;
  bool quit_ = false;
  bool destroyed_ = false;
  std::unique_ptr<ListenerWindowState> state_;
};

// ---- reports between the listener thread and its starter and stopper -------------------------------------------

struct ClipboardListenerReports {
  std::mutex mutex;
  std::condition_variable changed;
  bool starter_waiting = true;
  std::optional<std::expected<std::shared_ptr<ClipboardListenerWindow>, ClipboardListenerError>> start;
  std::optional<ClipboardListenerStopReport> stop;
  bool thread_ended = false;

  // False when the starter gave up waiting.
  bool send_start(std::expected<std::shared_ptr<ClipboardListenerWindow>, ClipboardListenerError> report) {
    std::lock_guard lock(mutex);
    if (!starter_waiting) return false;
    start = std::move(report);
    changed.notify_all();
    return true;
  }

  void send_stop(ClipboardListenerStopReport report) {
    std::lock_guard lock(mutex);
    stop = report;
    changed.notify_all();
  }

  void mark_thread_ended() {
    std::lock_guard lock(mutex);
    thread_ended = true;
    changed.notify_all();
  }
};

namespace {

void run_clipboard_listener_thread(ClipboardUpdateSource& source,
                                   std::shared_ptr<ClipboardSequenceReceiver::Channel> channel,
                                   std::shared_ptr<ClipboardListenerReports> reports) {
  set_current_thread_name(clipboard_listener_thread_name);
  auto window =
      std::make_shared<ClipboardListenerWindow>(std::make_unique<ListenerWindowState>(std::move(channel)));

  std::weak_ptr<ClipboardListenerWindow> target = window;
  const auto registration = source.add_update_listener([target](std::uint32_t sequence) {
    if (auto listener_window = target.lock()) listener_window->post(CLIPBOARD_UPDATE_MESSAGE, sequence);
  });
  if (!registration) {
    window->destroy();
    reports->send_start(std::unexpected(ClipboardListenerError::ListenerRegistration));
    reports->mark_thread_ended();
    return;
  }
  if (!reports->send_start(window)) {
    source.remove_update_listener(*registration);
    window->destroy();
    reports->mark_thread_ended();
    return;
  }

  while (auto message = window->get_message()) window->dispatch(*message);

  ClipboardListenerStopReport report;
  report.stop_message_posted = true;
  report.format_listener_removed = source.remove_update_listener(*registration);
  report.window_destroyed = window->destroy();
  report.message_loop_ended_cleanly = true;  // our queue has no failing GetMessage
  reports->send_stop(report);
  reports->mark_thread_ended();
}

}  // namespace

// ---- start, stop, release -----------------------------------------------------------------------------------

std::expected<ClipboardListener, ClipboardListenerError> start_clipboard_listener(ClipboardUpdateSource& source,
                                                                                  std::chrono::milliseconds start_wait) {
  auto channel = std::make_shared<ClipboardSequenceReceiver::Channel>();
  auto reports = std::make_shared<ClipboardListenerReports>();
  ClipboardSequenceReceiver receiver(channel);

  std::unique_ptr<std::thread> thread;
  try {
    thread = std::make_unique<std::thread>(run_clipboard_listener_thread, std::ref(source), std::move(channel), reports);
  } catch (const std::system_error&) {
    return std::unexpected(ClipboardListenerError::WorkerSpawn);
  }

  std::unique_lock lock(reports->mutex);
  reports->changed.wait_for(lock, start_wait, [&] { return reports->start.has_value() || reports->thread_ended; });
  if (!reports->start) {
    // Too late or never: the thread finds nobody waiting, cleans up and ends on its own.
    reports->starter_waiting = false;
    lock.unlock();
    thread->detach();
    return std::unexpected(ClipboardListenerError::WindowCreation);
  }
  auto started = std::move(*reports->start);
  lock.unlock();
  if (!started) {
    thread->join();
    return std::unexpected(started.error());
  }

  ClipboardListener listener;
  listener.source_ = &source;
  listener.reports_ = std::move(reports);
  listener.window_ = std::move(*started);
  listener.thread_ = std::move(thread);
  listener.sequence_receiver_.emplace(std::move(receiver));
  return listener;
}

ClipboardListenerStopReport stop_clipboard_listener(ClipboardListener& listener, std::chrono::milliseconds stop_wait) {
  ClipboardListenerStopReport result;
  if (!listener.thread_) {
    result.thread_joined = true;
    return result;
  }
  if (listener.source_) listener.source_->catch_up();
  result.stop_message_posted = listener.window_->post(CLIPBOARD_LISTENER_STOP_MESSAGE, 0);

  ClipboardListenerReports& reports = *listener.reports_;
  std::unique_lock lock(reports.mutex);
  reports.changed.wait_for(lock, stop_wait, [&] { return reports.stop.has_value() || reports.thread_ended; });
  if (!reports.stop) return result;
  const ClipboardListenerStopReport report = *reports.stop;
  lock.unlock();

  result.format_listener_removed = report.format_listener_removed;
  result.window_destroyed = report.window_destroyed;
  result.message_loop_ended_cleanly = report.message_loop_ended_cleanly;
  if (report.format_listener_removed && report.window_destroyed) {
    listener.thread_->join();
    listener.thread_.reset();
    result.thread_joined = true;
  }
  return result;
}

void drop_clipboard_listener(ClipboardListener& listener) {
  if (!listener.reports_) return;  // moved from
  if (listener.thread_) stop_clipboard_listener(listener);
  if (listener.thread_) {
    listener.thread_->detach();
    listener.thread_.reset();
  }
  listener.sequence_receiver_.reset();
  listener.window_.reset();
  listener.reports_.reset();
}

ClipboardListener::ClipboardListener(ClipboardListener&& other) noexcept
    : source_(std::exchange(other.source_, nullptr)),
      reports_(std::move(other.reports_)),
      window_(std::move(other.window_)),
      thread_(std::move(other.thread_)),
      sequence_receiver_(std::move(other.sequence_receiver_)) {
  other.sequence_receiver_.reset();
}

ClipboardListener::~ClipboardListener() { drop_clipboard_listener(*this); }

std::optional<ClipboardSequenceReceiver> ClipboardListener::take_sequence_receiver() {
  std::optional<ClipboardSequenceReceiver> taken = std::move(sequence_receiver_);
  sequence_receiver_.reset();
  return taken;
}

}  // namespace rararodar
