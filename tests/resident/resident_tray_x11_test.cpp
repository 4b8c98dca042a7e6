#include "resident/resident_host.h"
#include "resident/resident_tray.h"

#include "support/font_file_mappings.h"
#include "support/window_manager.h"
#include "x11_desktop.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTest>
#include <QRasterWindow>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>

namespace rararodar {
namespace {

using namespace std::chrono_literals;
using test::ChildProgram;
using test::run_program;
using test::selection_has_owner;

QApplication& application() {
  static int argc = 1;
  static char name[] = "resident_tray_x11_tests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);  // lives until the process ends
  return *app;
}

// Lets Qt run until `condition` holds; false after `timeout`.
bool process_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    QTest::qWait(10);
  }
  return true;
}

std::optional<ResidentCommand> next_command_processing(ResidentCommandReceiver& receiver) {
  std::optional<ResidentCommand> command;
  process_until([&] { return (command = receiver.try_receive()).has_value(); });
  return command;
}

bool click_at(QPoint global, int button) {
  // The pointer rests a moment before the click, as a user's would; a press at once after the jump can be
  // taken before the icon has seen the pointer arrive.
  return run_program("xdotool mousemove " + std::to_string(global.x()) + " " + std::to_string(global.y()) +
                     " sleep 0.2 click " + std::to_string(button));
}

// Where the embedded icon is on the screen. The toolkit reports its place inside the tray host's panel, so the
// window system is asked instead.
std::optional<QPoint> embedded_icon_centre() {
  for (QWidget* widget : QApplication::allWidgets()) {
    if (!widget->inherits("QSystemTrayIconSys") || !widget->isVisible() || widget->width() <= 1) continue;
    const auto centre = test::display_client().window_centre(static_cast<uint32_t>(widget->winId()));
    if (!centre) return std::nullopt;
    return QPoint(centre->first, centre->second);
  }
  return std::nullopt;
}

// The embedded icon's centre once it has held its place for a while (the tray host moves the icon while it
// sizes its panel); nothing when no icon settles in time.
std::optional<QPoint> settled_icon_centre() {
  std::optional<QPoint> icon_centre;
  auto settled_since = std::chrono::steady_clock::now();
  const bool settled = process_until([&] {
    const auto now_centre = embedded_icon_centre();
    if (now_centre != icon_centre) {
      icon_centre = now_centre;
      settled_since = std::chrono::steady_clock::now();
      return false;
    }
    return icon_centre.has_value() && std::chrono::steady_clock::now() - settled_since > 500ms;
  });
  return settled ? icon_centre : std::nullopt;
}

// A window manager and a tray host on the test display, both gone from the display before the next test
// starts. A panel mapped while the window manager still takes over the screen can stay unmapped, and the
// window manager owns the screen a while before it has finished starting (longer on a loaded machine): a
// tray host whose panel is not shown after a while, or that has exited, is started again.
class DesktopWithTray {
 public:
  bool start() {
    window_manager_ = std::make_unique<test::WindowManager>(
        test::window_manager_running, std::vector<std::string>{"openbox", "--sm-disable", "--replace"});
    if (!window_manager_->ready()) return false;
    const auto tray_shown = [] {
      return selection_has_owner("_NET_SYSTEM_TRAY_S0") && run_program("xdotool search --onlyvisible --name '^panel$'");
    };
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (std::chrono::steady_clock::now() < deadline) {
      tray_host_.reset();
      tray_host_ = std::make_unique<ChildProgram>(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right",
                                                                           "--widthtype", "request", "--height", "32",
                                                                           "--SetDockType", "true"});
      if (!tray_host_->started()) return false;
      test::wait_until([&] { return tray_shown() || tray_host_->exited(); }, 15s, 100ms);
      if (tray_shown()) return true;
    }
    return false;
  }
  ~DesktopWithTray() {
    tray_host_.reset();
    test::wait_until([] { return !selection_has_owner("_NET_SYSTEM_TRAY_S0"); });
    window_manager_.reset();
  }

 private:
  std::unique_ptr<test::WindowManager> window_manager_;
  std::unique_ptr<ChildProgram> tray_host_;
};

