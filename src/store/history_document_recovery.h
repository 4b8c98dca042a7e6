#pragma once

#include "store/history_document.h"
#include "store/history_full_store.h"
#include "store/history_full_store_error.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

// history.json as opening found it, after any repair.
struct LoadedHistoryDocument {
  std::optional<std::string> bytes;  // what history.json holds now; none when there is no file
  std::vector<HistoryItem> items;    // the items the lenient reader accepted
  size_t rejected = 0;               // elements it refused
  std::vector<std::string> notices;  // what was found and done, one line each, for standard error
  std::vector<HistoryStoreEvent> events;  // the same for the screen: a damaged file set aside
};

// history.json as it is now, read as opening reads it.
struct HistoryFileReading {
  std::optional<std::string> bytes;                // none when there is no file (or it cannot be read whole)
  std::optional<LenientHistoryDocument> document;  // the accepted items, when the file is usable
  std::string damage;                              // why it is not usable; empty when it is, or is absent
};

// A link on the path is refused (Invalid), a failed read is Io; a damaged file is a reading with `damage`.
[[nodiscard]] std::expected<HistoryFileReading, HistoryFullStoreError> read_history_document_file(
    const std::filesystem::path& path);

// Renames the damaged document to "history.json.corrupt.<tag>", never replacing a file; returns that name.
[[nodiscard]] std::expected<std::string, HistoryFullStoreError> set_damaged_document_aside(const std::filesystem::path& path);

// Reads history.json. A damaged file (syntax error, empty, too large, not a regular file, no valid item)
// is renamed to "history.json.corrupt.<tag>" and the safety copy .bak is opened in its place when it is
// valid; otherwise the history starts empty. A link on the path or a failed read is an error.
[[nodiscard]] std::expected<LoadedHistoryDocument, HistoryFullStoreError> load_history_document(const std::filesystem::path& path);

// Why a document cannot be opened, in words (a syntax error with its line and column).
std::string describe_history_damage(const HistoryStoreError& error, std::string_view bytes);

// Keeps `bytes` beside the document as "history.json.rejected.<tag>" (the tag comes from their digest,
// so one document is kept once): created new, 0600, flushed. Returns the copy's file name.
[[nodiscard]] std::expected<std::string, HistoryFullStoreError> keep_rejected_items_copy(const std::filesystem::path& path,
                                                                          std::string_view bytes);

// Whether one of the atomic writer's temporary files of the document (".history.json.<GUID>.tmp") holds the bytes
// of `fingerprint`: a write of them that the process did not live to put in place.
bool document_left_unplaced(const std::filesystem::path& path, const DocumentFingerprint& fingerprint);

// Removes the temporary files the atomic writer leaves when the process dies mid-write: ".<name>.<GUID>.tmp"
// for history.json, its .bak, .undo, .journal, .removed and .written (and the prepared .bak and .written), and for
// the asset ledgers. Returns how many were removed.
size_t sweep_history_temporary_files(const std::filesystem::path& path, const std::filesystem::path& ledger_dir);

}  // namespace rararodar
