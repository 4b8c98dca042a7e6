#include "resident/startup_notice.h"

#include "resident/resident_tray.h"

namespace rararodar {

void tell_startup_notice(const StartupNoticeHotkeys& hotkeys, StartupNoticeRoutes routes) {
  if (routes.balloon(hotkeys.main)) return;
  const std::string& named = hotkeys.main.empty() ? hotkeys.second : hotkeys.main;
  if (named.empty()) {
    routes.show_window(std::string(kStartAgainNotice));
    return;
  }
  std::string notice = tray_balloon_message(named).toStdString();
  routes.notifications.notify("Rararodar", notice,
                              [show = std::move(routes.show_window), notice](bool delivered) {
                                if (!delivered) show(notice);
                              });
}

}  // namespace rararodar
