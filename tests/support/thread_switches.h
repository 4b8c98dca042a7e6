#pragma once

// How often the threads of a process went to sleep and woke again: the kernel's count of voluntary context
// switches of each thread, read from /proc.

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar::test {

struct ThreadSwitches {
  std::string tid;
  std::string name;  // the thread name as the kernel keeps it (15 bytes at most)
  uint64_t voluntary = 0;
};

// Every thread of `pid` (0: this process); empty when the process cannot be read.
inline std::vector<ThreadSwitches> thread_switches(pid_t pid = 0) {
  const std::filesystem::path tasks =
      std::filesystem::path("/proc") / (pid == 0 ? std::string("self") : std::to_string(pid)) / "task";
  std::vector<ThreadSwitches> threads;
  std::error_code error;
  for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
    ThreadSwitches thread{task.path().filename().string(), {}, 0};
    std::ifstream comm(task.path() / "comm");
    std::getline(comm, thread.name);
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      constexpr std::string_view kKey = "voluntary_ctxt_switches:";
      if (line.starts_with(kKey)) thread.voluntary = std::stoull(line.substr(kKey.size()));
    }
    threads.push_back(std::move(thread));
  }
  return threads;
}

// The voluntary switches of the first thread named `name` in this process; nothing when none is.
inline std::optional<uint64_t> switches_of_thread_named(std::string_view name) {
  for (const auto& thread : thread_switches()) {
    if (thread.name == name) return thread.voluntary;
  }
  return std::nullopt;
}

}  // namespace rararodar::test
