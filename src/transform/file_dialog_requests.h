#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop_opener.h"
#include "platform/file_dialog.h"
#include "transform/shell_launches.h"

namespace rararodar {

// The UI process's port for shell launches and file dialogs, shared by the transformation worker and the
// macro host. Shutdown sets the stop flag, which ends open dialogs, and waits until none is left.
class ShellDialogPort {
 public:
  ShellDialogPort(std::shared_ptr<FileDialogPresenter> presenter, std::shared_ptr<DesktopOpener> opener)
      : presenter_(std::move(presenter)), opener_(std::move(opener)) {}

  ShellLaunchResult open_url_checked(std::string_view url, const std::atomic<uint8_t>& cancel_flag);

  // Arguments: at most 4 texts, the first the suggested file name. `deadline_ms` is on the tick clock.
  [[nodiscard]] std::expected<std::string, DialogError> ask_save_file(const std::vector<std::string>& arguments,
                                                        uint64_t deadline_ms, const std::atomic<uint8_t>& cancel_flag);
  // Arguments: at most 2 texts, unused.
  [[nodiscard]] std::expected<std::string, DialogError> ask_folder(const std::vector<std::string>& arguments, uint64_t deadline_ms,
                                                     const std::atomic<uint8_t>& cancel_flag);

  [[nodiscard]] std::expected<std::string, DialogError> request_file_dialog(FileDialogMode mode,
                                                              const std::optional<std::string>& suggested_name,
                                                              uint64_t deadline_ms,
                                                              const std::atomic<uint8_t>& cancel_flag);

  void set_stopping() { stopping_.store(true); }
  bool stopping() const { return stopping_.load(); }
  // Sets the stop flag and waits up to `timeout` until no request is active; true when none is.
  bool stop_and_wait(std::chrono::milliseconds timeout);
  size_t active_requests();

 private:
  // Shared with the dialog threads, which may outlive a request whose dialog could not be closed.
  struct ActiveRequests {
    std::mutex lock;
    std::condition_variable fell;
    size_t count = 0;
    void started();
    void finished();
  };

  std::shared_ptr<FileDialogPresenter> presenter_;
  std::shared_ptr<DesktopOpener> opener_;
  std::atomic<bool> stopping_{false};
  std::shared_ptr<ActiveRequests> active_ = std::make_shared<ActiveRequests>();
};

}  // namespace rararodar
