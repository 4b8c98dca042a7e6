#pragma once

#include "platform/file_dialog.h"

namespace rararodar {

// Shows a Qt file dialog on the UI thread for a request made on another thread, and blocks that thread
// until the user answers or the close handle ends the dialog. Needs a QApplication; a request made on the
// UI thread itself fails, as it could never be answered.
class QtFileDialogPresenter final : public FileDialogPresenter {
 public:
  std::expected<std::string, DialogError> show_file_dialog(FileDialogMode mode,
                                                           const std::optional<std::string>& suggested_name,
                                                           const SendFileDialogCloseHandle& send_close_handle) override;
};

}  // namespace rararodar
