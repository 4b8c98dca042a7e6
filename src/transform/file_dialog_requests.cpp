#include "transform/file_dialog_requests.h"

#include <thread>

#include "common/clock.h"

namespace rararodar {
namespace {

constexpr std::chrono::milliseconds kAnswerPoll{5};

// A value handed from the dialog thread to the waiting request. Closed without a value when the dialog
// thread ends before sending one.
template <typename T>
class OneSlotChannel {
 public:
  void send(T value) {
    std::lock_guard guard(lock_);
    if (!value_ && !closed_) value_ = std::move(value);
    changed_.notify_all();
  }
  void close() {
    std::lock_guard guard(lock_);
    closed_ = true;
    changed_.notify_all();
  }
  // The value; nothing when the channel closed empty.
  std::optional<T> receive() {
    std::unique_lock guard(lock_);
    changed_.wait(guard, [this] { return value_.has_value() || closed_; });
    return take();
  }
  enum class Wait { Value, Closed, Timeout };
  Wait receive_for(std::chrono::milliseconds timeout, std::optional<T>& out) {
    std::unique_lock guard(lock_);
    if (!changed_.wait_for(guard, timeout, [this] { return value_.has_value() || closed_; })) return Wait::Timeout;
    out = take();
    return out ? Wait::Value : Wait::Closed;
  }

 private:
  std::optional<T> take() {
    std::optional<T> taken = std::move(value_);
    value_.reset();
    return taken;
  }
  std::mutex lock_;
  std::condition_variable changed_;
  std::optional<T> value_;
  bool closed_ = false;
};

using CloseHandleChannel = OneSlotChannel<std::shared_ptr<FileDialogCloseHandle>>;
using AnswerChannel = OneSlotChannel<std::expected<std::string, DialogError>>;

[[nodiscard]] std::expected<std::string, DialogError> checked_path(std::expected<std::string, DialogError> answer) {
  if (answer && (answer->empty() || answer->find('\0') != std::string::npos)) {
    return std::unexpected(DialogError::InvalidPath);
  }
  return answer;
}

}  // namespace

ShellLaunchResult ShellDialogPort::open_url_checked(std::string_view url, const std::atomic<uint8_t>& cancel_flag) {
  return rararodar::open_url_checked(url, cancel_flag, *opener_);
}

std::expected<std::string, DialogError> ShellDialogPort::ask_save_file(const std::vector<std::string>& arguments,
                                                                       uint64_t deadline_ms,
                                                                       const std::atomic<uint8_t>& cancel_flag) {
  if (arguments.size() > 4 || is_cancel_flag_set(cancel_flag)) return std::unexpected(DialogError::Cancelled);
  std::optional<std::string> suggested_name;
  if (!arguments.empty()) suggested_name = arguments.front();
  return request_file_dialog(FileDialogMode::SaveFile, suggested_name, deadline_ms, cancel_flag);
}

std::expected<std::string, DialogError> ShellDialogPort::ask_folder(const std::vector<std::string>& arguments,
                                                                    uint64_t deadline_ms,
                                                                    const std::atomic<uint8_t>& cancel_flag) {
  if (arguments.size() > 2 || is_cancel_flag_set(cancel_flag)) return std::unexpected(DialogError::Cancelled);
  return request_file_dialog(FileDialogMode::PickFolder, std::nullopt, deadline_ms, cancel_flag);
}

void ShellDialogPort::ActiveRequests::started() {
  std::lock_guard guard(lock);
  ++count;
}

void ShellDialogPort::ActiveRequests::finished() {
  std::lock_guard guard(lock);
  --count;
  fell.notify_all();
}

size_t ShellDialogPort::active_requests() {
  std::lock_guard guard(active_->lock);
  return active_->count;
}

bool ShellDialogPort::stop_and_wait(std::chrono::milliseconds timeout) {
  set_stopping();
  std::unique_lock guard(active_->lock);
  return active_->fell.wait_for(guard, timeout, [this] { return active_->count == 0; });
}

std::expected<std::string, DialogError> ShellDialogPort::request_file_dialog(
    FileDialogMode mode, const std::optional<std::string>& suggested_name, uint64_t deadline_ms,
    const std::atomic<uint8_t>& cancel_flag) {
  if (stopping()) return std::unexpected(DialogError::Stopping);
  if (is_cancel_flag_set(cancel_flag)) return std::unexpected(DialogError::Cancelled);

  active_->started();
  auto handles = std::make_shared<CloseHandleChannel>();
  auto answers = std::make_shared<AnswerChannel>();
  std::thread dialog_thread([active = active_, presenter = presenter_, mode, suggested_name, handles, answers] {
    try {
      auto answer = presenter->show_file_dialog(mode, suggested_name, [handles](auto handle) {
        handles->send(std::move(handle));
        return true;
      });
      answers->send(std::move(answer));
    } catch (...) {
      // The dialog failed hard: both channels close empty and the request reports Failure.
    }
    handles->close();
    answers->close();
    active->finished();
  });

  const std::optional<std::shared_ptr<FileDialogCloseHandle>> handle = handles->receive();
  if (!handle || !*handle) {
    dialog_thread.join();
    return std::unexpected(DialogError::Failure);
  }

  DialogError early_end;
  for (;;) {
    std::optional<std::expected<std::string, DialogError>> answer;
    const auto waited = answers->receive_for(kAnswerPoll, answer);
    if (waited == AnswerChannel::Wait::Value) {
      (*handle)->close();  // already closed by itself; this only releases it
      dialog_thread.join();
      return checked_path(std::move(*answer));
    }
    if (waited == AnswerChannel::Wait::Closed) {
      dialog_thread.join();
      return std::unexpected(DialogError::Failure);
    }
    if (stopping()) {
      early_end = DialogError::Stopping;
    } else if (is_cancel_flag_set(cancel_flag)) {
      early_end = DialogError::Cancelled;
    } else if (tick_count_now_ms() >= deadline_ms) {
      early_end = DialogError::TimedOut;
    } else {
      continue;
    }
    break;
  }

  if (!(*handle)->close()) {
    // The dialog cannot be reached, so its thread may never end: it is left to finish on its own, and it
    // still lowers the count of active requests when it does.
    dialog_thread.detach();
    return std::unexpected(DialogError::Failure);
  }
  answers->receive();  // a path chosen meanwhile is dropped
  dialog_thread.join();
  return std::unexpected(early_end);
}

}  // namespace rararodar
