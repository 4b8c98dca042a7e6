#include "resident/resident_tray.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QMenu>
#include <QPointer>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <array>
#include <cstdio>

#include "platform/mapped_file_pages.h"
#include "resident/program_mark.h"

namespace rararodar {

namespace {

constexpr const char* kCloseHookProperty = "rararodarCloseHook";
constexpr qsizetype kMaxBalloonUnits = 255;
// How long the balloon stays up.
constexpr int kBalloonShownMs = 10000;
// When the pages it was drawn with are let go: once it has been drawn (its glyphs stay cached for a redraw), and
// again once it is gone, for a balloon that a busy machine drew late.
constexpr std::array<int, 2> kBalloonPagesDelaysMs{2000, kBalloonShownMs + 2000};

// The toolkit's balloon closes by a button that shows only a cross: a screen reader would read it unnamed.
void name_balloon_close_buttons() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->inherits("QBalloonTip")) continue;
    for (QAbstractButton* button : widget->findChildren<QAbstractButton*>()) {
      if (button->accessibleName().isEmpty() && button->text().isEmpty()) {
        button->setAccessibleName(QString::fromUtf8("閉じる"));
      }
    }
  }
}

}  // namespace

QString tray_balloon_message(std::string_view text) {
  // With no main window hotkey set, the icon the balloon points from is the way back.
  if (text.empty()) return QString::fromUtf8("トレイアイコンから画面を表示できます。");
  QString message = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  message += QString::fromUtf8(" で画面を表示できます。");
  if (message.size() > kMaxBalloonUnits) message.truncate(kMaxBalloonUnits);
  return message;
}

QString tray_notice_message(std::string_view notice, std::string_view hotkey_text) {
  QString message = QString::fromUtf8(notice.data(), static_cast<qsizetype>(notice.size()));
  if (!hotkey_text.empty()) message += QChar('\n') + tray_balloon_message(hotkey_text);
  if (message.size() > kMaxBalloonUnits) message.truncate(kMaxBalloonUnits);
  return message;
}

QString tray_tooltip(std::string_view notice) {
  QString tooltip = QStringLiteral("Rararodar");
  if (!notice.empty()) tooltip += QChar('\n') + QString::fromUtf8(notice.data(), static_cast<qsizetype>(notice.size()));
  return tooltip;
}

ResidentTray::ResidentTray(ResidentCommandSender sender)
    : sender_(std::move(sender)), menu_(std::make_unique<QMenu>()), icon_(std::make_unique<QSystemTrayIcon>()) {
  struct Entry {
    const char* text;
    uint8_t command;
    uint8_t page;
  };
  // The command palette has no entry: only its hotkey reaches it.
  const Entry entries[] = {
      {"変換", kResidentShow, kPageHome},      {"履歴", kResidentShow, kPageHistory},
      {"定型文", kResidentShow, kPageSnippets}, {"設定", kResidentShow, kPageSettings},
      {"終了", kResidentExit, kPageHome},
  };
  for (const auto& entry : entries) {
    QAction* action = menu_->addAction(QString::fromUtf8(entry.text));
    const ResidentCommandSender sender_copy = sender_;
    QObject::connect(action, &QAction::triggered, action, [sender_copy, command = entry.command, page = entry.page] {
      sender_copy.send(plain_resident_command(command, page));
    });
  }
  icon_->setIcon(program_icon_image());
  icon_->setToolTip(tray_tooltip({}));
  icon_->setContextMenu(menu_.get());
  const ResidentCommandSender activation_sender = sender_;
  QObject::connect(icon_.get(), &QSystemTrayIcon::activated, icon_.get(),
                   [activation_sender](QSystemTrayIcon::ActivationReason reason) {
                     if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick) {
                       activation_sender.send(plain_resident_command(kResidentShow, kPageHome));
                     }
                   });
  // Shown even without a tray: the toolkit embeds the icon once one starts, as a panel started with the same
  // session may come up after the program.
  if (!QSystemTrayIcon::isSystemTrayAvailable()) {
    std::fputs("rararodar: no system tray found yet; the icon comes when one starts, and until then the hotkeys and "
               "starting the program again show the window\n",
               stderr);
  }
  icon_->show();
}

ResidentTray::~ResidentTray() {
  icon_->hide();
  icon_->setContextMenu(nullptr);
}

bool ResidentTray::visible() const { return icon_->isVisible() && QSystemTrayIcon::isSystemTrayAvailable(); }

bool ResidentTray::show_balloon(std::string_view text) {
  hotkey_text_ = text;
  return show_message(tray_balloon_message(text));
}

bool ResidentTray::set_notice(std::string_view notice) {
  if (notice == notice_) return false;
  notice_ = notice;
  icon_->setToolTip(tray_tooltip(notice_));
  return !notice_.empty();
}

bool ResidentTray::show_passing_notice(std::string_view message) {
  return show_message(tray_notice_message(message, hotkey_text_));
}

bool ResidentTray::show_message(const QString& message) {
  if (!visible() || !QSystemTrayIcon::supportsMessages()) return false;
  icon_->showMessage(QStringLiteral("Rararodar"), message, QSystemTrayIcon::Information, kBalloonShownMs);
  name_balloon_close_buttons();
  // The balloon's text is drawn from the CJK font files with the widget style's code, whose pages would
  // otherwise stay in memory while the window is never shown. If the release fails, the pages just stay.
  for (const int delay : kBalloonPagesDelaysMs) {
    QTimer::singleShot(delay, icon_.get(), [] { (void)release_idle_pages(); });
  }
  return true;
}

std::unique_ptr<MainWindowCloseHook> MainWindowCloseHook::install(QWindow* window, ResidentCommandSender sender) {
  if (!window || window->property(kCloseHookProperty).toBool()) return nullptr;
  std::unique_ptr<MainWindowCloseHook> hook(new MainWindowCloseHook(window, std::move(sender)));
  window->setProperty(kCloseHookProperty, true);
  window->installEventFilter(hook.get());
  return hook;
}

MainWindowCloseHook::MainWindowCloseHook(QWindow* window, ResidentCommandSender sender)
    : window_(window), sender_(std::move(sender)) {}

MainWindowCloseHook::~MainWindowCloseHook() {
  if (window_) {
    window_->removeEventFilter(this);
    window_->setProperty(kCloseHookProperty, false);
  }
}

bool MainWindowCloseHook::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_ && event->type() == QEvent::Close) {
    event->ignore();
    sender_.send(plain_resident_command(kResidentHide));
    return true;
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace rararodar
