/*
 * Drives the file dialog presenter with real QFileDialog widgets on the offscreen platform.
 * show_file_dialog blocks its caller until there is an answer, so a request runs on a worker
 * thread while the test's thread keeps the event loop going and plays the user. A test calls
 * application() first, starts a request with ask, finds the dialog with open_dialog, accepts or
 * rejects it, and collects the result with wait_for. The last test checks the texts Qt itself
 * supplies for the dialog.
 */
#include "ui/qt_file_dialog_presenter.h"
#include "ui/qt_dialog_translations.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <future>
#include <memory>

#include "support/temp_folder.h"

namespace rararodar {
namespace {

QApplication& application() {
  // QApplication keeps a reference to argc and uses argv for as long as it lives, so these are
  // static and not locals of the first call.
  static int argc = 1;
  static char name[] = "qt_file_dialog_presenter_test";
  static char* argv[] = {name, nullptr};
  // Has to be set before the QApplication is constructed, because the platform plugin is chosen
  // there.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Never destroyed: the file dialog's model leaves a watcher thread behind, which crashes a QApplication
  // torn down among the static destructors at exit.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Finds the visible file dialog, or gives null after five seconds. The wait processes events on
// this thread, which is what lets the dialog appear at all.
QFileDialog* open_dialog() {
  QFileDialog* found = nullptr;
  (void)QTest::qWaitFor(
      [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
          if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) found = dialog;
        }
        return found != nullptr;
      },
      5000);
  return found;
}

// A request under way. The future comes from std::async, so its destructor waits for the worker:
// the dialog has to be answered before a Request goes out of scope.
struct Request {
  std::shared_ptr<FileDialogCloseHandle> handle;
  std::future<std::expected<std::string, DialogError>> answer;
};

Request ask(QtFileDialogPresenter& presenter, FileDialogMode mode, std::optional<std::string> suggested) {
  // Shared because the worker may still hold the promise after this function returns, and because
  // a lambda that owned the promise itself could not be copied. The presenter is captured by
  // reference and must outlive the request.
  auto handle = std::make_shared<std::promise<std::shared_ptr<FileDialogCloseHandle>>>();
  auto handed = handle->get_future();
  auto answer = std::async(std::launch::async, [&presenter, mode, suggested, handle] {
    return presenter.show_file_dialog(mode, suggested, [handle](std::shared_ptr<FileDialogCloseHandle> close) {
      handle->set_value(std::move(close));
      return true;
    });
  });
  // get() blocks without running the event loop, so the presenter has to hand over its handle
  // before it needs this thread.
  return {handed.get(), std::move(answer)};
}

// Polls the future with a zero timeout between rounds of event processing. Blocking on it directly
// would stop the loop the dialog needs in order to finish.
std::expected<std::string, DialogError> wait_for(Request& request) {
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return request.answer.wait_for(std::chrono::milliseconds(0)) == std::future_status::ready; }, 15000));
  return request.answer.get();
}

TEST(QtFileDialogPresenter, SaveDialogAnswersTheChosenPathOrCancelled) {
  application();
  QtFileDialogPresenter presenter;
  Request saved = ask(presenter, FileDialogMode::SaveFile, "image.png");
  QFileDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
  EXPECT_TRUE(dialog->selectedFiles().value(0).endsWith(QStringLiteral("/image.png")));
  auto* name_field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
  ASSERT_NE(name_field, nullptr);
  name_field->setText(QStringLiteral("/tmp/chosen.png"));  // as the user types it
  // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the file
  // dialog's own version still runs.
  static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
  const auto path = wait_for(saved);
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(*path, "/tmp/chosen.png");

  Request dismissed = ask(presenter, FileDialogMode::PickFolder, std::nullopt);
  dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
  dialog->reject();
  EXPECT_EQ(wait_for(dismissed), std::unexpected(DialogError::Cancelled));
}