TEST(ResidentTrayX11, MenuEntriesAndClicksOnTheIconGiveTheirCommands) {
  DesktopWithTray desktop;
  ASSERT_TRUE(desktop.start());
  application();
  auto [sender, receiver] = make_resident_command_channel();
  ResidentTray tray(sender);
  ASSERT_TRUE(tray.visible());
  EXPECT_EQ(tray.icon().toolTip(), "Rararodar");

  struct Entry {
    QString text;
    uint8_t command;
    uint8_t page;
  };
  const std::vector<Entry> expected{
      {"変換", kResidentShow, kPageHome},      {"履歴", kResidentShow, kPageHistory},
      {"定型文", kResidentShow, kPageSnippets}, {"設定", kResidentShow, kPageSettings},
      {"終了", kResidentExit, kPageHome},
  };
  const QList<QAction*> actions = tray.menu().actions();
  ASSERT_EQ(actions.size(), static_cast<qsizetype>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i].text.toStdString());
    EXPECT_EQ(actions[i]->text(), expected[i].text);
    actions[i]->trigger();
    auto command = receiver.try_receive();
    ASSERT_TRUE(command.has_value());
    EXPECT_EQ(command->command, expected[i].command);
    EXPECT_EQ(command->page, expected[i].page);
    EXPECT_FALSE(command->generation.has_value());
    EXPECT_EQ(command->from_hotkey, 0);
  }

  // The icon is embedded in the tray host: a left click shows the home page.
  const std::optional<QPoint> icon_centre = settled_icon_centre();
  ASSERT_TRUE(icon_centre.has_value());
  ASSERT_TRUE(click_at(*icon_centre, 1));
  auto clicked = next_command_processing(receiver);
  ASSERT_TRUE(clicked.has_value());
  EXPECT_EQ(clicked->command, kResidentShow);
  EXPECT_EQ(clicked->page, kPageHome);

  // A right click opens the menu; choosing an entry with the mouse sends its command.
  ASSERT_TRUE(click_at(*icon_centre, 3));
  // Clicked once the server shows it: a click on a menu still on its way to the screen goes to what is below.
  ASSERT_TRUE(process_until([&] {
    return tray.menu().isVisible() && tray.menu().windowHandle() && tray.menu().windowHandle()->isExposed();
  }));
  const QPoint history = tray.menu().mapToGlobal(tray.menu().actionGeometry(actions[1]).center());
  ASSERT_TRUE(click_at(history, 1));
  auto chosen = next_command_processing(receiver);
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->command, kResidentShow);
  EXPECT_EQ(chosen->page, kPageHistory);
}

// No tray host on the display, and the toolkit knows it: it learns of one gone in an earlier test only from
// its events.
void await_no_tray_host() {
  ASSERT_FALSE(selection_has_owner("_NET_SYSTEM_TRAY_S0"));
  application();
  ASSERT_TRUE(process_until([] { return !QSystemTrayIcon::isSystemTrayAvailable(); }, 10s));
}

// The tray's panel and the program start together with a session, and the panel may come second: the icon
// never came then, and a right click where it should be opened nothing.
TEST(ResidentTrayX11, ATrayThatStartsAfterTheProgramGetsTheIconAndItsMenu) {
  ASSERT_NO_FATAL_FAILURE(await_no_tray_host());
  auto [sender, receiver] = make_resident_command_channel();
  ::testing::internal::CaptureStderr();
  ResidentTray tray(sender);
  (void)::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(tray.visible());

  DesktopWithTray desktop;
  ASSERT_TRUE(desktop.start());
  const std::optional<QPoint> icon_centre = settled_icon_centre();
  ASSERT_TRUE(icon_centre.has_value()) << "the icon did not come into the tray";
  EXPECT_TRUE(tray.visible());
  ASSERT_TRUE(click_at(*icon_centre, 3));
  EXPECT_TRUE(process_until([&] { return tray.menu().isVisible(); }, 5s)) << "the right click opened no menu";
  tray.menu().hide();
}

bool balloon_shown() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QBalloonTip") && widget->isVisible()) return true;
  }
  return false;
}

