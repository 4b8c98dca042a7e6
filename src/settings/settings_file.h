#pragma once

#include "settings/settings_error.h"

#include "common/json.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

// settings.json is refused as a whole above this size.
inline constexpr size_t kMaxSettingsBytes = 1'048'576;
// The root object counts as the first level: 127 nested arrays and objects are read, a 128th is refused.
inline constexpr size_t kSettingsNestingLimit = 128;

// The four settings of the general page, read with every load of the file.
struct GeneralPreferences {
  std::string theme_mode = "System";  // "ThemeMode": "System", "Light" or "Dark"
  std::string ui_hot_key = "Ctrl + Shift + V";
  uint64_t max_history_items = 100;
  bool auto_paste_enabled = false;

  friend bool operator==(const GeneralPreferences&, const GeneralPreferences&) = default;
};

// One parsed settings file. `root` keeps object keys in ascending byte order, so every rendering of it
// lists them sorted.
struct SettingsDocument {
  GeneralPreferences general;
  nlohmann::json root = nlohmann::json::object();
};

// The open settings file: one per program, used under the "settings store" lock.
struct SettingsStore {
  std::filesystem::path path;
  SettingsDocument document;
  std::string last_bytes;  // exactly what was last read from or written to the file
  uint64_t save_generation = 0;
};

GeneralPreferences default_theme_and_hotkey();

// One JSON value from the bytes: no byte-order mark ("UTF-8 BOM is not allowed"), the nesting limit
// above, duplicate keys refused, nothing but ASCII white space after the value. No size limit here.
[[nodiscard]] std::expected<nlohmann::json, JsonReadError> parse_settings_document(std::string_view bytes);

// Bytes to document: TooLarge, Json, NotObject, or WrongType/InvalidValue of the four general keys. The
// other keys are not read here.
[[nodiscard]] std::expected<SettingsDocument, SettingsError> load_settings_bytes(std::string_view bytes);

// Reads the file (never more than 1 MiB + 1 byte of it) and loads it; generation 0.
[[nodiscard]] std::expected<SettingsStore, SettingsError> open_settings_store(const std::filesystem::path& path);

// True when the path or any existing ancestor is a symbolic link (or cannot be inspected without
// following one). Missing entries are skipped.
bool path_has_reparse_point(const std::filesystem::path& path);
// The link (or the entry that cannot be inspected) that makes path_has_reparse_point true, the one nearest
// the path first.
std::optional<std::filesystem::path> first_reparse_point(const std::filesystem::path& path);

}  // namespace rararodar
