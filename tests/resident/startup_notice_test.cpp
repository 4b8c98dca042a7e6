#include "resident/startup_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/memory_desktop_notifications.h"

namespace rararodar {
namespace {

// A desktop without a tray host saw nothing at the first start: the notice went only to the tray's balloon. The
// window shown in the end said nothing of how to bring it back, and without a main hotkey it pointed at a tray
// icon that was not there.
TEST(StartupNotice, GoesToTheTrayElseANotificationElseTheWindowShowsOnceSayingIt) {
  struct Case {
    const char* name;
    bool tray;
    bool server;
    StartupNoticeHotkeys hotkeys;
    std::vector<std::string> notified;
    std::vector<std::string> shown_saying;
  };
  const std::string main = "Ctrl+Shift+V で画面を表示できます。";
  const std::string second = "Ctrl+Shift+Alt+V で画面を表示できます。";
  const std::string again(kStartAgainNotice);
  const Case cases[] = {
      {"tray", true, true, {"Ctrl+Shift+V", "Ctrl+Shift+Alt+V"}, {}, {}},
      {"tray, no main hotkey", true, false, {"", ""}, {}, {}},
      {"no tray, a notification server", false, true, {"Ctrl+Shift+V", "Ctrl+Shift+Alt+V"}, {main}, {}},
      {"no tray, no notification server", false, false, {"Ctrl+Shift+V", ""}, {}, {main}},
      {"no tray, hotkey 2 alone, a notification server", false, true, {"", "Ctrl+Shift+Alt+V"}, {second}, {}},
      {"no tray, hotkey 2 alone, no notification server", false, false, {"", "Ctrl+Shift+Alt+V"}, {}, {second}},
      {"no tray and no hotkey to name", false, true, {"", ""}, {}, {again}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDesktopNotifications notifications(c.server);
    std::vector<std::string> balloons;
    std::vector<std::string> shown_saying;
    tell_startup_notice(c.hotkeys,
                        {.balloon = [&](const std::string& text) { return balloons.push_back(text), c.tray; },
                         .notifications = notifications,
                         .show_window = [&](const std::string& notice) { shown_saying.push_back(notice); }});
    EXPECT_EQ(balloons, std::vector<std::string>{c.hotkeys.main});
    std::vector<std::string> notified;
    for (const auto& shown : notifications.shown()) {
      EXPECT_EQ(shown.summary, "Rararodar");
      notified.push_back(shown.body);
    }
    EXPECT_EQ(notified, c.notified);
    EXPECT_EQ(shown_saying, c.shown_saying);
  }
}

}  // namespace
}  // namespace rararodar
