#include "settings/settings_file_access.h"

namespace rararodar {

namespace {

class RealSettingsFileAccess final : public SettingsFileAccess {
 public:
  std::expected<std::string, ReadFileError> read(const std::filesystem::path& path, size_t max_bytes) override {
    return read_file_bounded(path, max_bytes);
  }
  std::expected<void, IoError> write_atomically(const std::filesystem::path& target, std::string_view bytes,
                                                const std::filesystem::path& trusted_root) override {
    return write_file_atomically(target, bytes, trusted_root);
  }
};

}  // namespace

SettingsFileAccess& real_settings_file_access() {
  static RealSettingsFileAccess access;  // stateless
  return access;
}

}  // namespace rararodar
