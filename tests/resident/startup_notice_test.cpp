#include "resident/startup_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/memory_desktop_notifications.h"

namespace rararodar {
namespace {

// A desktop without a tray host saw nothing at the first start: the notice went only to the tray's balloon. The
// window shown in the end said nothing of how to bring it back.
TEST(StartupNotice, GoesToTheTrayElseANotificationElseTheWindowShowsOnceSayingIt) {
  struct Case {
    const char* name;
    bool tray;
    bool server;
    std::string hotkey;
    size_t notices;
    std::vector<std::string> shown_saying;
  };
  const Case cases[] = {
      {"tray", true, true, "Ctrl+Shift+V", 0, {}},
      {"no tray, a notification server", false, true, "Ctrl+Shift+V", 1, {}},
      {"no tray, no notification server", false, false, "Ctrl+Shift+V", 0, {"Ctrl+Shift+V で画面を表示できます。"}},
      {"no tray and no hotkey to name", false, true, "", 0, {"トレイアイコンから画面を表示できます。"}},
  };
  for (const auto& c : cases) {
    MemoryDesktopNotifications notifications(c.server);
    int balloons = 0;
    std::vector<std::string> shown_saying;
    tell_startup_notice(c.hotkey, {.balloon = [&](const std::string&) { return ++balloons, c.tray; },
                                   .notifications = notifications,
                                   .show_window = [&](const std::string& notice) { shown_saying.push_back(notice); }});
    EXPECT_EQ(balloons, 1) << c.name;
    EXPECT_EQ(notifications.shown().size(), c.notices) << c.name;
    EXPECT_EQ(shown_saying, c.shown_saying) << c.name;
    if (c.notices == 1) {
      EXPECT_EQ(notifications.shown()[0].summary, "Rararodar");
      EXPECT_EQ(notifications.shown()[0].body, "Ctrl+Shift+V で画面を表示できます。");
    }
  }
}

}  // namespace
}  // namespace rararodar
