#include "settings/settings_salvage.h"

#include "settings/app_settings.h"
#include "settings/settings_reader.h"
#include "settings/settings_save.h"
#include "settings/settings_update.h"

namespace rararodar {

namespace {

// The defaults with this one stored value in place of its default read as a record.
bool value_is_accepted(const SettingsDocument& defaults, std::string_view key, const nlohmann::json& value) {
  auto alone = set_settings_key_and_render(defaults, key, value);
  return alone && parse_and_validate_settings(*alone).has_value();
}

}  // namespace

std::optional<SettingsSalvage> salvage_settings_bytes(std::string_view bytes, const SettingsDocument& defaults) {
  if (bytes.size() > kMaxSettingsBytes) return std::nullopt;
  auto root = parse_settings_document(bytes);
  if (!root || !root->is_object()) return std::nullopt;

  SettingsSalvage salvage;
  for (const SettingsKeyInfo& info : app_settings_keys()) {
    auto found = root->find(info.key);
    if (found == root->end() || value_is_accepted(defaults, info.key, *found)) continue;
    root->erase(found);
    salvage.reset_keys.emplace_back(info.key);
  }
  auto rendered = render_settings_json(SettingsDocument{{}, std::move(*root)});
  if (!rendered) return std::nullopt;
  auto document = load_settings_bytes(*rendered);
  if (!document || !parse_and_validate_settings(*document)) return std::nullopt;
  salvage.document = std::move(*document);
  return salvage;
}

}  // namespace rararodar
