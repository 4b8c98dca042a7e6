#pragma once

// How the start-up notice (the hotkey that brings the window up) reaches the user: the tray's balloon; on a
// desktop without a tray host, a desktop notification; where no notification server takes it either, the
// window itself, shown once and saying it.

#include <functional>
#include <string>

#include "platform/desktop_notifications.h"

namespace rararodar {

struct StartupNoticeRoutes {
  // False when no tray showed the balloon.
  std::function<bool(const std::string& hotkey_text)> balloon;
  DesktopNotifications& notifications;
  // Shows the window once, saying `notice`: the balloon's words.
  std::function<void(const std::string& notice)> show_window;
};

// On the UI thread. Without a hotkey a notification would have nothing to name, so a start with no tray shows
// its window.
void tell_startup_notice(const std::string& hotkey_text, StartupNoticeRoutes routes);

}  // namespace rararodar
