#pragma once

// The capture road's threads as the system lists them ("rararodar-clip..." in their 15-byte form).

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>

namespace rararodar::test {

inline std::set<std::string> capture_thread_names() {
  std::set<std::string> names;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.starts_with("rararodar-clip")) names.insert(name);
  }
  return names;
}

// Whether every capture thread is gone within `timeout`. A joined thread can stay listed for a moment: it is
// reported finished before the system has removed it.
inline bool capture_threads_end_within(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!capture_thread_names().empty()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace rararodar::test
