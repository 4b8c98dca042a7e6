/*
 * Loads clipboard fixture files as byte vectors and builds short byte vectors from listed values,
 * for tests that work on raw clipboard data.
 */
#pragma once

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace rararodar::test {

inline std::vector<std::byte> read_fixture(const std::string& name) {
  // A file that cannot be opened gives an empty vector, not an error.
  std::ifstream file(std::string(RARARODAR_TEST_FIXTURES) + "/clipboard/" + name, std::ios::binary);
  std::vector<char> chars((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  std::vector<std::byte> bytes(chars.size());
  for (size_t i = 0; i < chars.size(); ++i) bytes[i] = static_cast<std::byte>(chars[i]);
  return bytes;
}

inline std::vector<std::byte> bytes_of(std::initializer_list<int> values) {
  std::vector<std::byte> bytes;
  for (int v : values) bytes.push_back(static_cast<std::byte>(v));
  return bytes;
}

// A bitmap file's DIB: the file without its 14-byte file header.
inline std::vector<std::byte> dib_of_bitmap_file(const std::vector<std::byte>& file) {
  // `file` must hold at least 14 bytes, or the range would start past its end.
  return std::vector<std::byte>(file.begin() + 14, file.end());
}

}  // namespace rararodar::test
