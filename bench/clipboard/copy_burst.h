#pragma once

// The other program of the capture benchmarks: the grid copier, and what a history holds of its copies.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace rararodar::bench {

// Runs `copier` (grid_copier): `count` xclip copies `spacing_ms` apart, with the texts "<prefix>-<n>".
// True when it started every copy.
bool run_grid_copier(const char* copier, int spacing_ms, int count, const std::string& prefix);

struct StoredCopies {
  int ours = 0;  // stored items of this run's copies
  int out_of_order = 0;
  int twice = 0;
};

// What `stored` (texts, oldest first) holds of the copies made with `prefix`.
StoredCopies count_stored_copies(const std::vector<std::string>& stored, const std::string& prefix);

// How many of the owner changes at `times` (server milliseconds, in order) lasted 2 ms or more: a shorter one
// may be gone before any reader sees it. The last lasts until the next burst takes the clipboard.
int long_lived_changes(const std::vector<std::uint32_t>& times);

// The capture of bursts of `copies` each, summed over the runs: the copies stored (counter "stored") beside
// the changes that lived 2 ms or more ("lived_2ms"), each also as a share of the copies. Returns the same as
// one line, "stored S of N copies (P %), L of N lived >= 2 ms (Q %)", per run.
std::string report_capture(benchmark::State& state, double stored, double lived, int copies);

}  // namespace rararodar::bench
