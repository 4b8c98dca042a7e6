#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>

namespace rararodar {

// One message from a detached worker thread to a caller that waits in short slices and may stop waiting.
// The worker's sender marks the channel closed when it goes, sent or not, so that a worker that dies
// without an answer is seen at once; a message sent after the caller left is dropped with the channel.
template <typename T>
class WorkerChannel {
  struct State {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<T> message;
    bool sender_gone = false;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<State> state) : state_(std::move(state)) {}
    Sender(Sender&&) noexcept = default;
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { close(); }

    void send(T message) {
      {
        std::lock_guard lock(state_->mutex);
        state_->message = std::move(message);
      }
      close();
    }

   private:
    void close() {
      if (!state_) return;
      {
        std::lock_guard lock(state_->mutex);
        state_->sender_gone = true;
      }
      state_->changed.notify_all();
      state_.reset();
    }
    std::shared_ptr<State> state_;
  };

  enum class Wait { Message, Pending, Closed };

  WorkerChannel() : state_(std::make_shared<State>()) {}
  Sender sender() const { return Sender(state_); }

  // Waits at most `slice` for the message; Closed when the sender went without one.
  Wait wait(std::chrono::milliseconds slice) {
    std::unique_lock lock(state_->mutex);
    state_->changed.wait_for(lock, slice, [&] { return state_->message || state_->sender_gone; });
    if (state_->message) return Wait::Message;
    return state_->sender_gone ? Wait::Closed : Wait::Pending;
  }
  // Valid after `wait` returned Message.
  T take() {
    std::lock_guard lock(state_->mutex);
    return std::move(*state_->message);
  }

 private:
  std::shared_ptr<State> state_;
};

}  // namespace rararodar
