#pragma once

// The tray icon and its menu, on the UI thread. Every choice becomes a resident command; without a tray
// host the program says so once and stays reachable through its hotkeys and a second start.

#include "resident/resident_command.h"

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QWindow>

#include <memory>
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

  QSystemTrayIcon& icon() { return *icon_; }
  QMenu& menu() { return *menu_; }

 private:
  ResidentCommandSender sender_;
  std::unique_ptr<QMenu> menu_;
  std::unique_ptr<QSystemTrayIcon> icon_;
};

// The balloon's message: `text` and the hint, cut to 255 UTF-16 units.
QString tray_balloon_message(std::string_view text);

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
