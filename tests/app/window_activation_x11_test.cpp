// Hide and activate against a real X server with a window manager: another client's window is on top
// until the main window is activated.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QQuickWindow>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "app/window_placement.h"

namespace rararodar {
namespace {

using namespace std::chrono_literals;

// The zero lets the server create the atom if nobody has used the name yet. A failed request gives
// XCB_ATOM_NONE, and free accepts the null reply.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
  auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(strlen(name)), name), nullptr);
  const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
  free(reply);
  return value;
}

// Reads a root window property as a list of window ids. A missing property and a failed request
// both give an empty list, which callers treat as "not there yet".
std::vector<xcb_window_t> root_windows(xcb_connection_t* c, const char* property) {
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
  auto* reply = xcb_get_property_reply(c, xcb_get_property(c, 0, root, atom(c, property), XCB_ATOM_WINDOW, 0, 4096),
                                       nullptr);
  std::vector<xcb_window_t> windows;
  if (reply != nullptr) {
    auto* data = static_cast<xcb_window_t*>(xcb_get_property_value(reply));
    // The value length is in bytes and each window id takes four.
    windows.assign(data, data + xcb_get_property_value_length(reply) / 4);
  }
  free(reply);
  return windows;
}

// Polls every 20 ms and processes Qt events meanwhile, because the window under test lives in this
// process and must answer the server. The condition is tried once more after the deadline.
bool wait_for(const std::function<bool()>& condition, std::chrono::milliseconds limit = 5s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    QGuiApplication::processEvents();
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

class WindowActivation : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Has to be set before the application object is made, which picks its platform plugin then.
    qputenv("QT_QPA_PLATFORM", "xcb");
    static int argc = 1;
    static char name[] = "app_window_activation_x11_tests";
    static char* argv[] = {name, nullptr};
    // QGuiApplication keeps references to argc and argv, so all of them are static and live as
    // long as it does.
    static QGuiApplication app(argc, argv);
  }

  void SetUp() override {
    other_ = xcb_connect(nullptr, nullptr);
    ASSERT_EQ(xcb_connection_has_error(other_), 0);
    // A window manager that follows the standard hints sets this property. One is started only if
    // none is running.
    if (root_windows(other_, "_NET_SUPPORTING_WM_CHECK").empty()) {
      window_manager_ = ::fork();
      // In the child, _exit ends the process if openbox cannot be started, so the child never goes
      // on to run the tests.
      if (window_manager_ == 0) {
        ::execlp("openbox", "openbox", static_cast<char*>(nullptr));
        ::_exit(127);
      }
      ASSERT_TRUE(wait_for([&] { return !root_windows(other_, "_NET_SUPPORTING_WM_CHECK").empty(); }));
    }
  }

  void TearDown() override {
    // The id stays -1 if the window manager was already there, so only the one started here is
    // stopped.
    if (window_manager_ > 0) {
      ::kill(window_manager_, SIGTERM);
      ::waitpid(window_manager_, nullptr, 0);
    }
    xcb_disconnect(other_);
  }

  // A plain window of another X client, mapped on top.
  xcb_window_t map_other_window() {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(other_)).data;
    const xcb_window_t window = xcb_generate_id(other_);
    xcb_create_window(other_, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 400, 300, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_map_window(other_, window);
    // xcb buffers its requests. Without the flush the window might not appear while the test waits
    // for it.
    xcb_flush(other_);
    return window;
  }

  // Position in the stacking order (bottom first) of the frame holding `client`, or -1.
  int stacking_position(xcb_window_t client) {
    // The list runs from bottom to top, so a higher index means a window nearer the top.
    const auto stack = root_windows(other_, "_NET_CLIENT_LIST_STACKING");
    for (size_t i = 0; i < stack.size(); ++i) {
      if (stack[i] == client) return static_cast<int>(i);
    }
    return -1;
  }

  bool mapped(xcb_window_t window) {
    auto* reply = xcb_get_window_attributes_reply(other_, xcb_get_window_attributes(other_, window), nullptr);
    const bool viewable = reply != nullptr && reply->map_state != XCB_MAP_STATE_UNMAPPED;
    free(reply);
    return viewable;
  }

  xcb_connection_t* other_ = nullptr;
  pid_t window_manager_ = -1;
};

TEST_F(WindowActivation, ActivateRaisesAboveAnotherClientAndHideUnmaps) {
  QQuickWindow main;
  main.resize(300, 200);
  main.show();
  const auto ours = static_cast<xcb_window_t>(main.winId());
  // A position of 0 or more means that the window manager has taken the window over. The stacking
  // comparison below is meaningful only after that.
  ASSERT_TRUE(wait_for([&] { return stacking_position(ours) >= 0; }));

  const xcb_window_t other = map_other_window();
  // The other window must really be on top first, or the activation would have nothing to prove.
  ASSERT_TRUE(wait_for([&] { return stacking_position(other) > stacking_position(ours); }));

  EXPECT_TRUE(activate_window(main));
  EXPECT_TRUE(wait_for([&] { return stacking_position(ours) > stacking_position(other); }));
  // Being raised and being active are separate states, so the active window is checked as well.
  EXPECT_TRUE(wait_for([&] {
    const auto active = root_windows(other_, "_NET_ACTIVE_WINDOW");
    return !active.empty() && active[0] == ours;
  }));

  EXPECT_TRUE(hide_main_window(main));
  EXPECT_TRUE(wait_for([&] { return !mapped(ours); }));
  xcb_destroy_window(other_, other);
  xcb_flush(other_);
}

}  // namespace
}  // namespace rararodar
