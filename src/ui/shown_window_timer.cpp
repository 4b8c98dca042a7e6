#include "ui/shown_window_timer.h"

namespace rararodar {

void run_timer_while_shown(QTimer& timer, QWindow& window, std::function<void()> on_hide) {
  QObject::connect(&window, &QWindow::visibleChanged, &timer, [&timer, on_hide = std::move(on_hide)](bool shown) {
    if (shown) {
      timer.start();
      return;
    }
    timer.stop();
    if (on_hide) on_hide();
  });
  if (window.isVisible()) {
    timer.start();
  } else {
    timer.stop();
  }
}

}  // namespace rararodar
