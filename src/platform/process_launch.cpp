/*
 * Spawns a program in a session of its own and watches it for a limited time. SpawnSetup supplies
 * the child's input, session and signal state, and wait_until polls for an early exit. A zero exit
 * within the wait counts as success, and so does still running at its end; in that case a detached
 * thread takes over the waiting, so the child does not stay behind as a zombie.
 */
#include "platform/process_launch.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <thread>

extern char** environ;

namespace rararodar {
namespace {

// Owns the two posix_spawn objects of one launch. Each step runs only when those before it
// succeeded, so ok() speaks for the whole setup. Copies are barred because two destructors would
// destroy the same objects.
class SpawnSetup {
 public:
  SpawnSetup() {
    ok_ = posix_spawn_file_actions_init(&actions_) == 0;
    ok_ = ok_ && posix_spawnattr_init(&attributes_) == 0;
    ok_ = ok_ && posix_spawn_file_actions_addopen(&actions_, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0;
    ok_ = ok_ && posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK |
                                                            POSIX_SPAWN_SETSIGDEF) == 0;
    sigset_t none;
    sigemptyset(&none);
    ok_ = ok_ && posix_spawnattr_setsigmask(&attributes_, &none) == 0;
    // Ignored signals stay ignored across exec, so they are put back to their defaults for the
    // child.
    sigset_t defaults;
    sigfillset(&defaults);
    ok_ = ok_ && posix_spawnattr_setsigdefault(&attributes_, &defaults) == 0;
  }
  ~SpawnSetup() {
    posix_spawn_file_actions_destroy(&actions_);
    posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup&) = delete;
  SpawnSetup& operator=(const SpawnSetup&) = delete;

  bool ok() const { return ok_; }
  const posix_spawn_file_actions_t* actions() const { return &actions_; }
  const posix_spawnattr_t* attributes() const { return &attributes_; }

 private:
  bool ok_ = false;
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
};

// Waits for `pid` until the deadline; nothing when it is still running.
std::optional<int> wait_until(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  // The child is checked before the clock, so even a wait of zero notices one that has already
  // ended.
  for (;;) {
    int status = 0;
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) return 0;  // already collected elsewhere: nothing to report
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

}  // namespace

std::expected<void, LaunchError> launch_detached(const std::vector<std::string>& argv,
                                                 std::chrono::milliseconds wait_for_exit) {
  if (argv.empty() || argv.front().empty()) return std::unexpected(LaunchError::SpawnFailed);
  std::vector<char*> arguments;
  arguments.reserve(argv.size() + 1);
  // The pointers borrow the caller's strings, which outlive the spawn call.
  for (const std::string& argument : argv) arguments.push_back(const_cast<char*>(argument.c_str()));
  arguments.push_back(nullptr);

  SpawnSetup setup;
  if (!setup.ok()) return std::unexpected(LaunchError::SpawnFailed);
  pid_t pid = 0;
  if (posix_spawnp(&pid, arguments[0], setup.actions(), setup.attributes(), arguments.data(), environ) != 0) {
    return std::unexpected(LaunchError::SpawnFailed);
  }
  const auto status = wait_until(pid, std::chrono::steady_clock::now() + wait_for_exit);
  if (!status) {
    std::thread([pid] {
      int ignored = 0;
      while (waitpid(pid, &ignored, 0) < 0 && errno == EINTR) {
      }
    }).detach();
    return {};
  }
  if (WIFEXITED(*status) && WEXITSTATUS(*status) == 0) return {};
  return std::unexpected(LaunchError::ExitedWithFailure);
}

}  // namespace rararodar
