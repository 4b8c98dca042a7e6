#include "ui/keys_holder.h"

#include <QEvent>
#include <QGuiApplication>
#include <QTimer>

#include "ui/main_window.h"

namespace rararodar {

namespace {

// A window shown for the main window that can take the focus: the wizard, a dialog of the main window.
// Tool windows that never take the focus (the quick action window), popups and tooltips do not count.
bool holds_keys_for(const QWindow& window, const QQuickWindow& main_window) {
  if (&window == &main_window || !window.isVisible() || window.transientParent() != &main_window) return false;
  if (window.flags().testFlag(Qt::WindowDoesNotAcceptFocus)) return false;
  const Qt::WindowType type = window.type();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet;
}

}  // namespace

void raise_and_activate(QWindow& window) {
  window.raise();
  window.requestActivate();
}

QWindow* other_window_holding_keys(const QQuickWindow& main_window) {
  // A modal box or file dialog first: while one is up, nothing else of ours takes a key.
  if (QWindow* modal = QGuiApplication::modalWindow();
      modal != nullptr && modal->isVisible() && modal != &main_window) {
    return modal;
  }
  for (QWindow* window : QGuiApplication::topLevelWindows()) {
    if (holds_keys_for(*window, main_window)) return window;
  }
  return nullptr;
}

QWindow* window_holding_keys(QQuickWindow& main_window, MainWindow& facade) {
  if (QWindow* other = other_window_holding_keys(main_window)) return other;
  return facade.get_surface_other_than_palette_holds_keys() ? &main_window : nullptr;
}

void close_main_window_menus(QQuickWindow& main_window) { QMetaObject::invokeMethod(&main_window, "close_menus"); }

KeysHolderWatch::KeysHolderWatch(QQuickWindow& main_window, std::shared_ptr<PointerButtons> buttons)
    : QObject(&main_window), main_window_(main_window), buttons_(std::move(buttons)) {
  main_window.installEventFilter(this);
}

bool KeysHolderWatch::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &main_window_) return false;
  // After the activation has settled (the window manager's own focus change would otherwise win), and after
  // the release that ends a click has been delivered, or the next move when the release went elsewhere (the
  // window manager's move of the window takes it).
  const bool after_click = event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::MouseMove;
  if (event->type() == QEvent::FocusIn || (after_click && hand_back_after_release_)) {
    QTimer::singleShot(0, this, [this] { hand_keys_back(); });
  }
  return false;
}

bool KeysHolderWatch::button_down() const {
  if (QGuiApplication::mouseButtons() != Qt::NoButton) return true;
  return buttons_ && buttons_->any_down().value_or(false);
}

void KeysHolderWatch::hand_keys_back() {
  hand_back_after_release_ = false;
  if (!main_window_.isActive()) return;
  QWindow* other = other_window_holding_keys(main_window_);
  if (other == nullptr) return;
  // A click on the main window activates it, often before its press reaches the window: taking the
  // activation away while the button is down would cancel that click, so the keys go back after it.
  if (button_down()) {
    hand_back_after_release_ = true;
    return;
  }
  raise_and_activate(*other);
}

}  // namespace rararodar
