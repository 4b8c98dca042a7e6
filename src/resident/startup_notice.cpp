#include "resident/startup_notice.h"

#include "resident/resident_tray.h"

namespace rararodar {

void tell_startup_notice(const std::string& hotkey_text, StartupNoticeRoutes routes) {
  if (routes.balloon(hotkey_text)) return;
  std::string notice = tray_balloon_message(hotkey_text).toStdString();
  if (hotkey_text.empty()) {
    routes.show_window(notice);
    return;
  }
  routes.notifications.notify("Rararodar", notice,
                              [show = std::move(routes.show_window), notice](bool delivered) {
                                if (!delivered) show(notice);
                              });
}

}  // namespace rararodar
