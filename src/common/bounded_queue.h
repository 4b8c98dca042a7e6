#pragma once

// A bounded queue between threads whose two ends know when the other end is gone: the sender ends when the
// receiver was dropped, and the receiver ends once every sender was dropped and nothing is left.
// Besides the item count, a queue can bound the summed weight of its items (bytes, say); an item heavier than
// the whole bound still goes into an empty queue, so that no item waits forever.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace rararodar {

template <typename T>
class BoundedQueue {
 public:
  explicit BoundedQueue(size_t capacity, size_t max_weight = std::numeric_limits<size_t>::max())
      : capacity_(capacity), max_weight_(max_weight) {}

  enum class PushResult { Pushed, Full, Closed };

  PushResult try_push(T value, size_t weight = 0) {
    std::lock_guard lock(mutex_);
    if (receiver_gone_) return PushResult::Closed;
    if (!has_room(weight)) return PushResult::Full;
    append(std::move(value), weight);
    return PushResult::Pushed;
  }

  // Waits while the queue is full; false when the receiver is gone.
  bool push(T value, size_t weight = 0) {
    std::unique_lock lock(mutex_);
    not_full_.wait(lock, [&] { return receiver_gone_ || has_room(weight); });
    if (receiver_gone_) return false;
    append(std::move(value), weight);
    return true;
  }

  // Waits at most `timeout` for room. `value` is moved from only when the result is Pushed, so a caller can
  // try again with it.
  PushResult push_for(T& value, size_t weight, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    if (!not_full_.wait_for(lock, timeout, [&] { return receiver_gone_ || has_room(weight); })) {
      return PushResult::Full;
    }
    if (receiver_gone_) return PushResult::Closed;
    append(std::move(value), weight);
    return PushResult::Pushed;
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
    weight_ = 0;
    not_full_.notify_all();
  }

 private:
  bool has_room(size_t weight) const {
    if (items_.size() >= capacity_) return false;
    return items_.empty() || (weight_ <= max_weight_ && weight <= max_weight_ - weight_);
  }
  void append(T value, size_t weight) {
    items_.emplace_back(std::move(value), weight);
    weight_ += weight;
    not_empty_.notify_one();
  }
  std::optional<T> take_front() {
    if (items_.empty()) return std::nullopt;
    auto [value, weight] = std::move(items_.front());
    items_.pop_front();
    weight_ -= weight;
    not_full_.notify_all();
    return std::optional<T>(std::move(value));
  }

  size_t capacity_;
  size_t max_weight_;
  std::mutex mutex_;
  std::condition_variable not_empty_;
  std::condition_variable not_full_;
  std::deque<std::pair<T, size_t>> items_;
  size_t weight_ = 0;
  bool senders_gone_ = false;
  bool receiver_gone_ = false;
};

}  // namespace rararodar
