#include "resident/startup_notice.h"

#include "resident/resident_tray.h"

namespace rararodar {

void tell_startup_notice(const std::string& hotkey_text, StartupNoticeRoutes routes) {
  if (routes.balloon(hotkey_text)) return;
  if (hotkey_text.empty()) {
    routes.show_window();
    return;
  }
  routes.notifications.notify("Rararodar", tray_balloon_message(hotkey_text).toStdString(),
                              [show = std::move(routes.show_window)](bool delivered) {
                                if (!delivered) show();
                              });
}

}  // namespace rararodar
