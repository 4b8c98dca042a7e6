/*
 * Runs the measured program as a child process on a throwaway home and observes it from outside.
 * start() builds the home, a private session bus and the environment, then spawns the program with
 * its standard error on a pipe. A reader thread drains that pipe and sorts its lines into frame
 * times and other messages; both are shared with the caller's thread under mutex_. Processor time
 * comes from /proc, and the shown window from xdotool. start() has to succeed before the waiting
 * calls can report anything, and the destructor takes it all down again.
 */
#include "resident_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/xclip_runner.h"

namespace rararodar::bench {
namespace fs = std::filesystem;

// Where the session's notification server writes what it was handed, in the program's home.
constexpr char kNoticesLog[] = "notices.log";

std::string program_to_measure(const char* built) {
  const char* other = std::getenv("RARARODAR_BENCH_PROGRAM");
  // A variable that is set but empty counts as unset.
  return other != nullptr && *other != '\0' ? other : built;
}

bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // The condition is tested before the deadline, so it is tried at least once even with a limit of
  // zero. A slow condition can overrun the limit, since the clock is read only between tries.
  while (!condition()) {
    if (Clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::optional<uint32_t> shown_window() {
  auto found = rararodar::test::run_program({"xdotool", "search", "--onlyvisible", "--name", "^Rararodar Native$"}, "",
                                            true, std::chrono::seconds(5));
  if (!found || found->exit_status != 0 || found->output.empty()) return std::nullopt;
  try {
    // xdotool prints one window id per line and stoul stops at the first character that is no
    // digit, so with several matches the first one is taken.
    return static_cast<uint32_t>(std::stoul(found->output));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

bool ResidentProgram::start(const std::string& program, const std::vector<std::string>& extra_environment,
                            const HomePreparation& prepare_home) {
  char pattern[] = "/tmp/rararodar-footprint-bench-XXXXXX";
  if (mkdtemp(pattern) == nullptr) return false;
  // Set as soon as the folder exists, so the destructor removes it even when a later step of the
  // start fails.
  home_ = pattern;
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    // The caller's own home, XDG folders and Qt settings must not reach the measured program; the
    // rest, DISPLAY among it, passes through.
    if (text.starts_with("HOME=") || text.starts_with("XDG_") || text.starts_with("QT_")) continue;
    environment.emplace_back(text);
  }
  environment.push_back("HOME=" + home_.string());
  environment.push_back("XDG_DATA_HOME=" + (home_ / "data").string());
  environment.push_back("XDG_CONFIG_HOME=" + (home_ / "config").string());
  environment.push_back("XDG_STATE_HOME=" + (home_ / "state").string());
  // A desktop's notification server, which takes the start-up notice when no tray host runs: the window stays
  // hidden, as on a desktop.
  session_bus_ = test::PrivateSessionBus::start(home_ / "bus");
  if (!session_bus_ || !session_bus_->serve_notifications(RARARODAR_NOTIFICATION_SERVER, home_ / kNoticesLog)) {
    return false;
  }
  environment.push_back("DBUS_SESSION_BUS_ADDRESS=" + session_bus_->address());
  // One line on standard error for each frame the scene graph draws.
  environment.push_back("QT_LOGGING_RULES=qt.scenegraph.time.renderloop=true");
  environment.insert(environment.end(), extra_environment.begin(), extra_environment.end());
  if (prepare_home) {
    const std::vector<std::string> prepared = prepare_home(home_);
    environment.insert(environment.end(), prepared.begin(), prepared.end());
  }
  std::vector<char*> envp;
  // These pointers lead into the strings of `environment`, which must not change from here until
  // the spawn.
  for (auto& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  int pipe_ends[2];
  // Close-on-exec keeps the child from inheriting either end as such; the copy made on descriptor
  // 2 loses the flag and stays open. The parent closes its own write end after the spawn, or the
  // reader would never see the end of the pipe.
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) return false;
  std::string path = program;
  char* argv[] = {path.data(), nullptr};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], 2);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  launched_at_ = Clock::now();
  const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data());
  ::posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_ends[1]);
  if (spawned != 0) {
    pid_ = -1;
    ::close(pipe_ends[0]);
    return false;
  }
  // The thread owns the read end from here on and closes it when it finishes.
  reader_ = std::thread([this, descriptor = pipe_ends[0]] { read_frames(descriptor); });
  return true;
}

