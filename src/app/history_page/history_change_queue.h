#pragma once

// The thread the history page's list changes (delete, pin, clear, undo) run on. Each rewrites history.json and
// its undo copy, which on a large history takes far longer than the window may stand still; the changes run
// one at a time in the order they were asked, so that an undo asked after a delete undoes that delete.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>

namespace rararodar {

class HistoryChangeQueue {
 public:
  using Change = std::move_only_function<void()>;

  HistoryChangeQueue() = default;
  HistoryChangeQueue(const HistoryChangeQueue&) = delete;
  HistoryChangeQueue& operator=(const HistoryChangeQueue&) = delete;
  // Runs every change already asked for, then ends the thread: a change the user asked for is not dropped.
  ~HistoryChangeQueue();

  // Runs `change` after the ones pushed before it. The thread starts with the first change.
  void push(Change change);
  // Returns once every change pushed before the call has run.
  void wait_until_idle();

 private:
  void run(std::stop_token stop);

  std::mutex mutex_;
  std::condition_variable_any wake_;
  std::condition_variable idle_;
  std::deque<Change> waiting_;  // under mutex_
  bool running_change_ = false;  // under mutex_
  std::jthread thread_;  // last: it starts once the rest is there
};

}  // namespace rararodar
