#pragma once

// The program as the user starts it, on a fresh data folder, for the benchmarks of its footprint: its memory
// from /proc, and the moment it draws a frame (Qt's render loop timing lines on its standard error).

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "bench/support/process_memory.h"
#include "support/private_session_bus.h"

namespace rararodar::bench {

using Clock = std::chrono::steady_clock;

// The program a benchmark measures: the one RARARODAR_BENCH_PROGRAM names (another build, for a figure before
// and after a change), else `built`.
std::string program_to_measure(const char* built);

// Polls `condition` until it holds; false when `limit` passed first.
bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// The program's main window when it is mapped.
std::optional<uint32_t> shown_window();
inline bool window_shown() { return shown_window().has_value(); }

class ResidentProgram {
 public:
  ResidentProgram() = default;
  ResidentProgram(const ResidentProgram&) = delete;
  ResidentProgram& operator=(const ResidentProgram&) = delete;
  // Ended (SIGTERM, waited for) and its folder removed.
  ~ResidentProgram();

  // Writes files into the new home before the start and gives further "NAME=value" entries.
  using HomePreparation = std::function<std::vector<std::string>(const std::filesystem::path& home)>;

  // Starts `program` with HOME and the XDG folders in a new temporary folder; extra "NAME=value" entries
  // are added to its environment.
  bool start(const std::string& program, const std::vector<std::string>& extra_environment = {},
             const HomePreparation& prepare_home = {});

  const std::filesystem::path& home() const { return home_; }

  pid_t pid() const { return pid_; }
  // The moment the program was started, after its home was written.
  Clock::time_point launched_at() const { return launched_at_; }
  // False once the program has ended.
  bool running();
  // How the program ended ("ended with status 2", "was ended by signal 9"), or "is running", or "did not start".
  std::string how_it_ended();
  // What it wrote on standard error besides the frame lines.
  std::string messages();
  // The desktop notifications the session's server took from it, one "summary<TAB>body" line each.
  std::string notices() const;
  // Waits until the program has used next to no processor time for `quiet` (its threads finished what a step
  // started, a write of the history among them); false when it did not within `limit` or has ended.
  bool wait_until_quiet(std::chrono::milliseconds quiet, std::chrono::milliseconds limit);
  // The time the first frame drawn after `since` was reported; nothing when none came within `limit`.
  std::optional<Clock::time_point> wait_for_frame_after(Clock::time_point since, std::chrono::milliseconds limit);

 private:
  void read_frames(int descriptor);

  std::filesystem::path home_;
  std::unique_ptr<test::PrivateSessionBus> session_bus_;
  pid_t pid_ = -1;
  std::optional<int> wait_status_;  // once it ended
  Clock::time_point launched_at_;
  std::thread reader_;
  std::mutex mutex_;
  std::condition_variable frame_seen_;
  std::vector<Clock::time_point> frames_;
  std::string messages_;
};

}  // namespace rararodar::bench
