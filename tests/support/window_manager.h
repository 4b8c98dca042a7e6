#pragma once

// A window manager on the test display for the tests that need one: openbox, started when none runs there
// and stopped again when the test is done with it.

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/child_program.h"

namespace rararodar::test {

class WindowManager {
 public:
  // `running` tells whether a window manager runs on the display now. Right after the clients of an earlier
  // test went away the display can refuse a new client for some seconds: a window manager that could not
  // connect has exited, and another one is started, until `limit`.
  explicit WindowManager(std::function<bool()> running,
                         std::vector<std::string> command = {"openbox", "--sm-disable"},
                         std::chrono::milliseconds limit = std::chrono::seconds(30))
      : running_(std::move(running)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!running_()) {
      if (std::chrono::steady_clock::now() >= deadline) return;
      if (!started_ || started_->exited()) started_ = std::make_unique<ChildProgram>(command);
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ready_ = !started_ || manages_a_new_window(deadline);
  }
  // Stops the one it started, and waits until it is gone from the display so the next test starts clean:
  // a manager still listed there while the server lets it go would be taken by the next test for a running
  // one, and go from under its windows. A loaded server can take seconds.
  ~WindowManager() {
    if (!started_) return;
    started_.reset();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (running_() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  // Whether a window manager ran on the display within the limit, found there or started.
  bool ready() const { return ready_; }

 private:
  // Holding its selection is not managing yet: a window mapped while the manager still starts up can stay
  // unmanaged for good, and the root keeps naming the last manager's active window, an id the next test's
  // windows get again. A probe window that the manager takes in shows it has started.
  static bool manages_a_new_window(std::chrono::steady_clock::time_point deadline) {
    while (std::chrono::steady_clock::now() < deadline) {
      ChildProgram probe({"xmessage", "-title", "window-manager-probe", "-timeout", "30", "probe"});
      for (int poll = 0; poll < 30 && std::chrono::steady_clock::now() < deadline; ++poll) {
        if (std::system("xprop -name window-manager-probe WM_STATE 2>/dev/null | grep -q 'window state'") == 0) {
          return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
    return false;
  }

  std::function<bool()> running_;
  std::unique_ptr<ChildProgram> started_;
  bool ready_ = false;
};

}  // namespace rararodar::test
