#pragma once

#include "common/atomic_file.h"

#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace rararodar {

// The two file operations a settings save performs, behind an interface so that tests can make them fail
// at a chosen step. The real one uses read_file_bounded and write_file_atomically.
class SettingsFileAccess {
 public:
  virtual ~SettingsFileAccess() = default;
  [[nodiscard]] virtual std::expected<std::string, ReadFileError> read(const std::filesystem::path& path, size_t max_bytes) = 0;
  [[nodiscard]] virtual std::expected<void, IoError> write_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                        const std::filesystem::path& trusted_root) = 0;
};

SettingsFileAccess& real_settings_file_access();

}  // namespace rararodar
