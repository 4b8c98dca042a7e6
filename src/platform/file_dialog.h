#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace rararodar {

enum class FileDialogMode : uint8_t { SaveFile, PickFolder };

enum class DialogError : uint8_t {
  InvalidPath = 0,  // the chosen path is empty or contains NUL
  Cancelled = 1,    // too many arguments, cancelled, dismissed, or the dialog could not be shown
  TimedOut = 2,
  Stopping = 3,     // the port is shutting down
  Failure = 4,      // the dialog machinery failed, or its thread ended without an answer
};

// Ends an open dialog from another thread as if the user had cancelled it.
class FileDialogCloseHandle {
 public:
  virtual ~FileDialogCloseHandle() = default;
  // False when the dialog could not be reached.
  virtual bool close() = 0;
};

using SendFileDialogCloseHandle = std::function<bool(std::shared_ptr<FileDialogCloseHandle>)>;

// Shows a file dialog and blocks the calling thread until it ends. Before the dialog can be answered, the
// presenter hands out its close handle through `send_close_handle` (false from it: the request is gone,
// give up with Failure). Answers the chosen path, Cancelled when dismissed or closed, or Failure.
class FileDialogPresenter {
 public:
  virtual ~FileDialogPresenter() = default;
  [[nodiscard]] virtual std::expected<std::string, DialogError> show_file_dialog(
      FileDialogMode mode, const std::optional<std::string>& suggested_name,
      const SendFileDialogCloseHandle& send_close_handle) = 0;
};

}  // namespace rararodar
