#pragma once

// The one answer to "does a surface or window of ours hold the keys now?". A window of ours that holds
// them: a native message box or a file dialog (modal), or a window shown for the main window (the AI setup
// wizard); else the main window itself while one of its surfaces (a modal frame, the palette, the shortcut
// help) is up. A hotkey, the palette and the page keys only raise that window then, so the page behind
// stays as it was. The palette alone holds no work a hotkey could lose: a hotkey closes it instead.

#include <QObject>
#include <QQuickWindow>
#include <QWindow>

#include <memory>

#include "platform/pointer_buttons.h"

namespace rararodar {

class MainWindow;

// The window that holds the keys from a hotkey now, or null while nothing does: the main window's palette,
// when it is the only surface up, yields to the hotkey.
QWindow* window_holding_keys(QQuickWindow& main_window, MainWindow& facade);
// A window other than the main window that holds the keys: a box, a file dialog, the wizard.
QWindow* other_window_holding_keys(const QQuickWindow& main_window);

// Raises and activates a window with its focus as it was.
void raise_and_activate(QWindow& window);

// Closes the main window's open menus (row menus, the compact navigation menu): a menu yields to a hotkey.
void close_main_window_menus(QQuickWindow& main_window);

// While another window of ours holds the keys, the main window does not keep the activation: the window
// manager's activation of it (a click, Alt+Tab) goes on to the window that holds them once no mouse button is
// down, by the toolkit's events or by `buttons` (the display server's state; may be null), so that a click on
// the main window still lands.
class KeysHolderWatch final : public QObject {
 public:
  KeysHolderWatch(QQuickWindow& main_window, std::shared_ptr<PointerButtons> buttons);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  bool button_down() const;
  void hand_keys_back();

  QQuickWindow& main_window_;
  std::shared_ptr<PointerButtons> buttons_;
  bool hand_back_after_release_ = false;
};

}  // namespace rararodar
