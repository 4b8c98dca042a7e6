#pragma once

// A desktop for the resident tests on the display the tests run on: child programs (window manager, tray
// host, key presses) started and ended by their own process ids, and waits that poll with a deadline.

#include "resident/resident_command.h"

#include "platform/x11/x11_desktop_test_client.h"
#include "support/child_program.h"

#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace rararodar::test {

// Runs a program to its end; true when it exited with 0.
inline bool run_program(const std::string& command_line) { return std::system((command_line + " >/dev/null 2>&1").c_str()) == 0; }

inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(30),
                       std::chrono::milliseconds poll = std::chrono::milliseconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(poll);
  }
  return true;
}

// The test's own client of the display, opened once: a test that connected anew at every poll would make
// other programs' connections to the display fail now and then.
inline X11DesktopTestClient& display_client() {
  static std::unique_ptr<X11DesktopTestClient> client = X11DesktopTestClient::open();
  if (!client) std::abort();
  return *client;
}

inline bool selection_has_owner(const char* name) { return display_client().selection_has_owner(name); }

// A window manager owns the screen's selection and has said so on the root window.
inline bool window_manager_running() {
  return selection_has_owner("WM_S0") && run_program("xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'");
}

// Every command that arrives within `window`.
inline std::vector<ResidentCommand> collect_commands(ResidentCommandReceiver& receiver, std::chrono::milliseconds window) {
  std::vector<ResidentCommand> commands;
  const auto end = std::chrono::steady_clock::now() + window;
  while (std::chrono::steady_clock::now() < end) {
    while (auto command = receiver.try_receive()) commands.push_back(std::move(*command));
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return commands;
}

// The commands that arrive until `count` have come (within `limit`) and within `quiet` after that: a loaded
// machine can deliver a key's command late, and one too many must still be seen.
inline std::vector<ResidentCommand> collect_commands(ResidentCommandReceiver& receiver, std::size_t count,
                                                     std::chrono::milliseconds quiet,
                                                     std::chrono::milliseconds limit = std::chrono::seconds(30)) {
  std::vector<ResidentCommand> commands;
  wait_until([&] {
    while (auto command = receiver.try_receive()) commands.push_back(std::move(*command));
    return commands.size() >= count;
  }, limit, std::chrono::milliseconds(5));
  for (auto& command : collect_commands(receiver, quiet)) commands.push_back(std::move(command));
  return commands;
}

// The first command within `timeout`, or nothing.
inline std::optional<ResidentCommand> next_command(ResidentCommandReceiver& receiver,
                                                   std::chrono::milliseconds timeout = std::chrono::seconds(30)) {
  std::optional<ResidentCommand> command;
  wait_until([&] { return (command = receiver.try_receive()).has_value(); }, timeout);
  return command;
}

}  // namespace rararodar::test