TEST(ResidentTrayX11, TheBalloonLetsGoOfTheFontPagesItWasDrawnFrom) {
  DesktopWithTray desktop;
  ASSERT_TRUE(desktop.start());
  application();
  auto [sender, receiver] = make_resident_command_channel();
  ResidentTray tray(sender);
  ASSERT_TRUE(tray.visible());
  ASSERT_TRUE(tray.show_balloon("Ctrl+Shift+V"));
  // Drawn from the font files at first; a while later their pages are let go.
  bool shown = false;
  std::size_t most_fonts = 0;
  EXPECT_TRUE(process_until([&] {
    shown = shown || balloon_shown();
    const std::size_t fonts = test::resident_font_file_mappings();
    most_fonts = std::max(most_fonts, fonts);
    return shown && most_fonts > 0 && fonts == 0;
  }));
  EXPECT_TRUE(shown);
  EXPECT_GT(most_fonts, 0u) << "the balloon drew its text from no font file";
}

// The text of the shown balloon, its labels one a line; empty while none is shown.
QString balloon_text() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->inherits("QBalloonTip") || !widget->isVisible()) continue;
    QStringList texts;
    for (const QLabel* label : widget->findChildren<QLabel*>()) texts.push_back(label->text());
    return texts.join('\n');
  }
  return {};
}

// The names a screen reader reads for the buttons of the shown balloon.
QStringList balloon_button_names() {
  QStringList names;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (!widget->inherits("QBalloonTip") || !widget->isVisible()) continue;
    for (QAbstractButton* button : widget->findChildren<QAbstractButton*>()) {
      QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(button);
      names.push_back(accessible != nullptr ? accessible->text(QAccessible::Name) : QString());
    }
  }
  return names;
}

// Closed as a click closes it: the balloon goes for good (a hidden one may be shown again as it is mapped).
void close_balloon() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (widget->inherits("QBalloonTip")) widget->close();
  }
  process_until([] { return balloon_text().isEmpty(); });
}

// A notice stands in the tooltip until another replaces it, and only a new one is to be told (once, in the
// balloon, with the hotkey's hint).
TEST(ResidentTrayX11, ANoticeIsToldOnceAndStaysInTheTooltip) {
  DesktopWithTray desktop;
  ASSERT_TRUE(desktop.start());
  application();
  auto [sender, receiver] = make_resident_command_channel();
  ResidentTray tray(sender);
  ASSERT_TRUE(tray.visible());
  ASSERT_TRUE(tray.show_balloon("Ctrl+Shift+V"));
  ASSERT_TRUE(process_until([] { return !balloon_text().isEmpty(); }));
  // Its close button, a bare cross, is read by a name.
  EXPECT_EQ(balloon_button_names(), QStringList{QString::fromUtf8("閉じる")});
  close_balloon();

  EXPECT_TRUE(tray.set_notice("履歴を保存できません。"));
  EXPECT_EQ(tray.icon().toolTip(), QString::fromUtf8("Rararodar\n履歴を保存できません。"));
  EXPECT_FALSE(process_until([] { return !balloon_text().isEmpty(); }, 1500ms)) << "the standing notice told itself";
  ASSERT_TRUE(tray.show_passing_notice("履歴を保存できません。"));
  EXPECT_TRUE(process_until([] { return balloon_text().contains(QString::fromUtf8("履歴を保存できません。")); }))
      << balloon_text().toStdString();
  EXPECT_TRUE(balloon_text().contains(QString::fromUtf8("Ctrl+Shift+V で画面を表示できます。")));
  close_balloon();

  const struct {
    const char* notice;
    const char* tooltip;
    bool to_tell;
  } steps[] = {
      {"履歴を保存できません。", "Rararodar\n履歴を保存できません。", false},  // the same again
      {"", "Rararodar", false},                                            // over
      {"退避しました。", "Rararodar\n退避しました。", true},
      {"別の知らせ", "Rararodar\n別の知らせ", true},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.notice);
    EXPECT_EQ(tray.set_notice(step.notice), step.to_tell);
    EXPECT_EQ(tray.icon().toolTip(), QString::fromUtf8(step.tooltip));
  }
}

