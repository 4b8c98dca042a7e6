#pragma once

// A program the test starts beside it: quiet, in its own process group, with default signal handling.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

extern char** environ;

namespace rararodar::test {

// Asks `pid` to end (SIGTERM) and waits for it. One that is still there after `grace` is killed, and the test's
// output says so: a program still starting can lose the request (a main loop told to quit before it runs goes
// on running), and a test must never wait on it for good.
inline void end_child(pid_t pid, std::string_view name, std::chrono::milliseconds grace = std::chrono::seconds(20)) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + grace;
  int status = 0;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      std::fprintf(stderr, "%.*s (pid %d) was still running %lld ms after SIGTERM: killed\n",
                   static_cast<int>(name.size()), name.data(), static_cast<int>(pid),
                   static_cast<long long>(grace.count()));
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

// A child program that is ended (`end_child`) when the object goes.
class ChildProgram {
 public:
  explicit ChildProgram(std::vector<std::string> argv) : name_(argv.empty() ? std::string() : argv.front()) {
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
  ~ChildProgram() { end(); }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;
  bool started() const { return pid_ > 0; }
  // Ends it now (`end_child`); nothing is left to end afterwards.
  void end(std::chrono::milliseconds grace = std::chrono::seconds(20)) {
    end_child(pid_, name_, grace);
    pid_ = -1;
  }
  pid_t pid() const { return pid_; }
  // Whether it has ended by itself (it is then waited for, and nothing is left to end).
  bool exited() {
    if (pid_ <= 0) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == 0) return false;
    pid_ = -1;
    return true;
  }

 private:
  std::string name_;
  pid_t pid_ = -1;
};

}  // namespace rararodar::test
