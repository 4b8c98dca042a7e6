#pragma once

// The thread that owns an X11 connection: it waits on the connection and on posted tasks, hands every event to
// its handler and wakes the handler at its deadlines. All X11 state lives on this thread; other threads reach
// it only by posting tasks.

#include "platform/posted_call.h"
#include "platform/x11/x11_connection.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>

namespace rararodar {

using X11Clock = std::chrono::steady_clock;

class X11EventHandler {
 public:
  virtual ~X11EventHandler() = default;
  virtual void handle_event(const xcb_generic_event_t& event) = 0;
  virtual std::optional<X11Clock::time_point> next_deadline() = 0;
  virtual void handle_deadlines(X11Clock::time_point now) = 0;
  virtual void handle_connection_lost() = 0;
};

class X11EventLoop {
 public:
  X11EventLoop(X11Connection& connection, X11EventHandler& handler);
  ~X11EventLoop();
  X11EventLoop(const X11EventLoop&) = delete;
  X11EventLoop& operator=(const X11EventLoop&) = delete;

  bool start(std::string thread_name);
  // Runs the tasks already posted, then ends and joins the thread.
  void stop();

  // Queues `task` for the loop thread; false when the loop does not run.
  bool post(std::function<void()> task);
  // Returns once the loop thread has handled every event the server sent before the call; false when the
  // loop does not run or the connection is gone. Never call it from the loop thread itself.
  bool catch_up();

  // Runs `task` on the loop thread and returns its result; nothing when the loop does not run. Never call it
  // from the loop thread itself.
  template <typename Task>
  auto call(Task&& task) -> std::optional<std::invoke_result_t<Task>> {
    return call_through_post([this](std::function<void()> posted) { return post(std::move(posted)); },
                             std::forward<Task>(task));
  }

 private:
  void run();
  bool run_posted_tasks();
  bool drain_events();
  void wait_for_work();
  void wake();

  X11Connection& connection_;
  X11EventHandler& handler_;
  int wake_fd_ = -1;
  std::mutex mutex_;
  std::deque<std::function<void()>> tasks_;
  bool accepting_ = false;
  bool stopping_ = false;
  bool connection_lost_ = false;
  std::thread thread_;
};

}  // namespace rararodar
