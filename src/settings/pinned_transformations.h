#pragma once

#include "settings/settings_error.h"
#include "settings/settings_file.h"
#include "settings/settings_save.h"

#include <expected>
#include <span>
#include <string>
#include <vector>

namespace rararodar {

inline constexpr size_t kMaxPinnedTransformationIds = 256;
inline constexpr size_t kMaxPinnedTransformationIdBytes = 256;

// "PinnedTransformationIds" in stored order (absent: empty). Any breach of the limits refuses the whole
// list with InvalidValue("PinnedTransformationIds").
[[nodiscard]] std::expected<std::vector<std::string>, SettingsError> read_pinned_transformation_ids(const SettingsDocument& document);

// A copy of the document holding the ids, stored exactly as given; the same limits.
[[nodiscard]] std::expected<SettingsDocument, SettingsError> set_pinned_transformation_ids(const SettingsDocument& document,
                                                                             std::span<const std::string> ids);

// set_pinned_transformation_ids on the store's document, then save_settings_document. The caller holds
// the "settings store" lock.
[[nodiscard]] std::expected<void, SettingsError> save_pinned_transformations(SettingsStore& store, std::span<const std::string> ids,
                                                               SettingsFileAccess& files = real_settings_file_access());

}  // namespace rararodar
