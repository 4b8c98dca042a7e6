#include "resident/startup_notice.h"

#include "resident/notice_route.h"
#include "resident/resident_tray.h"

namespace rararodar {

const std::string& notice_hotkey(const StartupNoticeHotkeys& hotkeys) {
  return hotkeys.main.empty() ? hotkeys.second : hotkeys.main;
}

void tell_startup_notice(const StartupNoticeHotkeys& hotkeys, StartupNoticeRoutes routes) {
  const auto balloon = [&] { return routes.balloon(hotkeys.main); };
  const std::string& named = notice_hotkey(hotkeys);
  if (named.empty()) {
    if (!balloon()) routes.show_window(std::string(kStartAgainNotice));
    return;
  }
  tell_notice(tray_balloon_message(named).toStdString(),
              {.balloon = balloon, .notifications = routes.notifications, .unheard = std::move(routes.show_window)});
}

}  // namespace rararodar