// Wherever the program was started from: Pictures for an image, home otherwise, then the folder last chosen.
TEST(QtFileDialogPresenter, ASaveOpensInPicturesForAnImageAndHomeOtherwiseThenWhereTheLastWent) {
  application();
  test::TempFolder home("file-dialog-home");
  const QString home_path = QString::fromStdString(home.path().string());
  const auto pictures = home.path() / "Bilder";
  std::filesystem::create_directories(home.path() / "config");
  // The folder has a name other than Pictures, so the test passes only if the path is taken from
  // this configuration.
  std::ofstream(home.path() / "config" / "user-dirs.dirs") << "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
  // The environment belongs to the whole process, so the earlier values are kept and put back at
  // the end for the tests that follow.
  const QByteArray earlier_home = qgetenv("HOME");
  const QByteArray earlier_config = qgetenv("XDG_CONFIG_HOME");
  qputenv("HOME", home.path().c_str());
  qputenv("XDG_CONFIG_HOME", (home.path() / "config").c_str());
  QtFileDialogPresenter presenter;
  auto start_folder_of = [&](FileDialogMode mode, std::optional<std::string> suggested) {
    Request request = ask(presenter, mode, std::move(suggested));
    QFileDialog* dialog = open_dialog();
    EXPECT_NE(dialog, nullptr);
    if (dialog == nullptr) return QString();
    const QString folder = dialog->directory().absolutePath();
    // Rejecting must not count as choosing a folder: after a dismissed save in Pictures, notes.txt
    // is still expected to open in the home folder.
    dialog->reject();
    (void)wait_for(request);
    return folder;
  };

  EXPECT_EQ(start_folder_of(FileDialogMode::SaveFile, "qr.png"), home_path) << "Pictures does not exist yet";
  std::filesystem::create_directory(pictures);
  EXPECT_EQ(start_folder_of(FileDialogMode::SaveFile, "qr.png"), QString::fromStdString(pictures.string()));
  EXPECT_EQ(start_folder_of(FileDialogMode::SaveFile, "notes.txt"), home_path);
  EXPECT_EQ(start_folder_of(FileDialogMode::PickFolder, std::nullopt), home_path);

  // An accepted save in another folder changes the start: notes.txt, which opened in home a moment
  // ago, now opens in "kept".
  const auto chosen = home.path() / "kept";
  std::filesystem::create_directory(chosen);
  Request saved = ask(presenter, FileDialogMode::SaveFile, "qr.png");
  QFileDialog* dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QString::fromStdString((chosen / "qr.png").string()));
  static_cast<QDialog*>(dialog)->accept();
  ASSERT_TRUE(wait_for(saved).has_value());
  EXPECT_EQ(start_folder_of(FileDialogMode::SaveFile, "notes.txt"), QString::fromStdString(chosen.string()));

  qputenv("HOME", earlier_home);
  // A null value means the variable was not set before, which differs from set but empty, so it is
  // removed again.
  if (earlier_config.isNull()) {
    qunsetenv("XDG_CONFIG_HOME");
  } else {
    qputenv("XDG_CONFIG_HOME", earlier_config);
  }
}

TEST(QtFileDialogPresenter, CloseHandleEndsTheOpenDialog) {
  application();
  QtFileDialogPresenter presenter;
  Request request = ask(presenter, FileDialogMode::SaveFile, "a.png");
  // A QPointer turns null when the dialog is deleted, so the last check can see the deletion
  // without touching a dead object.
  QPointer<QFileDialog> dialog = open_dialog();
  ASSERT_NE(dialog, nullptr);
  // close() is called from another thread, leaving this one free to run the loop in wait_for,
  // where the dialog ends.
  auto closed = std::async(std::launch::async, [&] { return request.handle->close(); });
  EXPECT_EQ(wait_for(request), std::unexpected(DialogError::Cancelled));
  EXPECT_TRUE(closed.get());
  EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.isNull(); }, 15000));  // closed and deleted
}

TEST(QtFileDialogPresenter, RefusesWhatCouldNeverBeAnswered) {
  application();
  QtFileDialogPresenter presenter;
  // On the UI thread the dialog would need the loop that the wait blocks.
  EXPECT_EQ(presenter.show_file_dialog(FileDialogMode::SaveFile, std::nullopt, [](auto) { return true; }),
            std::unexpected(DialogError::Failure));
  // Run off the UI thread, so only the callback's false can cause the failure. get() runs no event
  // loop here, so the refusal must come without the UI thread's help.
  auto refused = std::async(std::launch::async, [&] {
    return presenter.show_file_dialog(FileDialogMode::SaveFile, std::nullopt, [](auto) { return false; });
  });
  EXPECT_EQ(refused.get(), std::unexpected(DialogError::Failure));
}

// The dialog's own labels come in Japanese once Qt's catalogue is installed, as the rest of the program.
TEST(QtDialogTranslations, TheFileDialogsOwnTextsAreJapanese) {
  QApplication& app = application();
  // Shows that the text is still English beforehand. The application is shared, so a catalogue
  // installed by an earlier test would make this fail.
  ASSERT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
  ASSERT_TRUE(install_qt_dialog_translations(app)) << "qtbase_ja is not installed (qt6-translations-l10n)";
  const QString shown = QCoreApplication::translate("QFileDialog", "Look in:");
  EXPECT_NE(shown, QStringLiteral("Look in:"));
  // Kana and the common kanji lie above U+3000 and Latin letters far below it, so one such
  // character is enough.
  EXPECT_TRUE(std::ranges::any_of(shown, [](QChar c) { return c.unicode() >= 0x3000; })) << shown.toStdString();
}

}  // namespace
}  // namespace rararodar
