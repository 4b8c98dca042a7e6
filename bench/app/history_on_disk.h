#pragma once

// Whether a copied text reached the history on disk, for the benchmarks that time the capture road.

#include <chrono>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>

#include "resident_program.h"

namespace rararodar::bench {

inline std::string read_whole(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Waits until the text is in history.json or its journal, as either writes it (both escape it as JSON does).
// A file is read again only once its size or time changed, so that the wait takes little from the program.
inline bool wait_until_on_disk(const std::filesystem::path& history, const std::string& text,
                               std::chrono::milliseconds limit) {
  const std::string written = nlohmann::json(text).dump();
  const std::filesystem::path files[] = {std::filesystem::path(history.string() + ".journal"), history};
  std::pair<std::uintmax_t, std::filesystem::file_time_type> seen[2] = {};
  const auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline) {
    for (int i = 0; i < 2; ++i) {
      std::error_code error;
      const auto size = std::filesystem::file_size(files[i], error);
      const auto time = std::filesystem::last_write_time(files[i], error);
      if (error || std::pair(size, time) == seen[i]) continue;
      seen[i] = {size, time};
      if (read_whole(files[i]).find(written) != std::string::npos) return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

}  // namespace rararodar::bench
