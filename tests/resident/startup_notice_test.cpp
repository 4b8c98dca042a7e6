#include "resident/startup_notice.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/memory/memory_desktop_notifications.h"
#include "resident/notice_route.h"

namespace rararodar {
namespace {

// The bodies of the notifications that reached a server, each under the program's name.
std::vector<std::string> notified_bodies(const MemoryDesktopNotifications& notifications) {
  std::vector<std::string> bodies;
  for (const auto& shown : notifications.shown()) {
    EXPECT_EQ(shown.summary, "Rararodar");
    bodies.push_back(shown.body);
  }
  return bodies;
}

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
    EXPECT_EQ(notified_bodies(notifications), c.notified);
    EXPECT_EQ(shown_saying, c.shown_saying);
  }
}

// A copy the full disk refused, told while the window was hidden on a desktop without a tray host, reached no one:
// the notice went only to the balloon.
TEST(NoticeRoute, GoesToTheBalloonElseANotificationElseToWhoeverHearsTheUnheard) {
  struct Case {
    const char* name;
    bool tray;
    bool server;
    bool unheard_given;
    std::vector<std::string> notified;
    std::vector<std::string> unheard;
  };
  const std::string notice = "ディスクの空き容量がありません。";
  const Case cases[] = {
      {"a tray", true, true, true, {}, {}},
      {"no tray, a notification server", false, true, true, {notice}, {}},
      {"no tray, no server", false, false, true, {}, {notice}},
      {"no tray, no server, no one else", false, false, false, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryDesktopNotifications notifications(c.server);
    int balloons = 0;
    std::vector<std::string> unheard;
    NoticeRoute route{.balloon = [&] { return ++balloons, c.tray; }, .notifications = notifications};
    if (c.unheard_given) route.unheard = [&](const std::string& text) { unheard.push_back(text); };
    tell_notice(notice, std::move(route));
    EXPECT_EQ(balloons, 1);
    EXPECT_EQ(notified_bodies(notifications), c.notified);
    EXPECT_EQ(unheard, c.unheard);
  }
}

}  // namespace
}  // namespace rararodar
