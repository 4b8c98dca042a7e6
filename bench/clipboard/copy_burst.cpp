/*
 * Drives a burst of clipboard copies through a separate copier process and turns what came of it
 * into figures. The number that follows the prefix in each text links the steps: the copier writes
 * it, and the counting reads it back to find repeats and reordering. The caller sums the counts
 * over its runs before they are reported, and the report divides them by the iterations again.
 */
#include "copy_burst.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <set>

namespace rararodar::bench {

bool run_grid_copier(const char* copier, int spacing_ms, int count, const std::string& prefix) {
  // posix_spawn takes non-const argument pointers, so each argument gets a writable string that
  // outlives the call.
  std::string program = copier;
  std::string spacing = std::to_string(spacing_ms);
  std::string copies = std::to_string(count);
  std::string texts = prefix;
  char* argv[] = {program.data(), spacing.data(), copies.data(), texts.data(), nullptr};
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv, environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return false;
  int status = 0;
  // A signal can interrupt the wait; only EINTR repeats it.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

StoredCopies count_stored_copies(const std::vector<std::string>& stored, const std::string& prefix) {
  StoredCopies figures;
  std::set<int> seen;
  int last = -1;
  for (const std::string& text : stored) {
    if (!text.starts_with(prefix + "-")) continue;
    const int number = std::atoi(text.c_str() + prefix.size() + 1);
    ++figures.ours;
    if (!seen.insert(number).second) ++figures.twice;
    // Compared with the highest number so far: 0, 2, 1, 2 gives one out of order (the 1) and one
    // twice (the second 2).
    if (number < last) ++figures.out_of_order;
    last = std::max(last, number);
  }
  return figures;
}

int long_lived_changes(const std::vector<std::uint32_t>& times) {
  int lived = 0;
  for (std::size_t i = 0; i < times.size(); ++i) {
    // Times 100, 101, 105 give two: the gap of 1 fails, the gap of 4 and the last entry count.
    // Unsigned subtraction keeps a gap right when the server time wraps.
    if (i + 1 == times.size() || times[i + 1] - times[i] >= 2) ++lived;
  }
  return lived;
}

std::string report_capture(benchmark::State& state, double stored, double lived, int copies) {
  using Counter = benchmark::Counter;
  // At least 1, so a benchmark with no finished iteration does not divide by zero.
  const double runs = std::max<double>(1, static_cast<double>(state.iterations()));
  // With 2 runs of 200 copies the factor is 0.25, so 390 stored in total become 97.5 %.
  const double of_copies = 100 / (runs * copies);
  state.counters["copies"] = copies;
  state.counters["stored"] = Counter(stored, Counter::kAvgIterations);
  state.counters["stored_of_copies_pct"] = stored * of_copies;
  state.counters["lived_2ms"] = Counter(lived, Counter::kAvgIterations);
  state.counters["lived_2ms_of_copies_pct"] = lived * of_copies;
  char line[160];
  std::snprintf(line, sizeof line, "stored %.0f of %d copies (%.1f %%), %.0f of %d lived >= 2 ms (%.1f %%)",
                stored / runs, copies, stored * of_copies, lived / runs, copies, lived * of_copies);
  return line;
}

}  // namespace rararodar::bench
