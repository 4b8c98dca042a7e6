/*
 * Each pass of run executes the posted tasks, hands out queued events, serves a due deadline and
 * flushes; it sleeps in poll only after a pass that found nothing to do. Other threads queue tasks
 * under mutex_ and write to an eventfd, which ends the sleep. connection_lost_ needs no lock
 * because only the loop thread touches it; once it is set, tasks and deadlines are still served
 * until stop.
 */
#include "platform/x11/x11_event_loop.h"

#include "common/thread_name.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace rararodar {

X11EventLoop::X11EventLoop(X11Connection& connection, X11EventHandler& handler)
    : connection_(connection), handler_(handler) {}

X11EventLoop::~X11EventLoop() {
  stop();
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

bool X11EventLoop::start(std::string thread_name) {
  if (thread_.joinable()) return false;
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) return false;
  {
    // Set before the thread exists, so run cannot see an old stop request and a post right after
    // start is accepted.
    std::lock_guard lock(mutex_);
    accepting_ = true;
    stopping_ = false;
  }
  try {
    thread_ = std::thread([this, name = std::move(thread_name)] {
      set_current_thread_name(name);
      run();
    });
  } catch (const std::system_error&) {
    std::lock_guard lock(mutex_);
    accepting_ = false;
    return false;
  }
  return true;
}

// Both flags change under one lock, so no task can slip in behind the stop request. The join comes
// after the lock is released, because the loop needs mutex_ to see the flags.
void X11EventLoop::stop() {
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return;
    accepting_ = false;
    stopping_ = true;
  }
  wake();
  thread_.join();
}

bool X11EventLoop::post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    if (!accepting_) return false;
    tasks_.push_back(std::move(task));
  }
  wake();
  return true;
}

bool X11EventLoop::catch_up() {
  // The server answers a request after every event it sent before it: once the answer is read, those
  // events wait in the connection's queue.
  return call([this] {
    if (connection_lost_) return false;
    xcb_connection_t* connection = connection_.raw();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    (void)drain_events();
    return true;
  }).value_or(false);
}

void X11EventLoop::wake() {
  // The eventfd adds up writes until it is read, so a wake sent before poll begins is not lost,
  // and several wakes merge into one.
  const std::uint64_t one = 1;
  [[maybe_unused]] ssize_t written = ::write(wake_fd_, &one, sizeof one);
}

void X11EventLoop::run() {
  for (;;) {
    bool worked = run_posted_tasks();
    // The call stands left of the || so that events are drained even when tasks already ran.
    worked = drain_events() || worked;
    if (const auto deadline = handler_.next_deadline(); deadline && *deadline <= X11Clock::now()) {
      handler_.handle_deadlines(X11Clock::now());
      worked = true;
    }
    // Tasks and handlers may leave requests in xcb's buffer; they must go out before the thread
    // sleeps.
    if (!connection_lost_) xcb_flush(connection_.raw());
    {
      std::lock_guard lock(mutex_);
      if (stopping_ && tasks_.empty()) break;
    }
    // Replies read by the handler may have queued events without making the socket readable.
    if (!worked) wait_for_work();
  }
}

bool X11EventLoop::run_posted_tasks() {
  std::deque<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    // The tasks run without the mutex, so a task may itself call post; what it adds waits for the
    // next pass.
    batch.swap(tasks_);
  }
  for (auto& task : batch) task();
  return !batch.empty();
}

bool X11EventLoop::drain_events() {
  if (connection_lost_) return false;
  bool any = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(connection_.raw())) {
    any = true;
    handler_.handle_event(*event);
    std::free(event);
  }
  // Checked once the queue is empty, so events received before the loss are still handled. The
  // flag makes the handler hear of the loss only once.
  if (connection_.broken()) {
    connection_lost_ = true;
    handler_.handle_connection_lost();
    return true;
  }
  return any;
}

void X11EventLoop::wait_for_work() {
  pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {connection_.file_descriptor(), POLLIN, 0}};
  // A dead socket would keep poll returning at once, so after a loss only the eventfd is watched.
  const nfds_t count = connection_lost_ ? 1 : 2;
  int timeout_ms = -1;
  if (const auto deadline = handler_.next_deadline()) {
    // Rounding up turns 0.4 ms into 1, where 0 would make the loop spin until the deadline. A past
    // deadline gives 0, and one 90 s away is cut to 60 s, after which the loop simply looks again.
    const auto remaining = std::chrono::ceil<std::chrono::milliseconds>(*deadline - X11Clock::now()).count();
    timeout_ms = static_cast<int>(std::clamp<long long>(remaining, 0, 60'000));
  }
  const int ready = ::poll(fds, count, timeout_ms);
  if (ready > 0 && (fds[0].revents & POLLIN) != 0) {
    std::uint64_t value = 0;
    // Reading sets the counter back to zero; otherwise every later poll would return immediately.
    [[maybe_unused]] ssize_t read_bytes = ::read(wake_fd_, &value, sizeof value);
  }
}

}  // namespace rararodar
