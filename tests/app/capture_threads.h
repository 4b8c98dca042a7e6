#pragma once

// The capture road's threads as the system lists them ("rararodar-clip..." in their 15-byte form).

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace rararodar::testing {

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

}  // namespace rararodar::testing
