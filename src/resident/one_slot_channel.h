#pragma once

// A channel for exactly one answer between two threads. Either end may go away first: a send to a gone
// receiver fails, and a receiver whose sender went away without answering stops waiting.

#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace rararodar {

enum class OneSlotWaitError : uint8_t { TimedOut, SenderGone };

namespace detail {
template <typename T>
struct OneSlotState {
  std::mutex mutex;
  std::condition_variable changed;
  std::optional<T> value;
  bool sent = false;
  bool sender_gone = false;
  bool receiver_gone = false;
};
}  // namespace detail

template <typename T>
class OneSlotSender {
 public:
  explicit OneSlotSender(std::shared_ptr<detail::OneSlotState<T>> state) : state_(std::move(state)) {}
  OneSlotSender(OneSlotSender&&) noexcept = default;
  OneSlotSender& operator=(OneSlotSender&& other) noexcept {
    if (this != &other) {
      drop();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  OneSlotSender(const OneSlotSender&) = delete;
  OneSlotSender& operator=(const OneSlotSender&) = delete;
  ~OneSlotSender() { drop(); }

  // False when the receiver is gone or an answer was sent already.
  bool send(T value) {
    if (!state_) return false;
    std::lock_guard lock(state_->mutex);
    if (state_->receiver_gone || state_->sent) return false;
    state_->value = std::move(value);
    state_->sent = true;
    state_->changed.notify_all();
    return true;
  }

 private:
  void drop() {
    if (!state_) return;
    // Held until the lock is let go: with the receiver gone this is the last owner of the mutex.
    const auto state = std::move(state_);
    std::lock_guard lock(state->mutex);
    state->sender_gone = true;
    state->changed.notify_all();
  }
  std::shared_ptr<detail::OneSlotState<T>> state_;
};

template <typename T>
class OneSlotReceiver {
 public:
  explicit OneSlotReceiver(std::shared_ptr<detail::OneSlotState<T>> state) : state_(std::move(state)) {}
  OneSlotReceiver(OneSlotReceiver&&) noexcept = default;
  OneSlotReceiver& operator=(OneSlotReceiver&&) noexcept = default;
  OneSlotReceiver(const OneSlotReceiver&) = delete;
  OneSlotReceiver& operator=(const OneSlotReceiver&) = delete;
  ~OneSlotReceiver() {
    if (!state_) return;
    std::lock_guard lock(state_->mutex);
    state_->receiver_gone = true;
  }

  [[nodiscard]] std::expected<T, OneSlotWaitError> wait_for(std::chrono::milliseconds timeout) {
    std::unique_lock lock(state_->mutex);
    if (!state_->changed.wait_for(lock, timeout, [&] { return state_->sent || state_->sender_gone; })) {
      return std::unexpected(OneSlotWaitError::TimedOut);
    }
    return take();
  }

  [[nodiscard]] std::expected<T, OneSlotWaitError> wait() {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait(lock, [&] { return state_->sent || state_->sender_gone; });
    return take();
  }

 private:
  [[nodiscard]] std::expected<T, OneSlotWaitError> take() {
    if (!state_->value) return std::unexpected(OneSlotWaitError::SenderGone);
    T value = std::move(*state_->value);
    state_->value.reset();
    return value;
  }
  std::shared_ptr<detail::OneSlotState<T>> state_;
};

template <typename T>
std::pair<OneSlotSender<T>, OneSlotReceiver<T>> make_one_slot_channel() {
  auto state = std::make_shared<detail::OneSlotState<T>>();
  return {OneSlotSender<T>(state), OneSlotReceiver<T>(state)};
}

}  // namespace rararodar
