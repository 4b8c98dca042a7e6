#include "store/history_written_record.h"

#include "common/ascii.h"
#include "common/hex.h"
#include "common/json.h"
#include "common/try.h"
#include "store/history_document.h"

#include <cstring>
#include <unordered_map>

namespace rararodar {
namespace fs = std::filesystem;

namespace {

constexpr int64_t kRecordVersion = 1;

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

}  // namespace

nlohmann::json written_record_rows(const std::vector<HistoryItem>& items,
                                   const std::optional<DocumentFingerprint>& replaced,
                                   const HistoryRowVersions& replaced_rows, uint64_t max_items) {
  nlohmann::json ids = nlohmann::json::array();
  nlohmann::json rows = nlohmann::json::array();
  for (const auto& item : items) {
    if (!item.id()) continue;
    ids.push_back(std::string(*item.id()));
    if (!replaced_rows.holds(item)) rows.push_back(item.written());
  }
  return {{"Ids", std::move(ids)},
          {"MaxItems", max_items},
          {"Replaced", replaced ? fingerprint_json(*replaced) : nlohmann::json()},
          {"Rows", std::move(rows)}};
}

std::string written_record_bytes(const DocumentFingerprint& document, nlohmann::json rows) {
  rows["Document"] = fingerprint_json(document);
  rows["HistoryWritten"] = kRecordVersion;
  return write_json_compact(rows);
}

std::expected<std::optional<HistoryWrittenRecord>, HistoryFullStoreError> read_written_record(const fs::path& path,
                                                                                             const fs::path& data_folder) {
  RARARODAR_TRY(ensure_no_reparse_points(path, data_folder));
  if (!file_entry_exists(path)) return std::nullopt;
  // The rows the safety copy lacks are at most a document's worth.
  auto bytes = read_file_limited(path, kHistoryDocumentMaxBytes);
  if (!bytes) {
    // Too large or not a file: not this store's writing.
    if (bytes.error().kind == HistoryFullStoreErrorKind::Invalid && bytes.error().link.empty()) return std::nullopt;
    return std::unexpected(bytes.error());
  }
  auto value = read_json(*bytes, JsonReadOptions{.max_bytes = bytes->size()});
  if (!value || !value->is_object() || value->value("HistoryWritten", int64_t{0}) != kRecordVersion) {
    return std::nullopt;
  }
  auto document = fingerprint_from(value->value("Document", nlohmann::json()));
  auto ids = value->find("Ids");
  auto rows = value->find("Rows");
  auto max_items = value->find("MaxItems");
  if (!document || ids == value->end() || !ids->is_array() || rows == value->end() || !rows->is_array() ||
      max_items == value->end() || !max_items->is_number_unsigned()) {
    return std::nullopt;
  }
  HistoryWrittenRecord record{std::move(*document), {}, {}, max_items->get<uint64_t>(), std::nullopt};
  if (const auto replaced = value->value("Replaced", nlohmann::json()); !replaced.is_null()) {
    record.replaced = fingerprint_from(replaced);
    if (!record.replaced) return std::nullopt;
  }
  record.ids.reserve(ids->size());
  for (const auto& id : *ids) {
    if (!id.is_string()) return std::nullopt;
    record.ids.push_back(id.get<std::string>());
  }
  std::vector<HistoryItem> items;
  items.reserve(rows->size());
  for (auto& row : rows->get_ref<nlohmann::json::array_t&>()) items.emplace_back(std::move(row));
  if (!check_history_items_strict(items)) return std::nullopt;
  record.rows = std::move(items);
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
