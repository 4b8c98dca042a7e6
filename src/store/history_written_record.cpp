#include "store/history_written_record.h"

#include "common/ascii.h"
#include "common/hex.h"
#include "common/json.h"
#include "common/try.h"
#include "store/history_document.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>
#include <unordered_set>

namespace rararodar {
namespace fs = std::filesystem;

namespace {

constexpr int64_t kRecordVersion = 2;

std::optional<DocumentFingerprint> fingerprint_from(const nlohmann::json& value) {
  if (!value.is_object()) return std::nullopt;
  auto size = value.find("Size");
  auto pieces = value.find("Pieces");
  if (size == value.end() || !size->is_number_unsigned() || pieces == value.end() || !pieces->is_array()) {
    return std::nullopt;
  }
  DocumentFingerprint fingerprint{size->get<size_t>(), {}};
  for (const auto& piece : *pieces) {
    if (!piece.is_string()) return std::nullopt;
    auto bytes = hex_decode(piece.get_ref<const std::string&>());
    Sha256Digest digest{};
    if (!bytes || bytes->size() != digest.size()) return std::nullopt;
    std::memcpy(digest.data(), bytes->data(), digest.size());
    fingerprint.pieces.push_back(digest);
  }
  return fingerprint;
}

nlohmann::json fingerprint_json(const DocumentFingerprint& fingerprint) {
  nlohmann::json pieces = nlohmann::json::array();
  for (const auto& piece : fingerprint.pieces) pieces.push_back(hex_encode_lower(std::as_bytes(std::span(piece))));
  return {{"Pieces", std::move(pieces)}, {"Size", fingerprint.size}};
}

nlohmann::json keys_json(const std::vector<uint64_t>& keys) {
  nlohmann::json list = nlohmann::json::array();
  for (uint64_t key : keys) list.push_back(key_hex(key));
  return list;
}

std::optional<std::vector<uint64_t>> keys_from(const nlohmann::json& value) {
  if (!value.is_array()) return std::nullopt;
  std::vector<uint64_t> keys;
  keys.reserve(value.size());
  for (const auto& element : value) {
    if (!element.is_string()) return std::nullopt;
    auto key = key_from_hex(element.get_ref<const std::string&>());
    if (!key) return std::nullopt;
    keys.push_back(*key);
  }
  return keys;
}

const nlohmann::json* member(const nlohmann::json& object, const char* name) {
  auto found = object.find(name);
  return found == object.end() ? nullptr : &*found;
}

// The undo copy's rows, their versions added to `versions`; none for a value of another shape, which leaves the
// undo to bring back what history.json.removed names.
std::optional<HistoryUndoTaken> undo_taken_from(const nlohmann::json& value,
                                                HistoryRowVersions::KnownVersions& versions) {
  if (!value.is_object()) return std::nullopt;
  const auto* copy = member(value, "Copy");
  const auto* rows = member(value, "Rows");
  if (copy == nullptr || rows == nullptr || !rows->is_array()) return std::nullopt;
  auto copy_fingerprint = fingerprint_from(*copy);
  if (!copy_fingerprint) return std::nullopt;
  HistoryUndoTaken undo{std::move(*copy_fingerprint), {}};
  HistoryRowVersions::KnownVersions known;
  for (const auto& row : *rows) {
    auto keys = keys_from(row);
    if (!keys || keys->empty()) return std::nullopt;
    undo.rows.push_back(keys->front());
    if (keys->size() > 1) known[keys->front()].assign(keys->begin() + 1, keys->end());
  }
  versions.merge(known);
  std::ranges::sort(undo.rows);
  return undo;
}

}  // namespace

std::optional<HistoryFolderId> folder_id_of(const fs::path& folder) {
  const auto stamp = file_stamp_at(folder);
  if (!stamp) return std::nullopt;
  return HistoryFolderId{stamp->device, stamp->inode};
}

namespace {

// The rows brought back and not removed since once the write's changes are made: the latest kRemembered.
std::vector<uint64_t> undone_after(const RemovedItemIds& undone, const HistoryRemovalChange& removals) {
  RemovedItemIds after = undone;
  for (uint64_t key : removals.restored) after.add_key(key);
  for (uint64_t key : removals.removed) after.erase_key(key);
  return {after.keys().begin(), after.keys().end()};
}

}  // namespace

nlohmann::json written_record_rows(const std::vector<HistoryItem>& items, const HistoryRowVersions& backup_rows,
                                   const HistoryRowVersions& versions, const HistoryRemovalChange& removals,
                                   const std::deque<std::string>& written, const RemovedItemIds& undone,
                                   const std::optional<HistoryUndoTaken>& undo, uint64_t removals_generation) {
  nlohmann::json ids = nlohmann::json::array();
  nlohmann::json rows = nlohmann::json::array();
  nlohmann::json known = nlohmann::json::array();
  for (const auto& item : items) {
    if (!item.id()) continue;
    ids.push_back(std::string(*item.id()));
    known.push_back(keys_json(versions.versions_of(HistoryRowVersions::id_key(*item.id()))));
    if (!backup_rows.holds(item)) rows.push_back(item.written());
  }
  nlohmann::json undo_rows = nullptr;
  if (undo) {
    nlohmann::json taken = nlohmann::json::array();
    for (uint64_t id : undo->rows) {
      std::vector<uint64_t> keys{id};
      const auto& known_versions = versions.versions_of(id);
      keys.insert(keys.end(), known_versions.begin(), known_versions.end());
      taken.push_back(keys_json(keys));
    }
    undo_rows = {{"Copy", fingerprint_json(undo->copy)}, {"Rows", std::move(taken)}};
  }
  return {{"Ids", std::move(ids)},
          {"Undo", std::move(undo_rows)},
          {"Removed", keys_json(removals.removed)},
          {"RemovalsGeneration", removals_generation},
          {"Restored", keys_json(removals.restored)},
          {"Rows", std::move(rows)},
          {"Undone", keys_json(undone_after(undone, removals))},
          {"Versions", std::move(known)},
          {"Written", nlohmann::json(written)}};
}

void note_written_document(std::deque<std::string>& written, const DocumentFingerprint& fingerprint) {
  std::string text = fingerprint_text(fingerprint);
  std::erase(written, text);
  written.push_back(std::move(text));
  while (written.size() > kWrittenDocumentsKept) written.pop_front();
}

std::string written_record_bytes(const fs::path& folder, const DocumentFingerprint& document,
                                 const DocumentFingerprint& backup, nlohmann::json rows,
                                 const std::optional<DocumentFingerprint>& journal) {
  rows["Backup"] = fingerprint_json(backup);
  rows["Journal"] = journal ? fingerprint_json(*journal) : nlohmann::json();
  rows["Document"] = fingerprint_json(document);
  std::deque<std::string> written;
  if (auto found = rows.find("Written"); found != rows.end() && found->is_array()) {
    for (const auto& text : *found) {
      if (text.is_string()) written.push_back(text.get<std::string>());
    }
  }
  note_written_document(written, document);
  rows["Written"] = nlohmann::json(written);
  rows["Folder"] = folder.string();
  if (const auto id = folder_id_of(folder)) rows["FolderId"] = {id->device, id->inode};
  rows["HistoryWritten"] = kRecordVersion;
  return write_json_compact(rows);
}

std::optional<HistoryWrittenRecord> parse_written_record(std::string_view bytes) {
  auto value = read_json(bytes, JsonReadOptions{.max_bytes = bytes.size()});
  if (!value || !value->is_object()) return std::nullopt;
  const auto* version = member(*value, "HistoryWritten");
  if (version == nullptr || !version->is_number_integer() || version->get<int64_t>() != kRecordVersion) {
    return std::nullopt;
  }
  const auto* folder = member(*value, "Folder");
  const auto* document = member(*value, "Document");
  const auto* backup = member(*value, "Backup");
  const auto* ids = member(*value, "Ids");
  const auto* rows = member(*value, "Rows");
  const auto* versions = member(*value, "Versions");
  const auto* removed = member(*value, "Removed");
  const auto* restored = member(*value, "Restored");
  const auto* written = member(*value, "Written");
  const auto* undone = member(*value, "Undone");
  for (const auto* field : {folder, document, backup, ids, rows, versions, removed, restored, written, undone}) {
    if (field == nullptr) return std::nullopt;
  }
  if (!folder->is_string() || !ids->is_array() || !rows->is_array() || !versions->is_array() ||
      versions->size() != ids->size() || !written->is_array() || written->size() > kWrittenDocumentsKept) {
    return std::nullopt;
  }
  auto document_fingerprint = fingerprint_from(*document);
  auto backup_fingerprint = fingerprint_from(*backup);
  auto removed_keys = keys_from(*removed);
  auto restored_keys = keys_from(*restored);
  auto undone_keys = keys_from(*undone);
  if (!document_fingerprint || !backup_fingerprint || !removed_keys || !restored_keys || !undone_keys) {
    return std::nullopt;
  }
  HistoryWrittenRecord record{fs::path(folder->get<std::string>()),
                              std::move(*document_fingerprint),
                              std::move(*backup_fingerprint),
                              {},
                              {},
                              {},
                              {std::move(*removed_keys), std::move(*restored_keys)},
                              {},
                              std::move(*undone_keys)};
  if (const auto* id = member(*value, "FolderId"); id != nullptr && id->is_array() && id->size() == 2 &&
                                                   (*id)[0].is_number_unsigned() && (*id)[1].is_number_unsigned()) {
    record.folder_id = HistoryFolderId{(*id)[0].get<uint64_t>(), (*id)[1].get<uint64_t>()};
  }
  // Older records have none; one of another shape names no journal, which is then replayed as before.
  if (const auto* journal = member(*value, "Journal")) record.journal = fingerprint_from(*journal);
  if (const auto* undo = member(*value, "Undo")) record.undo = undo_taken_from(*undo, record.versions);
  if (const auto* generation = member(*value, "RemovalsGeneration"); generation != nullptr &&
                                                                   generation->is_number_unsigned()) {
    record.removals_generation = generation->get<uint64_t>();
  }
  for (const auto& text : *written) {
    if (!text.is_string()) return std::nullopt;
    record.written.push_back(text.get<std::string>());
  }
  record.ids.reserve(ids->size());
  for (size_t index = 0; index < ids->size(); ++index) {
    const auto& id = (*ids)[index];
    auto keys = keys_from((*versions)[index]);
    if (!id.is_string() || !keys) return std::nullopt;
    record.ids.push_back(id.get<std::string>());
    if (!keys->empty()) record.versions[HistoryRowVersions::id_key(record.ids.back())] = std::move(*keys);
  }
  std::vector<HistoryItem> items;
  items.reserve(rows->size());
  for (auto& row : value->find("Rows")->get_ref<nlohmann::json::array_t&>()) items.emplace_back(std::move(row));
  if (!check_history_items_strict(items)) return std::nullopt;
  record.rows = std::move(items);
  return record;
}

namespace {

// Written in `data_folder`, or for the history.json it holds now: a folder moved or restored elsewhere keeps its
// record, another folder's is a stranger.
bool record_fits(const HistoryWrittenRecord& record, const fs::path& data_folder,
                 const std::optional<DocumentFingerprint>& document, const std::vector<HistoryItem>& items) {
  if (record.folder == data_folder) return true;
  // The same folder renamed: another folder's is another directory.
  if (record.folder_id && folder_id_of(data_folder) == record.folder_id) return true;
  if (document && (record.document == *document || record.backup == *document ||
                   std::ranges::find(record.written, fingerprint_text(*document)) != record.written.end())) {
    return true;
  }
  // history.json changed since by hand or by another program: its rows are still the record's.
  std::unordered_set<std::string> ids;
  for (const auto& id : record.ids) ids.insert(ascii_lowercase(id));
  return std::ranges::any_of(items, [&](const HistoryItem& item) {
    return item.id() && ids.contains(ascii_lowercase(*item.id()));
  });
}

}  // namespace

std::expected<std::optional<HistoryWrittenRecord>, HistoryFullStoreError> read_written_record(
    const fs::path& path, const fs::path& data_folder, const std::optional<DocumentFingerprint>& document,
    const std::vector<HistoryItem>& items) {
  RARARODAR_TRY(ensure_no_reparse_points(path, data_folder));
  if (!file_entry_exists(path)) return std::nullopt;
  // The rows the safety copy lacks are at most a document's worth, and the Ids and versions far less.
  auto bytes = read_file_limited(path, kHistoryDocumentMaxBytes + (size_t{8} << 20));
  if (!bytes) {
    // Too large or not a file: not this store's writing.
    if (bytes.error().kind == HistoryFullStoreErrorKind::Invalid && bytes.error().link.empty()) return std::nullopt;
    return std::unexpected(bytes.error());
  }
  auto record = parse_written_record(*bytes);
  if (!record || !record_fits(*record, data_folder, document, items)) return std::nullopt;
  return record;
}

WrittenRows rows_of_written_record(HistoryWrittenRecord record, std::vector<HistoryItem> backup_items) {
  std::unordered_map<std::string, HistoryItem*> by_id;
  // The record's own rows first: they are the write's, the safety copy's of the same Id an older one.
  for (auto* items : {&record.rows, &backup_items}) {
    for (auto& item : *items) {
      if (item.id()) by_id.emplace(ascii_lowercase(*item.id()), &item);
    }
  }
  WrittenRows written;
  written.items.reserve(record.ids.size());
  for (const auto& id : record.ids) {
    auto found = by_id.find(ascii_lowercase(id));
    if (found == by_id.end() || found->second == nullptr) {
      written.complete = false;
      continue;
    }
    written.items.push_back(std::move(*found->second));
    found->second = nullptr;  // an Id listed twice is one row
  }
  return written;
}

}  // namespace rararodar
