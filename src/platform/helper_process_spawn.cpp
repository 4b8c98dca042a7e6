/*
 * Starts a child through posix_spawn, with its process group, signal mask and descriptors set by
 * spawn attributes and file actions. The file actions run in the child in the order they are added
 * here, so that order matters.
 */
#include "platform/helper_process_spawn.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>

extern char** environ;

namespace rararodar {

std::optional<pid_t> spawn_helper_process(std::vector<std::string> argv, const std::vector<std::string>* environment,
                                          int inherited) {
  // dup2 onto itself would leave close-on-exec set.
  if (argv.empty() || inherited == 3) return std::nullopt;
  // These pointers lead into the strings of `argv`, which must stay unchanged until posix_spawn
  // returns; the closing nullptr marks the end of the list.
  std::vector<char*> arguments;
  for (auto& argument : argv) arguments.push_back(argument.data());
  arguments.push_back(nullptr);
  std::vector<std::string> environment_copy;
  std::vector<char*> envp;
  if (environment != nullptr) {
    environment_copy = *environment;
    for (auto& entry : environment_copy) envp.push_back(entry.data());
    envp.push_back(nullptr);
  }
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  ::posix_spawnattr_init(&attributes);
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
  ::posix_spawnattr_setpgroup(&attributes, 0);
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // With `inherited` 7, descriptor 7 is copied to 3 and everything from 4 up is closed, 7
  // included; with -1, closing starts at 3.
  int first_closed = 3;
  if (inherited >= 0) {
    ::posix_spawn_file_actions_adddup2(&actions, inherited, 3);
    first_closed = 4;
  }
  ::posix_spawn_file_actions_addclosefrom_np(&actions, first_closed);
  pid_t pid = -1;
  const int failed = ::posix_spawn(&pid, arguments[0], &actions, &attributes, arguments.data(),
                                   environment != nullptr ? envp.data() : environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::posix_spawnattr_destroy(&attributes);
  if (failed != 0) return std::nullopt;
  return pid;
}

}  // namespace rararodar
