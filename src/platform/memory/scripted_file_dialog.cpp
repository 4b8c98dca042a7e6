/*
 * Plays a file dialog by blocking the showing thread on a condition variable until an answer is
 * pending. show_file_dialog() hands out a close handle, marks the dialog open and waits;
 * answer_open_dialog() or the handle's close(), called from another thread, stores the answer and
 * wakes it. The first answer wins, and one lock guards the state they share.
 */
#include "platform/memory/scripted_file_dialog.h"

namespace rararodar {

// Holds a plain reference to the presenter, so close() must not be called once the presenter is
// gone.
class ScriptedFileDialogPresenter::CloseHandle final : public FileDialogCloseHandle {
 public:
  explicit CloseHandle(ScriptedFileDialogPresenter& owner) : owner_(owner) {}
  bool close() override {
    std::lock_guard guard(owner_.lock_);
    ++owner_.close_calls_;
    if (owner_.close_fails_) return false;
    // Only an open dialog that has no answer yet takes the cancellation; otherwise the call is
    // still counted and returns true.
    if (owner_.open_ && !owner_.pending_answer_) {
      owner_.pending_answer_ = std::unexpected(DialogError::Cancelled);
      owner_.changed_.notify_all();
    }
    return true;
  }

 private:
  ScriptedFileDialogPresenter& owner_;
};

void ScriptedFileDialogPresenter::set_script(Script script, std::expected<std::string, DialogError> answer) {
  std::lock_guard guard(lock_);
  script_ = script;
  scripted_answer_ = std::move(answer);
}

void ScriptedFileDialogPresenter::set_close_fails(bool fails) {
  std::lock_guard guard(lock_);
  close_fails_ = fails;
}

void ScriptedFileDialogPresenter::answer_open_dialog(std::expected<std::string, DialogError> answer) {
  std::lock_guard guard(lock_);
  if (open_ && !pending_answer_) pending_answer_ = std::move(answer);
  changed_.notify_all();
}

bool ScriptedFileDialogPresenter::wait_until_open(std::chrono::milliseconds timeout) {
  std::unique_lock guard(lock_);
  return changed_.wait_for(guard, timeout, [this] { return open_; });
}

int ScriptedFileDialogPresenter::shown_count() {
  std::lock_guard guard(lock_);
  return shown_;
}

int ScriptedFileDialogPresenter::close_calls() {
  std::lock_guard guard(lock_);
  return close_calls_;
}

std::optional<std::string> ScriptedFileDialogPresenter::last_suggested_name() {
  std::lock_guard guard(lock_);
  return last_suggested_name_;
}

std::optional<FileDialogMode> ScriptedFileDialogPresenter::last_mode() {
  std::lock_guard guard(lock_);
  return last_mode_;
}

std::expected<std::string, DialogError> ScriptedFileDialogPresenter::show_file_dialog(
    FileDialogMode mode, const std::optional<std::string>& suggested_name,
    const SendFileDialogCloseHandle& send_close_handle) {
  Script script;
  {
    // The script is copied so that the lock is free while send_close_handle runs: a callback that
    // used the handle at once would otherwise block on this same lock.
    std::lock_guard guard(lock_);
    script = script_;
    last_mode_ = mode;
    last_suggested_name_ = suggested_name;
  }
  if (script == Script::SendNoHandle) return std::unexpected(DialogError::Failure);
  if (!send_close_handle(std::make_shared<CloseHandle>(*this))) return std::unexpected(DialogError::Failure);

  std::unique_lock guard(lock_);
  ++shown_;
  open_ = true;
  pending_answer_.reset();
  if (script == Script::AnswerAtOnce) pending_answer_ = scripted_answer_;
  // Wakes wait_until_open(). With AnswerAtOnce the wait below finds its answer already there and
  // returns without blocking.
  changed_.notify_all();
  changed_.wait(guard, [this] { return pending_answer_.has_value(); });
  open_ = false;
  auto answer = std::move(*pending_answer_);
  pending_answer_.reset();
  return answer;
}

}  // namespace rararodar
