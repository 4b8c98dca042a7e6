#pragma once

#include "store/asset_ledger_state.h"

#include "store/history_full_store.h"
#include "store/history_full_store_error.h"

#include <nlohmann/json.hpp>

#include <expected>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

class Bgra8Image;

inline constexpr std::string_view kAssetLedgerSchema = "history-asset-ledger-v1";


// The register entry of one image asset: written before anything is created in Images, advanced when the
// asset is in place and when a document referencing it is on disk, deleted together with the asset.
struct AssetLedger {
  std::string schema;
  std::string asset;  // file name in Images
  std::string temp;   // temporary file name in Images
  std::string hash;   // SHA-256 of the asset bytes, lower-case hex
  AssetLedgerState state = AssetLedgerState::Prepared;
};

std::string serialize_asset_ledger(const AssetLedger& ledger);
[[nodiscard]] std::expected<void, HistoryFullStoreError> write_asset_ledger(const std::filesystem::path& path,
                                                              const AssetLedger& ledger);
// An object with the five keys in any order (unknown keys ignored), or an array of the five values.
[[nodiscard]] std::expected<AssetLedger, HistoryFullStoreError> read_asset_ledger(std::string_view bytes);
[[nodiscard]] std::expected<void, HistoryFullStoreError> set_asset_ledger_state(const std::filesystem::path& path,
                                                                  AssetLedgerState state);

// Publishes an image as a new asset; adds its ledger to `pending_ledgers` once the ledger exists, so the
// caller's rollback can clean up after any later failure. Returns the asset's absolute path.
[[nodiscard]] std::expected<std::string, HistoryFullStoreError> publish_image_asset(const HistoryFullStore& store,
                                                                     const Bgra8Image& image,
                                                                     std::vector<std::filesystem::path>& pending_ledgers);

// Deletes what each pending publication left; failures are absorbed and leave the ledger for reconciliation.
void roll_back_asset_publications(const std::filesystem::path& images_dir,
                                  const std::vector<std::filesystem::path>& pending_ledgers);

// Finishes or undoes interrupted publications and removes assets that no stored document references.
// Deletes nothing when one of the documents exists but cannot be read or parsed; reads the safety copy only for
// an asset that history.json and the undo copy do not name. A ledger that cannot be read, and an asset that is
// missing or does not match its ledger, are left as they are and named in the findings, one line each.
[[nodiscard]] std::expected<std::vector<std::string>, HistoryFullStoreError> reconcile_history_assets(const HistoryFullStore& store);

void collect_image_file_paths(const nlohmann::json& value, std::set<std::string>& paths);

// The asset file name when `reference` is an absolute path whose folder is `images_dir` (compared after
// removing a "\\?\" prefix, unifying slashes and lower-casing ASCII letters) and whose name is plain.
std::optional<std::string> asset_name_in_images_folder(std::string_view reference,
                                                       const std::filesystem::path& images_dir);

// The asset in `images_dir` that `reference` names: one of its own folder's (asset_name_in_images_folder), or, as
// the rows of a data folder moved or restored to another path name their images at the old path, an absolute
// "<any folder>/Images/<name>" (no ".." in it) whose name is an entry of `images_dir`. Nothing outside
// `images_dir` is looked at; reading the asset still refuses a link there.
std::optional<std::string> asset_name_of_reference(std::string_view reference, const std::filesystem::path& images_dir);

// Non-empty, without "/" or "\", and without "..".
bool is_plain_file_name(std::string_view name);

}  // namespace rararodar
