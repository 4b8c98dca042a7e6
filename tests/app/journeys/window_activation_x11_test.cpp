// Hide and activate against a real X server with a window manager: another client's window is on top
// until the main window is activated.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>

#include "app/window/window_placement.h"
#include "platform/x11/x11_desktop_windows.h"
#include "support/window_manager.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

// Generous: on a loaded machine a window manager that has just started can take seconds to list a new window.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    QGuiApplication::processEvents();
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

// Position in the stacking order (bottom first), or -1 when the window manager does not list it.
int stacking_position(X11DesktopWindows& desktop, std::uint32_t window) {
  const auto stack = desktop.stacking_order();
  const auto found = std::ranges::find(stack, window);
  return found == stack.end() ? -1 : static_cast<int>(found - stack.begin());
}

TEST(WindowActivation, ActivateRaisesAboveAnotherClientAndHideUnmaps) {
  qputenv("QT_QPA_PLATFORM", "xcb");
  int argc = 1;
  char name[] = "app_window_activation_x11_tests";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);

  auto desktop = X11DesktopWindows::open();
  ASSERT_TRUE(desktop);
  test::WindowManager window_manager([&] { return desktop->has_window_manager(); });
  ASSERT_TRUE(window_manager.ready());

  {
    QQuickWindow main;
    main.resize(300, 200);
    main.show();
    const auto ours = static_cast<std::uint32_t>(main.winId());
    EXPECT_TRUE(wait_for([&] { return stacking_position(*desktop, ours) >= 0; }));

    const std::uint32_t other = desktop->map_plain_window(400, 300);
    ASSERT_NE(other, 0u);
    EXPECT_TRUE(wait_for([&] { return stacking_position(*desktop, other) > stacking_position(*desktop, ours); }));

    EXPECT_TRUE(activate_window(main));
    EXPECT_TRUE(wait_for([&] { return stacking_position(*desktop, ours) > stacking_position(*desktop, other); }));
    EXPECT_TRUE(wait_for([&] { return desktop->active_window() == ours; }));
    EXPECT_EQ(desktop->window_process(ours), static_cast<std::uint32_t>(::getpid()));

    EXPECT_TRUE(hide_main_window(main));
    EXPECT_TRUE(wait_for([&] { return !desktop->is_mapped(ours); }));
    desktop->destroy_window(other);
  }
}

}  // namespace
}  // namespace rararodar
