#include "store/history_removals_file.h"

#include "common/try.h"
#include "store/history_files.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace rararodar {

namespace {

// Ten thousand keys take about 190 KB; anything much larger was not written here.
constexpr size_t kRemovalsFileMaxBytes = size_t{1} << 20;

std::optional<uint64_t> key_from_text(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  return key_from_hex(value.get_ref<const std::string&>());
}

}  // namespace

std::expected<void, HistoryFullStoreError> read_history_removals(const std::filesystem::path& path,
                                                                const std::filesystem::path& data_folder,
                                                                RemovedItemIds& ids) {
  RARARODAR_TRY(ensure_no_reparse_points(path, data_folder));
  if (!file_entry_exists(path)) return {};
  auto bytes = read_file_limited(path, kRemovalsFileMaxBytes);
  if (!bytes) {
    // Too large or not a file: not this store's writing, replaced at the next save.
    if (bytes.error().kind == HistoryFullStoreErrorKind::Invalid && bytes.error().link.empty()) return {};
    return std::unexpected(bytes.error());
  }
  const auto list = nlohmann::json::parse(*bytes, nullptr, false);
  if (!list.is_array()) return {};
  std::vector<uint64_t> keys;
  keys.reserve(list.size());
  for (const auto& value : list) {
    auto key = key_from_text(value);
    if (!key) return {};
    keys.push_back(*key);
  }
  const bool unsaved = ids.unsaved();
  for (uint64_t key : keys) ids.add_key(key);
  if (!unsaved) ids.mark_saved();
  return {};
}

std::expected<void, HistoryFullStoreError> write_history_removals(const std::filesystem::path& path,
                                                                 const std::filesystem::path& data_folder,
                                                                 RemovedItemIds& ids) {
  std::string bytes = "[";
  bytes.reserve(ids.size() * 20 + 2);
  for (uint64_t key : ids.keys()) {
    if (bytes.size() > 1) bytes += ",\n";
    bytes += '"';
    bytes += key_hex(key);
    bytes += '"';
  }
  bytes += ']';
  RARARODAR_TRY(write_store_file(path, bytes, data_folder));
  ids.mark_saved();
  return {};
}

}  // namespace rararodar
