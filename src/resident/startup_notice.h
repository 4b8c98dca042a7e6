#pragma once

// How the start-up notice (the hotkey that brings the window up) reaches the user: the tray's balloon; on a
// desktop without a tray host, a desktop notification; where no notification server takes it either, the
// window itself, shown once and saying it.

#include <functional>
#include <string>
#include <string_view>

#include "platform/desktop_notifications.h"

namespace rararodar {

// Without a tray and without a hotkey, a second start is the way back: it shows the running copy's window.
inline constexpr std::string_view kStartAgainNotice = "Rararodar をもう一度起動すると画面を表示できます。";

struct StartupNoticeRoutes {
  // False when no tray showed the balloon.
  std::function<bool(const std::string& hotkey_text)> balloon;
  DesktopNotifications& notifications;
  // Shows the window once, saying `notice`.
  std::function<void(const std::string& notice)> show_window;
};

// The hotkeys the notice can name: the main window's, and hotkey 2 (the history page's); empty when not set.
struct StartupNoticeHotkeys {
  std::string main;
  std::string second;
};

// On the UI thread. The balloon names the main hotkey, or points at the tray icon. Without a tray the notice
// names the main hotkey, else hotkey 2; with neither, a notification would have nothing to name, so the window
// shows saying that a second start brings it back.
void tell_startup_notice(const StartupNoticeHotkeys& hotkeys, StartupNoticeRoutes routes);

}  // namespace rararodar
