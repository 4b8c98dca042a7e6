// The paste into the window that had the focus, on a real display with a window manager and a terminal.
#include "platform/x11/x11_paste_desktop.h"

#include "platform/x11/x11_bare_test_window.h"

#include "common/clock.h"
#include "support/temp_folder.h"
#include "support/window_manager.h"
#include "support/xclip_runner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>
#include <vector>

namespace rararodar {
namespace {

// Generous: a loaded machine takes seconds to start a terminal and hand it the focus.
bool wait_for(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool window_manager_running() { return x11_window_manager_running(""); }

// The desktop with its own window manager, started before any window of a test is mapped.
class X11PasteDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Another window manager on the display would keep ours from starting and decide the focus itself.
    ASSERT_FALSE(window_manager_running()) << "the test display already has a window manager";
    desktop = open_x11_paste_desktop("");
    ASSERT_NE(desktop, nullptr);
    // A window mapped before the window manager runs is never given the focus.
    window_manager.emplace(window_manager_running);
    ASSERT_TRUE(window_manager->ready());
  }

  std::unique_ptr<PasteDesktop> desktop;
  std::optional<test::WindowManager> window_manager;
};

TEST_F(X11PasteDesktopTest, PastesTheClipboardIntoTheWindowThatHadTheFocusOnce) {

  test::TempFolder folder("paste");
  const auto ready = folder.path() / "ready";
  const auto typed = folder.path() / "typed";
  // xterm reads Ctrl+V as "insert the next key literally" unless told to paste the clipboard on it. The
  // shell marks when its terminal reads keys one by one, so nothing is typed before anyone listens.
  test::ChildProgram terminal(
      {"xterm", "-xrm", "XTerm*VT100.translations: #override Ctrl<Key>V: insert-selection(CLIPBOARD)", "-e", "sh", "-c",
       "stty -icanon -echo && touch '" + ready.string() + "' && head -c 12 > '" + typed.string() + "'"});
  ASSERT_GT(terminal.pid(), 0);
  ASSERT_TRUE(wait_for([&] { return std::filesystem::exists(ready); }));
  std::optional<DesktopWindow> target;
  ASSERT_TRUE(wait_for([&] {
    target = desktop->active_window();
    return target && target->process_id == terminal.pid();
  })) << "the terminal never got the focus";
  EXPECT_EQ(target->process_start, process_start_ticks(terminal.pid()));

  // Owned by the new xclip before the paste: the terminal would paste what the clipboard held before.
  ASSERT_TRUE(test::xclip_copy("pasted text!"));
  PasteTargetSlot slot("paste target");
  MonotonicClock clock;
  ASSERT_TRUE(arm_paste_target(slot, *desktop, clock));
  EXPECT_EQ(paste_to_target(slot, *desktop, clock), PasteOutcome::Pasted);
  EXPECT_TRUE(wait_for([&] { return read_file(typed) == "pasted text!"; })) << read_file(typed);
  EXPECT_EQ(paste_to_target(slot, *desktop, clock), PasteOutcome::NoTarget);
}

TEST_F(X11PasteDesktopTest, AWindowThatNamesNoOwnerIsPastedIntoByItsIdWhileItExists) {
  auto bare = X11BareTestWindow::open();
  ASSERT_TRUE(bare);
  X11BareTestWindow& window = *bare;
  // The user clicks it, as a window manager may not focus a new window that names nothing of itself. Named
  // active is not enough: the root keeps the last manager's active window, and X ids come again in the next
  // test process; the keys go where the server's focus is.
  ASSERT_TRUE(wait_for([&] {
    auto active = desktop->active_window();
    if (!(active && active->window == window.id()) && !desktop->activate(window.id())) return false;
    return window.has_input_focus();
  })) << "the window never got the focus";
  EXPECT_EQ(desktop->active_window(), (DesktopWindow{window.id(), 0, 0}));

  PasteTargetSlot slot("paste target");
  MonotonicClock clock;
  ASSERT_TRUE(arm_paste_target(slot, *desktop, clock, static_cast<std::int32_t>(::getpid())));
  EXPECT_EQ(paste_to_target(slot, *desktop, clock), PasteOutcome::Pasted);
  EXPECT_TRUE(wait_for([&] { return window.control_presses() == 1; })) << window.control_presses();

  // Once it is gone the id means nothing: the paste is refused and says so.
  ASSERT_TRUE(arm_paste_target(slot, *desktop, clock));
  window.destroy();
  EXPECT_TRUE(wait_for([&] { return !desktop->describe_window(window.id()); }));
  EXPECT_EQ(paste_to_target(slot, *desktop, clock), PasteOutcome::TargetChanged);
}

}  // namespace
}  // namespace rararodar
