#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "platform/file_dialog.h"

namespace rararodar {

// An in-memory file dialog for tests: it "shows" by blocking until a scripted or test-given answer, or until
// its close handle is used.
class ScriptedFileDialogPresenter final : public FileDialogPresenter {
 public:
  enum class Script {
    AnswerAtOnce,  // the user answers `answer` right away
    WaitForUser,   // stays open until `answer_open_dialog` or the close handle
    SendNoHandle,  // fails before it can hand out a close handle
  };

  void set_script(Script script, std::expected<std::string, DialogError> answer = std::string("/chosen/path"));
  void set_close_fails(bool fails);
  // The user's choice in the dialog that is open now.
  void answer_open_dialog(std::expected<std::string, DialogError> answer);
  bool wait_until_open(std::chrono::milliseconds timeout);

  int shown_count();
  int close_calls();
  std::optional<std::string> last_suggested_name();
  std::optional<FileDialogMode> last_mode();

  [[nodiscard]] std::expected<std::string, DialogError> show_file_dialog(
      FileDialogMode mode, const std::optional<std::string>& suggested_name,
      const SendFileDialogCloseHandle& send_close_handle) override;

 private:
  class CloseHandle;

  std::mutex lock_;
  std::condition_variable changed_;
  Script script_ = Script::AnswerAtOnce;
  std::expected<std::string, DialogError> scripted_answer_ = std::string("/chosen/path");
  bool close_fails_ = false;
  bool open_ = false;
  std::optional<std::expected<std::string, DialogError>> pending_answer_;
  int shown_ = 0;
  int close_calls_ = 0;
  std::optional<std::string> last_suggested_name_;
  std::optional<FileDialogMode> last_mode_;
};

}  // namespace rararodar
