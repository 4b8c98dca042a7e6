#pragma once

// The other program of the capture benchmarks: the grid copier, and what a history holds of its copies.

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

}  // namespace rararodar::bench
