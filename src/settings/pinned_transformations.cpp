/*
 * Reads and replaces the list of pinned ids kept under one key of the settings document. Reading
 * and writing share one limit check, so a list that can be stored can also be read back. Both
 * refuse a bad list as a whole instead of dropping entries. Control for a save runs from the
 * check, through an edited copy of the document, to the file save.
 */
#include "settings/pinned_transformations.h"

#include "common/try.h"

#include "common/text_trim.h"
#include "common/utf.h"

#include <algorithm>
#include <unordered_set>

namespace rararodar {

namespace {

constexpr const char* kKey = "PinnedTransformationIds";

// The same error for a wrong JSON type, a bad id or too many ids, so callers learn only which key
// is at fault.
SettingsError invalid_list() { return SettingsError::invalid_value(kKey); }

// Count, size, blankness and uniqueness of a list of ids.
template <typename Ids>
bool ids_within_limits(const Ids& ids) {
  if (ids.size() > kMaxPinnedTransformationIds) return false;
  // Holds views into the strings of `ids`, which must stay in place while the loop runs.
  std::unordered_set<std::string_view> seen;
  for (const auto& id : ids) {
    if (id.size() > kMaxPinnedTransformationIdBytes || !is_valid_utf8(id)) return false;
    // UTF-8 validity is settled on the line before, so trimming works on decodable text. The
    // trimmed form serves only this test: "a" and " a" count as two different ids.
    if (trim_unicode_whitespace(id).empty()) return false;
    if (!seen.insert(id).second) return false;
  }
  return true;
}

}  // namespace

std::expected<std::vector<std::string>, SettingsError> read_pinned_transformation_ids(
    const SettingsDocument& document) {
  // A root that is no object reads as an empty list here, while set_pinned_transformation_ids
  // refuses it with NotObject.
  if (!document.root.is_object()) return std::vector<std::string>();
  auto it = document.root.find(kKey);
  if (it == document.root.end()) return std::vector<std::string>();
  // The count is tested before any element is copied, so an oversized array costs no allocation.
  // 256 elements pass, 257 do not.
  if (!it->is_array() || it->size() > kMaxPinnedTransformationIds) return std::unexpected(invalid_list());
  std::vector<std::string> ids;
  ids.reserve(it->size());
  for (const auto& element : *it) {
    if (!element.is_string()) return std::unexpected(invalid_list());
    ids.push_back(element.get<std::string>());
  }
  if (!ids_within_limits(ids)) return std::unexpected(invalid_list());
  return ids;
}

std::expected<SettingsDocument, SettingsError> set_pinned_transformation_ids(const SettingsDocument& document,
                                                                             std::span<const std::string> ids) {
  // The limits come before the root check, so a bad list on a non-object root reports
  // InvalidValue.
  if (!ids_within_limits(ids)) return std::unexpected(invalid_list());
  if (!document.root.is_object()) return std::unexpected(SettingsError::not_object());
  SettingsDocument updated = document;
  // Replaces the whole list. An empty `ids` stores an empty array and does not remove the key;
  // both read back as an empty list.
  updated.root[kKey] = nlohmann::json(std::vector<std::string>(ids.begin(), ids.end()));
  return updated;
}

std::expected<void, SettingsError> save_pinned_transformations(SettingsStore& store, std::span<const std::string> ids,
                                                               SettingsFileAccess& files) {
  const SettingsDocument updated = RARARODAR_TRY(set_pinned_transformation_ids(store.document, ids));
  RARARODAR_TRY(save_settings_document(store, updated, files));
  return {};
}

}  // namespace rararodar
