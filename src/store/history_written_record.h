#pragma once

// What the store last wrote as history.json, kept beside it ("history.json.written"), so that a start that finds
// history.json other than that (an older copy put back by a restore or a sync tool while the program was stopped)
// takes it in as a merge while running does: nothing the store removed comes back, and no row it saved since is
// lost. It holds the write's fingerprint, the Ids of its rows in order, and only those rows that the safety copy
// (.bak, the document that write replaced) lacks or holds otherwise, the others being the safety copy's; the item
// limit the write kept to, which the merge at the start keeps to as well; and the fingerprint of the document it
// replaced. It is written before the document is put in place: a history.json that is still the replaced one
// tells a write that never landed (the process died), not a change made elsewhere.
//
// {"Document": <fingerprint>, "HistoryWritten": 1, "Ids": [<Id>...], "MaxItems": n, "Replaced": <fingerprint> or
//  null, "Rows": [<item>...]}, a fingerprint as {"Pieces": [<SHA-256 of each 1 MiB piece, hex>...], "Size": n}

#include "store/history_files.h"
#include "store/history_full_store_error.h"
#include "store/history_item.h"
#include "store/history_row_versions.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace rararodar {

struct HistoryWrittenRecord {
  DocumentFingerprint document;
  std::vector<std::string> ids;
  std::vector<HistoryItem> rows;
  uint64_t max_items = 0;
  std::optional<DocumentFingerprint> replaced;
};

// The Ids and rows of the record of `items` written within `max_items` over `replaced`, the document whose rows
// `replaced_rows` describes; and the record's bytes once the fingerprint of the written document is known.
nlohmann::json written_record_rows(const std::vector<HistoryItem>& items,
                                   const std::optional<DocumentFingerprint>& replaced,
                                   const HistoryRowVersions& replaced_rows, uint64_t max_items);
std::string written_record_bytes(const DocumentFingerprint& document, nlohmann::json rows);

// None when there is no record or it is not one (damaged, cut short): the history opens as it is, and the next
// write replaces the record. A link, or a failed read, is an error.
[[nodiscard]] std::expected<std::optional<HistoryWrittenRecord>, HistoryFullStoreError> read_written_record(
    const std::filesystem::path& path, const std::filesystem::path& data_folder);

// The rows of the write the record tells, in their order: its own, the others taken from `backup_items` by Id. A
// row in neither (the safety copy was replaced as well) is left out, and the rows are then not `complete`.
struct WrittenRows {
  std::vector<HistoryItem> items;
  bool complete = true;
};
WrittenRows rows_of_written_record(HistoryWrittenRecord record, std::vector<HistoryItem> backup_items);

}  // namespace rararodar
