#pragma once

// A desktop for the resident tests on the display the tests run on: child programs (window manager, tray
// host, key presses) started and ended by their own process ids, and waits that poll with a deadline.

#include "resident/resident_command.h"

#include <X11/keysym.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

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

namespace rararodar::testing {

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

// Whether some client owns the selection `name` on screen 0. One connection serves every question: a test
// that connected anew at each poll would make other programs' connections to the display fail now and then.
inline bool selection_has_owner(const char* name) {
  static xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
  if (xcb_connection_has_error(connection)) return false;
  auto* atom = xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name),
                                     nullptr);
  if (!atom) return false;
  auto* owner = xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
  const bool owned = owner && owner->owner != XCB_WINDOW_NONE;
  std::free(owner);
  std::free(atom);
  return owned;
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

// The first command within `timeout`, or nothing.
inline std::optional<ResidentCommand> next_command(ResidentCommandReceiver& receiver,
                                                   std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  std::optional<ResidentCommand> command;
  wait_until([&] { return (command = receiver.try_receive()).has_value(); }, timeout);
  return command;
}

// Another client of the display: grabs keys as a rival program would, and types through XTest.
class OtherClient {
 public:
  OtherClient() : connection_(xcb_connect(nullptr, nullptr)) {
    root_ = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    symbols_ = xcb_key_symbols_alloc(connection_);
  }
  ~OtherClient() {
    xcb_key_symbols_free(symbols_);
    xcb_disconnect(connection_);
  }
  OtherClient(const OtherClient&) = delete;
  OtherClient& operator=(const OtherClient&) = delete;

  xcb_keycode_t keycode(xcb_keysym_t keysym) {
    xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols_, keysym);
    const xcb_keycode_t code = codes ? codes[0] : 0;
    std::free(codes);
    return code;
  }
  // True when the server gave the grab (no other client holds it).
  bool grab(uint16_t modifiers, xcb_keysym_t keysym) {
    auto cookie = xcb_grab_key_checked(connection_, 1, root_, modifiers, keycode(keysym), XCB_GRAB_MODE_ASYNC,
                                       XCB_GRAB_MODE_ASYNC);
    xcb_generic_error_t* error = xcb_request_check(connection_, cookie);
    std::free(error);
    return error == nullptr;
  }
  void ungrab(uint16_t modifiers, xcb_keysym_t keysym) {
    xcb_ungrab_key(connection_, keycode(keysym), root_, modifiers);
    xcb_flush(connection_);
  }
  void press(xcb_keysym_t keysym) { fake(XCB_KEY_PRESS, keysym); }
  void release(xcb_keysym_t keysym) { fake(XCB_KEY_RELEASE, keysym); }

 private:
  void fake(uint8_t type, xcb_keysym_t keysym) {
    xcb_test_fake_input(connection_, type, keycode(keysym), XCB_CURRENT_TIME, root_, 0, 0, 0);
    xcb_aux_sync();
  }
  void xcb_aux_sync() {
    // A round trip, so the server has handled the fake event before the caller goes on.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
  }
  xcb_connection_t* connection_;
  xcb_window_t root_ = XCB_WINDOW_NONE;
  xcb_key_symbols_t* symbols_ = nullptr;
};

}  // namespace rararodar::testing
