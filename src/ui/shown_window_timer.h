#pragma once

// A repeating timer that serves a window runs only while the window is shown, so a hidden window costs
// no wake-ups.

#include <QTimer>
#include <QWindow>

#include <functional>

namespace rararodar {

// Starts `timer` (its interval already set) whenever `window` shows and stops it whenever it hides, then
// runs `on_hide` when given; from now on it runs exactly while the window is shown.
void run_timer_while_shown(QTimer& timer, QWindow& window, std::function<void()> on_hide = {});

}  // namespace rararodar
