#pragma once

#include <sys/types.h>

#include <fstream>
#include <optional>
#include <string>

namespace rararodar::bench {

// A process's memory in MB. After the program lets its idle pages go, RSS is mostly file pages that stay in
// the page cache; the anonymous pages are what the process itself holds.
struct ProcessMemory {
  double rss_mb = 0;
  double pss_mb = 0;
  double anonymous_mb = 0;
};

// The memory of process `pid` from its smaps_rollup; nothing when the process is gone.
inline std::optional<ProcessMemory> process_memory(pid_t pid) {
  std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
  if (!rollup) return std::nullopt;
  ProcessMemory memory;
  std::string key;
  std::string rest;
  while (rollup >> key) {
    double* figure = key == "Rss:"         ? &memory.rss_mb
                     : key == "Pss:"       ? &memory.pss_mb
                     : key == "Anonymous:" ? &memory.anonymous_mb
                                           : nullptr;
    double kilobytes = 0;
    if (figure != nullptr && rollup >> kilobytes) *figure = kilobytes / 1024;
    std::getline(rollup, rest);
  }
  return memory;
}

}  // namespace rararodar::bench
