#include "app/startup_settings.h"

#include <system_error>

#include "settings/settings_file.h"
#include "settings/settings_reader.h"

namespace rararodar {

std::expected<AppSettings, SettingsError> read_startup_settings(const std::filesystem::path& settings_path) {
  std::error_code error;
  const bool present = std::filesystem::exists(settings_path, error);
  if (error) return std::unexpected(SettingsError::io(error, settings_path.string()));
  if (!present) return default_settings();
  auto store = open_settings_store(settings_path);
  if (!store) return std::unexpected(store.error());
  return parse_and_validate_settings(store->document);
}

}  // namespace rararodar
