#pragma once

// A desktop for the resident tests on the display the tests run on: child programs (window manager, tray
// host, key presses) started and ended by their own process ids, and waits that poll with a deadline.

#include "resident/resident_command.h"

#include "platform/x11/x11_desktop_test_client.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace rararodar::test {

// A child program that is ended (SIGTERM, then waited for) when the object goes.
class ChildProgram {
 public:
  explicit ChildProgram(std::vector<std::string> argv) {
    std::vector<char*> args;
    for (auto& arg : argv) args.push_back(arg.data());
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child starts with default signal handling and nothing blocked, whatever the test process set up.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETPGROUP);
    if (posix_spawnp(&pid_, args[0], &actions, &attributes, args.data(), environ) != 0) pid_ = -1;
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
  }
  ~ChildProgram() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;
  bool started() const { return pid_ > 0; }

 private:
  pid_t pid_ = -1;
};

// Runs a program to its end; true when it exited with 0.
inline bool run_program(const std::string& command_line) { return std::system((command_line + " >/dev/null 2>&1").c_str()) == 0; }

inline bool wait_until(const std::function<bool()>& condition,
                       std::chrono::milliseconds timeout = std::chrono::seconds(5),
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

// The first command within `timeout`, or nothing.
inline std::optional<ResidentCommand> next_command(ResidentCommandReceiver& receiver,
                                                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  std::optional<ResidentCommand> command;
  wait_until([&] { return (command = receiver.try_receive()).has_value(); }, timeout);
  return command;
}

}  // namespace rararodar::test
