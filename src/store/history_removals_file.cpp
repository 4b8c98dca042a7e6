#include "store/history_removals_file.h"

#include "common/try.h"
#include "store/history_files.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

namespace {

// Ten thousand keys take about 190 KB; anything much larger was not written here.
constexpr size_t kRemovalsFileMaxBytes = size_t{1} << 20;

std::optional<uint64_t> key_from_text(const nlohmann::json& value) {
  if (!value.is_string()) return std::nullopt;
  return key_from_hex(value.get_ref<const std::string&>());
}

// The keys of a file that is not JSON (cut short): each whole quoted key before the damage.
std::vector<uint64_t> keys_of_text(std::string_view text) {
  std::vector<uint64_t> keys;
  constexpr size_t kQuotedKey = 18;
  for (size_t open = text.find('"'); open != std::string_view::npos && open + kQuotedKey <= text.size();
       open = text.find('"', open + 1)) {
    if (text[open + kQuotedKey - 1] != '"') continue;
    if (auto key = key_from_hex(text.substr(open + 1, kQuotedKey - 2))) {
      keys.push_back(*key);
      open += kQuotedKey - 1;
    }
  }
  return keys;
}

// The count of writes a file begins with ("[<count>,"), also when it is cut short after it; 0 without one.
uint64_t generation_of_text(std::string_view text) {
  size_t at = text.find_first_not_of(" \t\r\n");
  if (at == std::string_view::npos || text[at] != '[') return 0;
  at = text.find_first_not_of(" \t\r\n", at + 1);
  uint64_t generation = 0;
  size_t digits = 0;
  for (; at != std::string_view::npos && at < text.size() && text[at] >= '0' && text[at] <= '9' && digits < 19;
       ++at, ++digits) {
    generation = generation * 10 + static_cast<uint64_t>(text[at] - '0');
  }
  return digits > 0 && at < text.size() && (text[at] == ',' || text[at] == ']' || text[at] == ' ') ? generation : 0;
}

// The count a whole file kept every removal from (after its own count); none for a damaged one, which may have
// lost some.
std::optional<uint64_t> begun_of(const nlohmann::json& list) {
  if (!list.is_array()) return std::nullopt;
  if (list.size() > 1 && list[1].is_number_unsigned()) return list[1].get<uint64_t>();
  return 0;
}

// The readable keys of the file, oldest first: one damaged element or a cut end costs only what it held.
std::vector<uint64_t> readable_keys(const nlohmann::json& list, std::string_view bytes) {
  if (list.is_discarded()) return keys_of_text(bytes);
  std::vector<uint64_t> keys;
  if (!list.is_array()) return keys;
  keys.reserve(list.size());
  for (const auto& value : list) {
    if (auto key = key_from_text(value)) keys.push_back(*key);
  }
  return keys;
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
  const std::vector<uint64_t> keys = readable_keys(list, *bytes);
  ids.set_begun(begun_of(list));
  const bool unsaved = ids.unsaved();
  for (uint64_t key : keys) ids.add_key(key);
  if (!unsaved) ids.mark_saved();
  ids.keep_generation_at_least(generation_of_text(*bytes));
  return {};
}

std::expected<void, HistoryFullStoreError> write_history_removals(const std::filesystem::path& path,
                                                                 const std::filesystem::path& data_folder,
                                                                 RemovedItemIds& ids) {
  const uint64_t generation = ids.generation() + 1;
  const uint64_t begun = ids.begun().value_or(generation);
  std::string bytes = "[" + std::to_string(generation) + ",\n" + std::to_string(begun);
  bytes.reserve(ids.size() * 20 + 24);
  for (uint64_t key : ids.keys()) {
    bytes += ",\n\"";
    bytes += key_hex(key);
    bytes += '"';
  }
  bytes += ']';
  RARARODAR_TRY(write_store_file(path, bytes, data_folder));
  ids.mark_saved();
  ids.keep_generation_at_least(generation);
  ids.set_begun(begun);
  return {};
}

}  // namespace rararodar
