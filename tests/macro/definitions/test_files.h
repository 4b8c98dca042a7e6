/*
 * Reads and writes whole files as raw bytes for tests, and edits fixture text with a check that
 * the edit took place.
 */
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace rararodar::test {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string replaced(std::string text, std::string_view find, std::string_view with) {
  // Just the first match is replaced; a missing one throws, so a test cannot go on with unedited
  // text.
  auto at = text.find(find);
  if (at == std::string::npos) throw std::logic_error("fixture text not found: " + std::string(find));
  return text.replace(at, find.size(), with);
}

}  // namespace rararodar::test
