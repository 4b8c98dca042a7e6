/*
 * Loads the settings file into a document and a store, and looks for symbolic links along a path.
 * Bytes pass a size limit, JSON parsing, a root type check and the reading of the general
 * preferences, and the first failure ends the load. The store keeps the raw bytes next to the
 * document parsed from them.
 */
#include "settings/settings_file.h"

#include "common/try.h"

#include "settings/settings_io_error.h"
#include "settings/settings_reader.h"

#include "common/atomic_file.h"
#include "common/text_trim.h"
#include "common/utf.h"

#include <sys/stat.h>

#include <limits>

namespace rararodar {

namespace {

// Starts from the defaults and overwrites only what the root supplies. All four reads come before
// the value checks, so a read error in "UiHotKey" is reported even when "MaxHistoryItems" is
// negative.
[[nodiscard]] std::expected<GeneralPreferences, SettingsError> read_general_preferences(const nlohmann::json& root) {
  GeneralPreferences general = default_theme_and_hotkey();
  const auto max_history = RARARODAR_TRY(read_settings_integer(root, "MaxHistoryItems"));
  auto theme = RARARODAR_TRY(read_settings_string(root, "ThemeMode"));
  const auto auto_paste = RARARODAR_TRY(read_settings_flag(root, "AutoPasteEnabled"));
  auto hotkey = RARARODAR_TRY(read_settings_string(root, "UiHotKey"));

  if (max_history) {
    // Must precede the cast, which would turn -1 into the largest uint64_t.
    if (*max_history < 0) return std::unexpected(SettingsError::invalid_value("MaxHistoryItems"));
    general.max_history_items = static_cast<uint64_t>(*max_history);
  }
  if (theme) {
    // Exact and case-sensitive: "dark" is refused.
    if (*theme != "System" && *theme != "Light" && *theme != "Dark") {
      return std::unexpected(SettingsError::invalid_value("ThemeMode"));
    }
    general.theme_mode = std::move(*theme);
  }
  if (auto_paste) general.auto_paste_enabled = *auto_paste;
  if (hotkey) {
    // Only length in bytes and control characters are checked; the hotkey grammar is not applied
    // here, and the text is kept as written.
    if (hotkey->size() > 128 || contains_control_character(*hotkey)) {
      return std::unexpected(SettingsError::invalid_value("UiHotKey"));
    }
    general.ui_hot_key = std::move(*hotkey);
  }
  return general;
}

}  // namespace

GeneralPreferences default_theme_and_hotkey() { return GeneralPreferences{}; }

std::expected<nlohmann::json, JsonReadError> parse_settings_document(std::string_view bytes) {
  if (bytes.size() >= 3 && bytes.starts_with("\xEF\xBB\xBF")) {
    return std::unexpected(JsonReadError{JsonReadErrorKind::ByteOrderMark, "UTF-8 BOM is not allowed"});
  }
  JsonReadOptions options;
  // No size limit here. Callers bound the bytes themselves, as load_settings_bytes does before
  // parsing.
  options.max_bytes = std::numeric_limits<size_t>::max();
  options.max_depth = kSettingsNestingLimit - 1;
  // A repeated key keeps its last value.
  options.refuse_duplicate_keys = false;
  auto value = read_json(bytes, options);
  return value;
}

std::expected<SettingsDocument, SettingsError> load_settings_bytes(std::string_view bytes) {
  if (bytes.size() > kMaxSettingsBytes) return std::unexpected(SettingsError::too_large());
  auto root = parse_settings_document(bytes);
  if (!root) return std::unexpected(SettingsError::json(root.error().message));
  if (!root->is_object()) return std::unexpected(SettingsError::not_object());
  // Must come before the next line moves the root away.
  GeneralPreferences general = RARARODAR_TRY(read_general_preferences(*root));
  return SettingsDocument{std::move(general), std::move(*root)};
}

std::expected<SettingsStore, SettingsError> open_settings_store(const std::filesystem::path& path) {
  auto bytes = read_file_bounded(path, kMaxSettingsBytes);
  if (!bytes) {
    // An oversized file gets the same TooLarge error as oversized bytes given to
    // load_settings_bytes.
    if (bytes.error() == ReadFileError::TooLarge) return std::unexpected(SettingsError::too_large());
    return std::unexpected(settings_error_from_read(bytes.error()));
  }
  SettingsDocument document = RARARODAR_TRY(load_settings_bytes(*bytes));
  // The bytes are moved only after parsing has finished with them.
  return SettingsStore{path, std::move(document), std::move(*bytes), 0};
}

// Walks from the full path up to the root and returns the link nearest the leaf. If /a/b is a
// link, "/a/b/c" gives "/a/b". Parts that do not exist yet are passed over, so the existing
// parents of a new file are still checked.
std::optional<std::filesystem::path> first_reparse_point(const std::filesystem::path& path) {
  std::error_code error;
  // Makes the path absolute so that the walk also covers the working directory's parents.
  // absolute() does not resolve links, which would hide them. On failure the path is walked as
  // given.
  std::filesystem::path current = std::filesystem::absolute(path, error);
  if (error) current = path;
  while (true) {
    struct stat followed {};
    if (::stat(current.c_str(), &followed) == 0) {
      struct stat own {};
      // lstat looks at the entry itself, where stat follows it. An entry that stat reached but
      // lstat cannot read counts as a link.
      if (::lstat(current.c_str(), &own) != 0 || S_ISLNK(own.st_mode)) return current;
    }
    std::filesystem::path parent = current.parent_path();
    // The parent of "/" is "/" itself, and a relative path ends in an empty parent; both end the
    // loop.
    if (parent.empty() || parent == current) return std::nullopt;
    current = std::move(parent);
  }
}

bool path_has_reparse_point(const std::filesystem::path& path) { return first_reparse_point(path).has_value(); }

}  // namespace rararodar
