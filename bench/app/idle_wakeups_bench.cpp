// How often the idle program wakes (Release build; set DISPLAY to an Xvfb display with no other program of
// ours on it; xclip must be installed). The real program starts on a fresh data folder with the default
// settings and its window never shown; from 20 s to 80 s after the start the kernel's count of voluntary
// context switches of each of its threads is taken, which is how many times a thread went to sleep and woke
// again. Printed: the wake-ups a second in all against the goal, the CPU time of that minute, and each
// thread that woke more than once in it. RARARODAR_BENCH_PROGRAM names another build of the program to
// measure, for a figure before and after a change.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "goal_line.h"
#include "machine_load.h"
#include "resident_program.h"
#include "support/thread_switches.h"
#include "support/xclip_runner.h"

#ifndef RARARODAR_PROGRAM
#error "RARARODAR_PROGRAM names the program"
#endif

namespace rararodar::bench {
namespace {

using namespace std::chrono_literals;

constexpr double kGoalWakeupsPerSecond = 5;
constexpr auto kSettle = 20s;
constexpr auto kMeasured = 60s;

// The process's user and system CPU time in seconds; nothing when it cannot be read.
std::optional<double> cpu_seconds(pid_t pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The fields after the command name, which is in parentheses and may hold spaces.
  const size_t end = text.rfind(')');
  if (end == std::string::npos) return std::nullopt;
  std::istringstream fields(text.substr(end + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14) user = std::stoull(field);
    if (index == 15) system = std::stoull(field);
  }
  return static_cast<double>(user + system) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::map<std::string, test::ThreadSwitches> by_tid(const std::vector<test::ThreadSwitches>& threads) {
  std::map<std::string, test::ThreadSwitches> result;
  for (const auto& thread : threads) result[thread.tid] = thread;
  return result;
}

void BM_IdleWakeups(benchmark::State& state) {
  std::this_thread::sleep_for(3s);  // a display whose clients just left can refuse new ones for a moment
  if (!rararodar::test::xclip_copy("before the program starts")) {
    state.SkipWithError("xclip cannot reach an X display");
    return;
  }
  for (auto _ : state) {
    ResidentProgram program;
    if (!program.start(program_to_measure(RARARODAR_PROGRAM))) {
      state.SkipWithError("the program did not start");
      return;
    }
    std::this_thread::sleep_for(kSettle);
    const auto cpu_before = cpu_seconds(program.pid());
    const auto before = by_tid(test::thread_switches(program.pid()));
    std::this_thread::sleep_for(kMeasured);
    const auto after = by_tid(test::thread_switches(program.pid()));
    const auto cpu_after = cpu_seconds(program.pid());
    if (!program.running() || before.empty() || after.empty() || !cpu_before || !cpu_after) {
      state.SkipWithError(("the program ended or could not be read: " + program.messages()).c_str());
      return;
    }
    uint64_t total = 0;
    for (const auto& [tid, thread] : after) {
      const auto earlier = before.find(tid);
      const uint64_t woke = thread.voluntary - (earlier != before.end() ? earlier->second.voluntary : 0);
      total += woke;
      if (woke > 1) std::printf("  thread %s \"%s\": %llu wake-ups\n", tid.c_str(), thread.name.c_str(),
                                static_cast<unsigned long long>(woke));
    }
    const double seconds = std::chrono::duration<double>(kMeasured).count();
    std::printf("%llu wake-ups in %.0f s\n", static_cast<unsigned long long>(total), seconds);
    report_against_goal(state, "idle_wakeups_per_s", static_cast<double>(total) / seconds, kGoalWakeupsPerSecond,
                        "/s");
    state.counters["idle_cpu_s_per_min"] = *cpu_after - *cpu_before;
    state.counters["load_1min"] = machine_load();
    std::printf("idle CPU: %.3f s in the minute; machine load %.2f\n", *cpu_after - *cpu_before, machine_load());
    std::fflush(stdout);
    state.SetIterationTime(seconds);
  }
}
BENCHMARK(BM_IdleWakeups)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace rararodar::bench
