#pragma once

// The one answer to "does a surface or window of ours hold the keys now?". A window of ours that holds
// them: a native message box or a file dialog (modal), or a window shown for the main window (the AI setup
// wizard); else the main window itself while one of its surfaces (a modal frame, the palette, the shortcut
// help) is up. A hotkey, the palette and the page keys only raise that window then, so the page behind
// stays as it was.

#include <QObject>
#include <QQuickWindow>
#include <QWindow>

namespace rararodar {

class MainWindow;

// The window that holds the keys now, or null while nothing does.
QWindow* window_holding_keys(QQuickWindow& main_window, MainWindow& facade);
// A window other than the main window that holds the keys: a box, a file dialog, the wizard.
QWindow* other_window_holding_keys(const QQuickWindow& main_window);

// Raises and activates a window with its focus as it was.
void raise_and_activate(QWindow& window);

// Closes the main window's open menus (row menus, the compact navigation menu): a menu yields to a hotkey
// and to the palette.
void close_main_window_menus(QQuickWindow& main_window);

// While another window of ours holds the keys, the main window does not keep the activation: the window
// manager's activation of it (a click, Alt+Tab) goes on to the window that holds them.
class KeysHolderWatch final : public QObject {
 public:
  explicit KeysHolderWatch(QQuickWindow& main_window);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QQuickWindow& main_window_;
};

}  // namespace rararodar
