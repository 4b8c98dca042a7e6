#pragma once

// A bounded queue between threads whose two ends know when the other end is gone: the sender ends when the
// receiver was dropped, and the receiver ends once every sender was dropped and nothing is left.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>

namespace rararodar {

template <typename T>
class BoundedQueue {
 public:
  explicit BoundedQueue(size_t capacity) : capacity_(capacity) {}

  enum class PushResult { Pushed, Full, Closed };

  PushResult try_push(T value) {
    std::lock_guard lock(mutex_);
    if (receiver_gone_) return PushResult::Closed;
    if (items_.size() >= capacity_) return PushResult::Full;
    items_.push_back(std::move(value));
    not_empty_.notify_one();
    return PushResult::Pushed;
  }

  // Waits while the queue is full; false when the receiver is gone.
  bool push(T value) {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [&] { return receiver_gone_ || items_.size() < capacity_; });
    if (receiver_gone_) return false;
    items_.push_back(std::move(value));
    not_empty_.notify_one();
    return true;
  }

  std::optional<T> try_pop() {
    std::lock_guard lock(mutex_);
    return take_front();
  }

  // Waits for an item; nothing once every sender is gone and the queue is empty.
  std::optional<T> pop() {
    std::unique_lock lock(mutex_);
    not_empty_.wait(lock, [&] { return senders_gone_ || !items_.empty(); });
    return take_front();
  }

  void close_senders() {
    std::lock_guard lock(mutex_);
    senders_gone_ = true;
    not_empty_.notify_all();
  }
  void close_receiver() {
    std::lock_guard lock(mutex_);
    receiver_gone_ = true;
    items_.clear();
    not_full_.notify_all();
  }

 private:
  std::optional<T> take_front() {
    if (items_.empty()) return std::nullopt;
    T value = std::move(items_.front());
    items_.pop_front();
    not_full_.notify_one();
    return value;
  }

  size_t capacity_;
  std::mutex mutex_;
  std::condition_variable not_empty_;
  std::condition_variable not_full_;
  std::deque<T> items_;
  bool senders_gone_ = false;
  bool receiver_gone_ = false;
};

}  // namespace rararodar
