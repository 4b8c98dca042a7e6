#pragma once

#include "clipboard/clipboard_data.h"
#include "store/history_full_store.h"
#include "store/history_full_store_error.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <vector>

namespace rararodar {

// The JSON record of a ClipboardData kept in history items and snippets. An image is published as an
// asset first (its ledger joins `pending_ledgers`); the record holds the asset's absolute path.
[[nodiscard]] std::expected<nlohmann::json, HistoryFullStoreError> store_clipboard_data(
    const HistoryFullStore& store, const ClipboardData& data, std::vector<std::filesystem::path>& pending_ledgers);

// A stored record back to ClipboardData. A record is outside input: its image path is honoured only when it
// names a plain file in `images_dir` (asset_name_of_reference), which is then read there without following a link.
[[nodiscard]] std::expected<ClipboardData, HistoryFullStoreError> read_stored_clipboard_data(const nlohmann::json& record,
                                                                              const std::filesystem::path& images_dir);

}  // namespace rararodar
