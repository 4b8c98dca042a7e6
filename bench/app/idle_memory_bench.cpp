// The program as the user starts it (set DISPLAY to an Xvfb display; xclip and xdotool must be installed), on a
// fresh data folder: the time from its start until its window is shown, then its resident and proportional
// memory (RSS, PSS from /proc) once idle after the start and once idle after 1,000 copies by another program.
// Argument 0 starts it as it is; 1 with QT_QUICK_BACKEND=rhi, the accelerated scene graph it used before.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/xclip_runner.h"

#ifndef RARARODAR_PROGRAM
#error "RARARODAR_PROGRAM names the program"
#endif

namespace rararodar {
namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int copies = 1000;

struct Memory {
  double rss_mb = 0;
  double pss_mb = 0;
};

std::optional<Memory> memory_of(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  if (!rollup) return std::nullopt;
  Memory memory;
  std::string key;
  double kilobytes = 0;
  std::string unit;
  std::string line;
  while (rollup >> key) {
    if (key == "Rss:" || key == "Pss:") {
      rollup >> kilobytes >> unit;
      (key == "Rss:" ? memory.rss_mb : memory.pss_mb) = kilobytes / 1024;
    } else {
      std::getline(rollup, line);
    }
  }
  return memory;
}

bool window_shown() {
  auto found = rararodar::test::run_program({"xdotool", "search", "--onlyvisible", "--name", "^Rararodar Native$"}, "",
                                            true, std::chrono::seconds(5));
  return found && found->exit_status == 0 && !found->output.empty();
}

// The program on its own data folder; ended when this goes.
class RunningProgram {
 public:
  bool start(bool accelerated) {
    char pattern[] = "/tmp/rararodar-idle-bench-XXXXXX";
    home_ = mkdtemp(pattern);
    std::vector<std::string> environment;
    for (char** entry = environ; *entry != nullptr; ++entry) {
      const std::string_view text(*entry);
      if (text.starts_with("HOME=") || text.starts_with("XDG_") || text.starts_with("QT_QUICK_BACKEND=")) continue;
      environment.emplace_back(text);
    }
    environment.push_back("HOME=" + home_.string());
    environment.push_back("XDG_DATA_HOME=" + (home_ / "data").string());
    environment.push_back("XDG_CONFIG_HOME=" + (home_ / "config").string());
    if (accelerated) environment.push_back("QT_QUICK_BACKEND=rhi");
    std::vector<char*> envp;
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(RARARODAR_PROGRAM), nullptr};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const int spawned = ::posix_spawn(&pid_, argv[0], &actions, nullptr, argv, envp.data());
    ::posix_spawn_file_actions_destroy(&actions);
    return spawned == 0;
  }

  ~RunningProgram() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (!home_.empty()) fs::remove_all(home_);
  }

  pid_t pid() const { return pid_; }

 private:
  fs::path home_;
  pid_t pid_ = -1;
};

void BM_StartAndIdleMemory(benchmark::State& state) {
  const bool accelerated = state.range(0) == 1;
  if (!rararodar::test::xclip_copy("before the program starts") || window_shown()) {
    state.SkipWithError("xclip cannot reach an X display, or a window of the program is already shown");
    return;
  }
  for (auto _ : state) {
    RunningProgram program;
    const auto started = Clock::now();
    if (!program.start(accelerated)) {
      state.SkipWithError("the program did not start");
      return;
    }
    while (!window_shown()) {
      if (Clock::now() - started > std::chrono::seconds(30)) {
        state.SkipWithError("no window within 30 s");
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    state.counters["start_to_window_ms"] = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const auto idle = memory_of(program.pid());
    for (int copy = 0; copy < copies; ++copy) {
      if (!rararodar::test::xclip_copy("copy " + std::to_string(copy))) {
        state.SkipWithError("a copy failed");
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    std::this_thread::sleep_for(std::chrono::seconds(5));
    const auto after_copies = memory_of(program.pid());
    if (!idle || !after_copies) {
      state.SkipWithError("the program's memory could not be read");
      return;
    }
    state.counters["idle_rss_mb"] = idle->rss_mb;
    state.counters["idle_pss_mb"] = idle->pss_mb;
    state.counters["copies_rss_mb"] = after_copies->rss_mb;
    state.counters["copies_pss_mb"] = after_copies->pss_mb;
    state.SetIterationTime(std::chrono::duration<double>(Clock::now() - started).count());
  }
}
BENCHMARK(BM_StartAndIdleMemory)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace rararodar
