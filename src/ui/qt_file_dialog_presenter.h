#pragma once

#include "platform/file_dialog.h"

#include <memory>
#include <string>

namespace rararodar {

// Shows a Qt file dialog on the UI thread for a request made on another thread, and blocks that thread
// until the user answers or the close handle ends the dialog. Needs a QApplication; a request made on the
// UI thread itself fails, as it could never be answered.
//
// A dialog opens in the folder last chosen through this presenter; before any, a save opens in the user's
// Pictures folder (XDG_PICTURES_DIR) for an image and in the home folder otherwise, never in the folder the
// program happened to be started from.
class QtFileDialogPresenter final : public FileDialogPresenter {
 public:
  [[nodiscard]] std::expected<std::string, DialogError> show_file_dialog(FileDialogMode mode,
                                                           const std::optional<std::string>& suggested_name,
                                                           const SendFileDialogCloseHandle& send_close_handle) override;

 private:
  // Read and written on the UI thread only; shared with the dialogs, which may outlive a request.
  std::shared_ptr<std::string> last_folder_ = std::make_shared<std::string>();
};

}  // namespace rararodar
