#include "support/xclip_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace rararodar::test {

namespace {

bool wait_for_exit(pid_t pid, std::chrono::steady_clock::time_point deadline, int& status) {
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return true;
    if (done < 0 && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::usleep(1000);
  }
}

}  // namespace

std::optional<ProgramOutcome> run_program(const std::vector<std::string>& argv, std::string_view input,
                                          bool keep_output, std::chrono::milliseconds timeout) {
  int input_pipe[2];
  int output_pipe[2] = {-1, -1};
  if (::pipe2(input_pipe, O_CLOEXEC) != 0) return std::nullopt;
  if (keep_output && ::pipe2(output_pipe, O_CLOEXEC) != 0) return std::nullopt;
  // posix_spawn, not fork: a fork copies the page tables of this (large, many-threaded) test process and
  // stalls its other threads meanwhile, which the clipboard races under test would feel.
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, input_pipe[0], 0);
  if (keep_output) {
    ::posix_spawn_file_actions_adddup2(&actions, output_pipe[1], 1);
  } else {
    ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    ::close(input_pipe[0]);
    ::close(input_pipe[1]);
    if (keep_output) {
      ::close(output_pipe[0]);
      ::close(output_pipe[1]);
    }
    return std::nullopt;
  }
  ::close(input_pipe[0]);
  if (keep_output) ::close(output_pipe[1]);
  ::signal(SIGPIPE, SIG_IGN);

  const auto deadline = std::chrono::steady_clock::now() + timeout;
  ProgramOutcome outcome;
  size_t written = 0;
  int input_fd = input_pipe[1];
  int output_fd = keep_output ? output_pipe[0] : -1;
  if (input.empty()) {
    ::close(input_fd);
    input_fd = -1;
  }
  while ((input_fd >= 0 || output_fd >= 0) && std::chrono::steady_clock::now() < deadline) {
    pollfd fds[2] = {{input_fd, POLLOUT, 0}, {output_fd, POLLIN, 0}};
    if (::poll(fds, 2, 50) < 0 && errno != EINTR) break;
    if (input_fd >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t n = ::write(input_fd, input.data() + written, input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 || written == input.size()) {
        ::close(input_fd);
        input_fd = -1;
      }
    }
    if (output_fd >= 0 && (fds[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char buffer[65536];
      const ssize_t n = ::read(output_fd, buffer, sizeof buffer);
      if (n > 0) {
        outcome.output.append(buffer, static_cast<size_t>(n));
      } else {
        ::close(output_fd);
        output_fd = -1;
      }
    }
  }
  if (input_fd >= 0) ::close(input_fd);
  if (output_fd >= 0) ::close(output_fd);
  int status = 0;
  if (!wait_for_exit(pid, deadline, status)) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    return std::nullopt;
  }
  outcome.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return outcome;
}

std::unique_ptr<RacingXclip> RacingXclip::start(std::string_view data) {
  // What xclip says goes to a file that is gone from its folder at once: this side reads it through its own
  // descriptor, and xclip, writing to a file, can never be ended by a closed pipe while it owns the clipboard.
  char said_path[] = "/tmp/rararodar-xclip-said-XXXXXX";
  const int said_fd = ::mkstemp(said_path);
  if (said_fd < 0) return nullptr;
  int input_pipe[2];
  if (::pipe2(input_pipe, O_CLOEXEC) != 0) {
    ::unlink(said_path);
    ::close(said_fd);
    return nullptr;
  }
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, input_pipe[0], 0);
  ::posix_spawn_file_actions_addopen(&actions, 1, said_path, O_WRONLY | O_APPEND, 0);
  ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<std::string> argv = {"xclip", "-selection", "clipboard", "-i", "-quiet"};
  std::vector<char*> args;
  for (auto& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  ::unlink(said_path);
  ::close(input_pipe[0]);
  if (spawned != 0) {
    ::close(input_pipe[1]);
    ::close(said_fd);
    return nullptr;
  }
  ::signal(SIGPIPE, SIG_IGN);
  // A copy of a few bytes fits the pipe whole; xclip reads all of it before it asks for the clipboard.
  const bool written = ::write(input_pipe[1], data.data(), data.size()) == static_cast<ssize_t>(data.size());
  ::close(input_pipe[1]);
  auto xclip = std::unique_ptr<RacingXclip>(new RacingXclip(pid, said_fd));
  return written ? std::move(xclip) : nullptr;
}

RacingXclip::~RacingXclip() {
  if (!ended()) {
    ::kill(pid_, SIGKILL);  // still its own child: not yet waited for
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  ::close(said_fd_);
}

bool RacingXclip::ended() {
  if (ended_) return true;
  int status = 0;
  ended_ = ::waitpid(pid_, &status, WNOHANG) == pid_;
  return ended_;
}

bool RacingXclip::wait_until_asked_or_ended(std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    char buffer[256];
    for (ssize_t n; (n = ::read(said_fd_, buffer, sizeof buffer)) > 0;) said_.append(buffer, static_cast<size_t>(n));
    if (asked()) return true;
    if (ended()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ::usleep(2'000);
  }
}

bool xclip_copy(std::string_view data, const std::string& target) {
  // In the foreground xclip says when it owns the clipboard. A shell starts it in the background with that
  // message going to a file, so it goes on answering after this returns, as the forking xclip does. Reading
  // the copy back instead would race a clipboard manager that takes the clipboard over with its own bytes.
  char folder_name[] = "/tmp/rararodar-xclip-XXXXXX";
  if (::mkdtemp(folder_name) == nullptr) return false;
  const std::filesystem::path folder(folder_name);
  const std::filesystem::path input = folder / "input";
  const std::filesystem::path said = folder / "said";
  const std::filesystem::path pid_file = folder / "pid";
  bool owned = false;
  if (std::ofstream(input, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()))) {
    std::vector<std::string> argv = {
        "sh", "-c", R"(in=$1 said=$2 pid=$3; shift 3
xclip -selection clipboard -i -quiet "$@" < "$in" > "$said" 2>&1 &
echo $! > "$pid")",
        "sh", input.string(), said.string(), pid_file.string()};
    if (!target.empty()) argv.insert(argv.end(), {"-t", target});
    // A loaded X server may refuse a connection now and then; xclip then ends before it owns anything.
    for (int attempt = 0; attempt < 3 && !owned; ++attempt) {
      auto started = run_program(argv, {}, false, std::chrono::seconds(10));
      if (!started || started->exit_status != 0) continue;
      std::ifstream pid_text(pid_file);
      pid_t pid = 0;
      if (!(pid_text >> pid)) continue;
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream said_text(said);
        const std::string text((std::istreambuf_iterator<char>(said_text)), std::istreambuf_iterator<char>());
        if (text.find("Waiting for selection requests") != std::string::npos) {
          owned = true;
          break;
        }
        if (::kill(pid, 0) != 0) break;  // ended without owning it
        ::usleep(5'000);
      }
    }
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);  // xclip has read its input whole before it takes the clipboard
  return owned;
}

std::optional<std::string> xclip_paste(const std::string& target) {
  std::vector<std::string> argv = {"xclip", "-selection", "clipboard", "-o"};
  if (!target.empty()) argv.insert(argv.end(), {"-t", target});
  for (int attempt = 0; attempt < 3; ++attempt) {
    auto outcome = run_program(argv, {}, true, std::chrono::seconds(20));
    if (outcome && outcome->exit_status == 0) return std::move(outcome->output);
  }
  return std::nullopt;
}

}  // namespace rararodar::test
