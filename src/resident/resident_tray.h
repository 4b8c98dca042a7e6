#pragma once

// The tray icon and its menu, on the UI thread. Every choice becomes a resident command; without a tray
// host the program says so once and stays reachable through its hotkeys and a second start.

#include "resident/resident_command.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>
#include <string>
#include <string_view>

class QMenu;
class QSystemTrayIcon;

namespace rararodar {

class ResidentTray {
 public:
  explicit ResidentTray(ResidentCommandSender sender);
  ~ResidentTray();
  ResidentTray(const ResidentTray&) = delete;
  ResidentTray& operator=(const ResidentTray&) = delete;

  // False when no tray host was found at start.
  bool visible() const;
  // A notice on the icon: `text` followed by the hint that it brings the window back.
  bool show_balloon(std::string_view text);
  // A notice that stands until another replaces it ("": none): the tooltip names it while it stands. True when
  // it differs from the standing one and is not "": it is to be told once (show_passing_notice).
  [[nodiscard]] bool set_notice(std::string_view notice);
  // A notice that is over as soon as it is told: once in the balloon, with the hint of the last show_balloon;
  // the tooltip keeps the standing notice.
  bool show_passing_notice(std::string_view message);

  QSystemTrayIcon& icon() { return *icon_; }
  QMenu& menu() { return *menu_; }

 private:
  bool show_message(const QString& message);

  ResidentCommandSender sender_;
  std::string hotkey_text_;
  std::string notice_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

// The balloon's message: `text` (the main window hotkey) and the hint, cut to 255 UTF-16 units; the tray icon
// as the way back when no hotkey is set.
QString tray_balloon_message(std::string_view text);
// A notice's balloon message: the notice, then on its own line the hint for `hotkey_text` when there is one,
// cut to 255 UTF-16 units.
QString tray_notice_message(std::string_view notice, std::string_view hotkey_text);
// The tooltip: the program's name, then the standing notice on its own line.
QString tray_tooltip(std::string_view notice);

// Turns the main window's close (title-bar button, window manager, Alt+F4) into a hide command.
class MainWindowCloseHook final : public QObject {
 public:
  // Nothing when `window` is null or already hooked.
  static std::unique_ptr<MainWindowCloseHook> install(QWindow* window, ResidentCommandSender sender);
  ~MainWindowCloseHook() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  MainWindowCloseHook(QWindow* window, ResidentCommandSender sender);
  QPointer<QWindow> window_;
  ResidentCommandSender sender_;
};

}  // namespace rararodar
