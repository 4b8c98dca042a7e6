#pragma once

// The one road of a notice for a user who does not see the window: the tray's balloon; on a desktop without a
// tray host (or whose tray shows no messages), a desktop notification.

#include <functional>
#include <string>

#include "platform/desktop_notifications.h"

namespace rararodar {

struct NoticeRoute {
  // Shows the notice in the balloon; false when no tray showed it.
  std::function<bool()> balloon;
  DesktopNotifications& notifications;
  // Runs with the notice when no notification server took it either; empty: the notice is only lost.
  std::function<void(const std::string& notice)> unheard = {};
};

// On the UI thread. `notice` is the notification's body.
void tell_notice(const std::string& notice, NoticeRoute route);

}  // namespace rararodar
