/*
 * Byte-level file helpers and JSON loading shared by the settings tests. Files are read and
 * written in binary mode, so a test can compare exact bytes, line feeds included.
 */
#pragma once

#include "support/readable_values.h"
#include "support/temp_folder.h"

#include "settings/settings_error.h"
#include "settings/settings_file.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace rararodar::test {

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened gives an empty string, not an error.
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void write_file(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string fixture(const std::string& name) {
  return read_file(std::filesystem::path(RARARODAR_TEST_FIXTURES) / "settings" / name);
}

// The document for a JSON text that must load.
inline SettingsDocument document_of(std::string_view json) {
  auto document = load_settings_bytes(json);
  // Throwing ends the calling test with the loader's own description, instead of going on with no
  // document.
  if (!document) throw std::runtime_error("fixture does not load: " + describe(document.error()));
  return *document;
}

}  // namespace rararodar::test
