// A copier that knows nothing of the clipboard's state: it starts `xclip -selection clipboard -i` on a fixed
// grid, one start every <spacing> ms, each with its own text "<prefix>-<n>", and never waits for one before
// starting the next. Used by the copy grid benchmark as the other program on the desktop.
//
//   grid_copier <spacing-ms> <count> <prefix>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

namespace {

bool start_copy(const std::string& text) {
  int input[2];
  if (::pipe2(input, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, input[0], 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  char* argv[] = {const_cast<char*>("xclip"), const_cast<char*>("-selection"), const_cast<char*>("clipboard"),
                  const_cast<char*>("-i"), nullptr};
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(input[0]);
  // The text is far below a pipe's capacity: the write never blocks.
  const bool written = spawned == 0 && ::write(input[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(input[1]);
  return written;
}

void reap_finished() {
  while (::waitpid(-1, nullptr, WNOHANG) > 0) {
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: grid_copier <spacing-ms> <count> <prefix>\n");
    return 2;
  }
  const std::chrono::milliseconds spacing{std::atoi(argv[1])};
  const int count = std::atoi(argv[2]);
  const std::string prefix = argv[3];
  ::signal(SIGPIPE, SIG_IGN);
  const auto start = std::chrono::steady_clock::now();
  int failed = 0;
  for (int n = 0; n < count; ++n) {
    std::this_thread::sleep_until(start + n * spacing);
    if (!start_copy(prefix + "-" + std::to_string(n))) ++failed;
    reap_finished();
  }
  // The last xclip keeps the clipboard until someone else takes it; the earlier ones end as they lose it.
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (std::chrono::steady_clock::now() < give_up) {
    reap_finished();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::printf("%d\n", failed);
  return failed == 0 ? 0 : 1;
}