bool ResidentProgram::running() {
  if (pid_ <= 0) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) != pid_) return true;
  // The process has been reaped, so its number may be given to another one; forgetting it keeps
  // the destructor from signalling a stranger.
  pid_ = -1;
  wait_status_ = status;
  return false;
}

std::string ResidentProgram::how_it_ended() {
  // This call also collects the exit status, so wait_status_ is up to date for the lines below.
  if (running()) return "is running";
  if (!wait_status_) return "did not start";
  if (WIFSIGNALED(*wait_status_)) return "was ended by signal " + std::to_string(WTERMSIG(*wait_status_));
  return "ended with status " + std::to_string(WEXITSTATUS(*wait_status_));
}

namespace {

// The processor time process `pid` used so far, in clock ticks; nothing when it is gone.
std::optional<unsigned long long> processor_ticks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return std::nullopt;
  // The name in parentheses may hold spaces; the fields after it are plain. utime and stime are the 12th and
  // 13th after it.
  std::istringstream fields(line.substr(line.rfind(')') + 1));
  std::string field;
  for (int skipped = 0; skipped < 11; ++skipped) fields >> field;
  unsigned long long user = 0, system = 0;
  if (!(fields >> user >> system)) return std::nullopt;
  return user + system;
}

}  // namespace

bool ResidentProgram::wait_until_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit) {
  // A tick (10 ms) in the span is a timer's wake, not work.
  constexpr unsigned long long kWakeTicks = 1;
  auto since = processor_ticks(pid_);
  auto span_start = Clock::now();
  const auto deadline = span_start + limit;
  while (since && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto now = processor_ticks(pid_);
    if (!now) return false;
    // `since` stays at the start of the span, so use adds up over the whole span and not per poll.
    // From 100 ticks, a reading of 101 lets the span run on; 102 starts a new one with 102 as its
    // base.
    if (*now - *since > kWakeTicks) {
      since = now;
      span_start = Clock::now();
    } else if (Clock::now() - span_start >= quiet) {
      return true;
    }
  }
  return false;
}

std::string ResidentProgram::messages() {
  // The reader thread may be appending at this moment, so the copy is made under the lock.
  const std::lock_guard lock(mutex_);
  return messages_;
}

std::string ResidentProgram::notices() const {
  std::ifstream log(home_ / kNoticesLog);
  std::ostringstream text;
  text << log.rdbuf();
  return std::move(text).str();
}

ResidentProgram::~ResidentProgram() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  // Joined after the program has ended, because the reader stops only when the pipe's write end is
  // closed. The folder goes last, when the program no longer writes to it.
  if (reader_.joinable()) reader_.join();
  if (!home_.empty()) fs::remove_all(home_);
}

void ResidentProgram::read_frames(int descriptor) {
  std::string pending;
  char buffer[4096];
  while (true) {
    const ssize_t count = ::read(descriptor, buffer, sizeof buffer);
    if (count <= 0) break;
    // Taken right after the read, so waiting for the lock does not shift the figure. Frame lines
    // that arrive in one read share this time.
    const auto now = Clock::now();
    pending.append(buffer, static_cast<size_t>(count));
    size_t end = 0;
    // Only whole lines are handled: after "abc\nde", "abc" is sorted and "de" waits in `pending`
    // for the next read.
    while ((end = pending.find('\n')) != std::string::npos) {
      const std::lock_guard lock(mutex_);
      if (pending.substr(0, end).find("Frame rendered") != std::string::npos) {
        frames_.push_back(now);
        frame_seen_.notify_all();
      } else {
        messages_.append(pending, 0, end + 1);
      }
      pending.erase(0, end + 1);
    }
  }
  ::close(descriptor);
}

std::optional<Clock::time_point> ResidentProgram::wait_for_frame_after(Clock::time_point since,
                                                                       std::chrono::milliseconds limit) {
  std::unique_lock lock(mutex_);
  std::optional<Clock::time_point> found;
  // The predicate runs before the first wait, so a frame logged before this call still counts. A
  // caller can therefore note the time, press the key and only then wait. Frames are stored in
  // order of arrival, which makes the first match the earliest.
  frame_seen_.wait_for(lock, limit, [&] {
    for (const auto& frame : frames_) {
      if (frame >= since) {
        found = frame;
        return true;
      }
    }
    return false;
  });
  return found;
}

}  // namespace rararodar::bench
