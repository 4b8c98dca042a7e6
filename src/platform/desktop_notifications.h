#pragma once

// Notices for the user through the session's notification server, for a desktop whose tray cannot show them.

#include <functional>
#include <memory>
#include <string>

namespace rararodar {

class DesktopNotifications {
 public:
  virtual ~DesktopNotifications() = default;
  // Hands the notice to the server without waiting for it. `done` runs once on the calling thread (at once, or
  // later from its event loop) with true when a server took the notice and false when none did (no session bus,
  // no server, an error or no answer in time); never once this object is gone.
  virtual void notify(const std::string& summary, const std::string& body, std::function<void(bool)> done) = 0;
};

// The notification server of the session bus ($DBUS_SESSION_BUS_ADDRESS). On the UI thread.
std::unique_ptr<DesktopNotifications> open_session_notifications();

}  // namespace rararodar