TEST(ResidentTrayX11, WithoutATrayHostTheProgramSaysSoOnceAndItsHotkeysStillWork) {
  ASSERT_NO_FATAL_FAILURE(await_no_tray_host());
  auto [sender, receiver] = make_resident_command_channel();
  ::testing::internal::CaptureStderr();
  ResidentTray tray(sender);
  const std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(tray.visible());
  EXPECT_FALSE(tray.show_balloon("Ctrl+Shift+V"));
  EXPECT_EQ(said, "rararodar: no system tray found yet; the icon comes when one starts, and until then the hotkeys "
                  "and starting the program again show the window\n");

  auto generation = std::make_shared<HotkeyGeneration>();
  HotkeyConfig config{parse_double_tap_trigger("Ctrl+Shift+V"), HotkeyTrigger{}, HotkeyTrigger{}, HotkeyTrigger{}};
  auto host = ResidentHost::start(config, sender, generation);
  ASSERT_TRUE(host.has_value());
  ASSERT_TRUE(run_program("xdotool key ctrl+shift+v"));
  auto command = next_command_processing(receiver);
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->from_hotkey, 1);
  EXPECT_EQ(command->page, kPageHome);
}

TEST(ResidentTrayX11, ClosingTheMainWindowHidesItInstead) {
  application();
  auto [sender, receiver] = make_resident_command_channel();
  QRasterWindow window;
  window.resize(300, 200);
  auto hook = MainWindowCloseHook::install(&window, sender);
  ASSERT_NE(hook, nullptr);
  EXPECT_EQ(MainWindowCloseHook::install(&window, sender), nullptr);  // once per window
  window.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

  EXPECT_FALSE(window.close());
  EXPECT_TRUE(window.isVisible());
  auto command = receiver.try_receive();
  ASSERT_TRUE(command.has_value());
  EXPECT_EQ(command->command, kResidentHide);

  test::display_client().send_delete_window(static_cast<uint32_t>(window.winId()));
  auto from_manager = next_command_processing(receiver);
  ASSERT_TRUE(from_manager.has_value());
  EXPECT_EQ(from_manager->command, kResidentHide);
  EXPECT_TRUE(window.isVisible());

  // Without the hook the window closes as usual, and it can be hooked again.
  hook.reset();
  test::display_client().send_delete_window(static_cast<uint32_t>(window.winId()));
  EXPECT_TRUE(process_until([&] { return !window.isVisible(); }));
  EXPECT_FALSE(receiver.try_receive().has_value());
  EXPECT_NE(MainWindowCloseHook::install(&window, sender), nullptr);
}

TEST(ResidentTrayBalloon, ANoticeGoesBeforeTheHintAndIsCutTo255Units) {
  EXPECT_EQ(tray_notice_message("notice", "Ctrl+Shift+V"), QString::fromUtf8("notice\nCtrl+Shift+V で画面を表示できます。"));
  EXPECT_EQ(tray_notice_message("notice", ""), QString::fromUtf8("notice"));
  EXPECT_EQ(tray_notice_message(std::string(300, 'a'), "Ctrl+Shift+V"), QString(255, QChar('a')));
  EXPECT_EQ(tray_tooltip(""), QString::fromUtf8("Rararodar"));
  EXPECT_EQ(tray_tooltip("notice"), QString::fromUtf8("Rararodar\nnotice"));
}

TEST(ResidentTrayBalloon, MessageNamesTheHotkeyOrTheIconAndIsCutTo255Units) {
  EXPECT_EQ(tray_balloon_message("Ctrl+Shift+V"), QString::fromUtf8("Ctrl+Shift+V で画面を表示できます。"));
  EXPECT_EQ(tray_balloon_message(""), QString::fromUtf8("トレイアイコンから画面を表示できます。"));
  const QString cut = tray_balloon_message(std::string(300, 'a'));
  EXPECT_EQ(cut.size(), 255);
  EXPECT_EQ(cut, QString(255, QChar('a')));
}

}  // namespace
}  // namespace rararodar
