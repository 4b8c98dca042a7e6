#include "settings/settings_reader.h"

#include "settings/settings_field_validation.h"

#include "common/try.h"

#include <algorithm>
#include <limits>

namespace rararodar {

namespace {

const nlohmann::json* find_key(const nlohmann::json& root, std::string_view key) {
  auto it = root.find(key);
  return it == root.end() ? nullptr : &*it;
}

// Reads each key of the record by its stored kind: an absent key leaves the default, a present one is stored
// or fails. Choice keys are turned into their enumeration at once, an absent one through the same parser with
// its default's text. The image provider is text first: it is turned into a provider after the selected
// provider was read, and an empty text gives none.
class RecordReader {
 public:
  explicit RecordReader(const nlohmann::json& root) : root_(root) {}

  std::expected<void, SettingsError> read(std::string_view key, std::string& field) {
    auto value = RARARODAR_TRY(read_settings_string(root_, key));
    if (value) field = std::move(*value);
    return {};
  }

  std::expected<void, SettingsError> read(std::string_view key, uint64_t& field) {
    const auto value = RARARODAR_TRY(read_settings_integer(root_, key));
    if (value) field = static_cast<uint64_t>(*value);  // negative values wrap and fail every upper bound
    return {};
  }

  std::expected<void, SettingsError> read(std::string_view key, bool& field) {
    const auto value = RARARODAR_TRY(read_settings_flag(root_, key));
    if (value) field = *value;
    return {};
  }

  std::expected<void, SettingsError> read(std::string_view key, ThemeMode& field) {
    return choice(key, field, theme_mode_text(field), parse_theme_mode);
  }

  std::expected<void, SettingsError> read(std::string_view key, GeminiApiBackend& field) {
    return choice(key, field, gemini_api_backend_text(field), parse_gemini_api_backend);
  }

  std::expected<void, SettingsError> read(std::string_view key, AiProviderKind& field) {
    RARARODAR_TRY(choice(key, field, ai_provider_kind_text(field),
                         [key](std::string_view text) { return parse_ai_provider_kind(text, key); }));
    return resolve_optional_provider();
  }

  std::expected<void, SettingsError> read(std::string_view key, std::optional<AiProviderKind>& field) {
    std::string text;
    RARARODAR_TRY(read(key, text));
    optional_provider_ = OptionalProvider{key, std::move(text), &field};
    return {};
  }

 private:
  struct OptionalProvider {
    std::string_view key;
    std::string text;
    std::optional<AiProviderKind>* field;
  };

  template <typename Enum, typename Parse>
  [[nodiscard]] std::expected<void, SettingsError> choice(std::string_view key, Enum& field, std::string default_text, Parse parse) {
    auto value = RARARODAR_TRY(read_settings_string(root_, key));
    field = RARARODAR_TRY(parse(value.value_or(std::move(default_text))));
    return {};
  }

  [[nodiscard]] std::expected<void, SettingsError> resolve_optional_provider() {
    if (!optional_provider_) return {};
    const OptionalProvider pending = std::move(*optional_provider_);
    optional_provider_.reset();
    if (!pending.text.empty()) *pending.field = RARARODAR_TRY(parse_ai_provider_kind(pending.text, pending.key));
    return {};
  }

  const nlohmann::json& root_;
  std::optional<OptionalProvider> optional_provider_;
};

}  // namespace

std::expected<std::optional<std::string>, SettingsError> read_settings_string(const nlohmann::json& root,
                                                                              std::string_view key) {
  const nlohmann::json* value = find_key(root, key);
  if (value == nullptr) return std::optional<std::string>();
  if (!value->is_string()) return std::unexpected(SettingsError::wrong_type(std::string(key)));
  return std::optional<std::string>(value->get<std::string>());
}

std::expected<std::optional<int64_t>, SettingsError> read_settings_integer(const nlohmann::json& root,
                                                                           std::string_view key) {
  const nlohmann::json* value = find_key(root, key);
  if (value == nullptr) return std::optional<int64_t>();
  if (value->is_number_unsigned()) {
    auto number = value->get<uint64_t>();
    if (number > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
      return std::unexpected(SettingsError::wrong_type(std::string(key)));
    }
    return std::optional<int64_t>(static_cast<int64_t>(number));
  }
  if (value->is_number_integer()) return std::optional<int64_t>(value->get<int64_t>());
  return std::unexpected(SettingsError::wrong_type(std::string(key)));
}

std::expected<std::optional<bool>, SettingsError> read_settings_flag(const nlohmann::json& root, std::string_view key) {
  const nlohmann::json* value = find_key(root, key);
  if (value == nullptr) return std::optional<bool>();
  if (!value->is_boolean()) return std::unexpected(SettingsError::wrong_type(std::string(key)));
  return std::optional<bool>(value->get<bool>());
}

std::expected<AppSettings, SettingsError> parse_and_validate_settings(const SettingsDocument& document) {
  const nlohmann::json& root = document.root;
  if (!root.is_object()) return std::unexpected(SettingsError::not_object());

  AppSettings s = default_settings();
  RecordReader reader(root);
  std::expected<void, SettingsError> read = {};
  for_each_settings_field([&](const auto& field) {
    if (read) read = reader.read(field.key, s.*field.member);
  });
  RARARODAR_TRY(read);

  if (static_cast<int64_t>(s.max_history_items) < 0) {
    return std::unexpected(
        SettingsError::invalid_value(std::string(settings_field_of(&AppSettings::max_history_items).key)));
  }
  RARARODAR_TRY(validate_settings_fields(s));
  return s;
}

std::expected<std::optional<std::string>, SettingsError> read_protected_field_text(const SettingsDocument& document,
                                                                                   std::string_view key) {
  if (std::ranges::find(kProtectedFieldKeys, key) == std::end(kProtectedFieldKeys)) {
    return std::unexpected(SettingsError::invalid_value("SecretField"));
  }
  if (!document.root.is_object()) return std::unexpected(SettingsError::not_object());
  const nlohmann::json* value = find_key(document.root, key);
  if (value == nullptr || value->is_null()) return std::optional<std::string>();
  if (!value->is_string()) return std::unexpected(SettingsError::wrong_type(std::string(key)));
  auto text = value->get<std::string>();
  if (text.empty()) return std::optional<std::string>();
  return std::optional<std::string>(std::move(text));
}

}  // namespace rararodar
