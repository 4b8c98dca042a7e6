#include "app/history_page/history_change_queue.h"

#include "common/thread_name.h"

#include <utility>

namespace rararodar {

HistoryChangeQueue::~HistoryChangeQueue() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  wake_.notify_all();
  thread_.join();
}

void HistoryChangeQueue::push(Change change) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(change));
    if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { run(std::move(stop)); });
  }
  wake_.notify_all();
}

void HistoryChangeQueue::wait_until_idle() {
  std::unique_lock lock(mutex_);
  idle_.wait(lock, [this] { return waiting_.empty() && !running_change_; });
}

void HistoryChangeQueue::run(std::stop_token stop) {
  set_current_thread_name("rararodar-history-changes");
  std::unique_lock lock(mutex_);
  while (true) {
    // A stop ends the thread only once nothing is left to run.
    wake_.wait(lock, stop, [this] { return !waiting_.empty(); });
    if (waiting_.empty()) break;
    Change change = std::move(waiting_.front());
    waiting_.pop_front();
    running_change_ = true;
    lock.unlock();
    change();
    // What the change held goes before it counts as done.
    change = nullptr;
    lock.lock();
    running_change_ = false;
    if (waiting_.empty()) idle_.notify_all();
  }
}

}  // namespace rararodar
