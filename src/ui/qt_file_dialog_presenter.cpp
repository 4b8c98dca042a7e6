/*
 * Turns a blocking call on a worker thread into a dialog on the UI thread. show_file_dialog
 * creates a shared request, gives the caller a close handle, queues open_dialog and sleeps until
 * the request holds an answer. The dialog's signals or the close handle supply that answer, and
 * the first one wins. The UI thread has to keep its event loop running, since both opening and
 * closing travel through it.
 */
#include "ui/qt_file_dialog_presenter.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <utility>

namespace rararodar {
namespace {

// Shared by the waiting thread, the UI thread's dialog and the close handle; any of them may outlive
// the others.
struct DialogRequest {
  std::mutex lock;
  std::condition_variable answered;
  // Empty until the outcome is known; the waiting thread tests this, not the notification, so an
  // answer given before it starts waiting is not lost.
  std::optional<std::expected<std::string, DialogError>> answer;
  bool close_requested = false;   // guarded by `lock`
  // Turns null by itself when the dialog is deleted, so a late close does not reach a dead object.
  QPointer<QFileDialog> dialog;   // UI thread only

  // Later results are dropped. This matters because a dialog that finished with a path is
  // destroyed afterwards, and the Failure sent on destruction must not replace the path.
  void finish(std::expected<std::string, DialogError> result) {
    std::lock_guard guard(lock);
    if (!answer) answer = std::move(result);
    answered.notify_all();
  }
};

// The work is queued even when the caller is already on the UI thread. True means it was queued,
// not that it has run.
bool run_on_ui_thread(std::function<void()> work) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr) return false;
  return QMetaObject::invokeMethod(application, std::move(work), Qt::QueuedConnection);
}

class QtDialogCloseHandle final : public FileDialogCloseHandle {
 public:
  explicit QtDialogCloseHandle(std::shared_ptr<DialogRequest> request) : request_(std::move(request)) {}
  // The flag is set before anything is queued, which covers a close that comes before the dialog
  // exists: open_dialog then sees it and shows nothing. The lambda holds the request and not this
  // handle, so the handle may be destroyed meanwhile.
  bool close() override {
    {
      std::lock_guard guard(request_->lock);
      request_->close_requested = true;
    }
    return run_on_ui_thread([request = request_] {
      if (request->dialog) {
        // Rejecting emits finished, whose handler gives the Cancelled answer.
        request->dialog->reject();
      } else {
        request->finish(std::unexpected(DialogError::Cancelled));
      }
    });
  }

 private:
  std::shared_ptr<DialogRequest> request_;
};

bool names_an_image(const std::optional<std::string>& file_name) {
  if (!file_name) return false;
  static const QStringList kImageSuffixes = {"png", "jpg", "jpeg", "gif", "bmp", "webp", "svg", "tif", "tiff", "ico"};
  // Only the part after the last dot counts, in lower case: "Photo.old.PNG" is an image, "png"
  // alone is not.
  return kImageSuffixes.contains(QFileInfo(QString::fromStdString(*file_name)).suffix().toLower());
}

QString start_folder(FileDialogMode mode, const std::optional<std::string>& suggested_name,
                     const std::string& last_folder) {
  // The remembered folder may have been deleted or unmounted since, so it is checked again each
  // time.
  if (!last_folder.empty() && QFileInfo(QString::fromStdString(last_folder)).isDir()) {
    return QString::fromStdString(last_folder);
  }
  if (mode == FileDialogMode::SaveFile && names_an_image(suggested_name)) {
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty() && QFileInfo(pictures).isDir()) return pictures;
  }
  return QDir::homePath();
}

// The folder the next dialog opens in: the chosen file's folder, or the chosen folder itself.
std::string chosen_folder(FileDialogMode mode, const QString& chosen) {
  const QFileInfo info(chosen);
  // Saving to /data/a.txt remembers /data, while choosing the folder /data/docs remembers
  // /data/docs.
  return (mode == FileDialogMode::SaveFile ? info.absolutePath() : info.absoluteFilePath()).toStdString();
}

void open_dialog(const std::shared_ptr<DialogRequest>& request, FileDialogMode mode,
                 const std::optional<std::string>& suggested_name, const std::shared_ptr<std::string>& last_folder) {
  {
    std::lock_guard guard(request->lock);
    if (request->close_requested) {
      // The answer is written directly because finish() takes the same lock, and locking this
      // mutex twice on one thread is not allowed.
      request->answer = std::unexpected(DialogError::Cancelled);
      request->answered.notify_all();
      return;
    }
  }
  auto* dialog = new QFileDialog();
  dialog->setObjectName(QStringLiteral("file_dialog"));
  // The dialog has no parent and nobody else deletes it, so closing it must.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setDirectory(start_folder(mode, suggested_name, *last_folder));
  if (mode == FileDialogMode::SaveFile) {
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    if (suggested_name) dialog->selectFile(QString::fromStdString(*suggested_name));
  } else {
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
  }
  request->dialog = dialog;
  QObject::connect(dialog, &QFileDialog::finished, dialog, [request, dialog, mode, last_folder](int result) {
    if (result != QDialog::Accepted) {
      request->finish(std::unexpected(DialogError::Cancelled));
      return;
    }
    const QString chosen = dialog->selectedFiles().value(0);
    const std::string path = chosen.toStdString();
    // An empty selection arrives here as an empty path. An embedded NUL is refused because C file
    // functions would cut the path off there.
    if (path.empty() || path.find('\0') != std::string::npos) {
      request->finish(std::unexpected(DialogError::InvalidPath));
    } else {
      *last_folder = chosen_folder(mode, chosen);
      request->finish(path);
    }
  });
  // A dialog destroyed without finishing (the application quitting) still answers.
  QObject::connect(dialog, &QObject::destroyed, [request] { request->finish(std::unexpected(DialogError::Failure)); });
  // open() returns at once, leaving the event loop free; the answer comes later through the
  // connections above, which is why they are made first.
  dialog->open();
}

}  // namespace

std::expected<std::string, DialogError> QtFileDialogPresenter::show_file_dialog(
    FileDialogMode mode, const std::optional<std::string>& suggested_name,
    const SendFileDialogCloseHandle& send_close_handle) {
  QCoreApplication* application = QCoreApplication::instance();
  if (application == nullptr || QThread::currentThread() == application->thread()) {
    return std::unexpected(DialogError::Failure);
  }
  auto request = std::make_shared<DialogRequest>();
  // The handle goes out before the dialog is queued, so the caller can cancel during the whole
  // wait. If it is not accepted, no dialog opens.
  if (!send_close_handle(std::make_shared<QtDialogCloseHandle>(request))) return std::unexpected(DialogError::Failure);
  // The folder pointer is copied into the work, so the queued lambda does not need the presenter
  // itself.
  if (!run_on_ui_thread([request, mode, suggested_name, last_folder = last_folder_] {
        open_dialog(request, mode, suggested_name, last_folder);
      })) {
    return std::unexpected(DialogError::Failure);
  }
  std::unique_lock guard(request->lock);
  request->answered.wait(guard, [&] { return request->answer.has_value(); });
  return *request->answer;
}

}  // namespace rararodar
