#include "store/history_journal.h"

#include "common/digest.h"
#include "common/json.h"
#include "common/json_record.h"
#include "common/json_writing.h"
#include "common/try.h"
#include "store/compact_item_text.h"
#include "store/history_document.h"
#include "store/history_document_recovery.h"
#include "store/history_files.h"
#include "store/history_trimming.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

namespace rararodar {
namespace fs = std::filesystem;

namespace {

constexpr size_t kChecksumDigits = 64;
constexpr int64_t kJournalVersion = 1;

std::error_code last_error() { return {errno, std::generic_category()}; }

std::string journal_line(std::string_view payload) {
  std::string line = sha256_hex(payload);
  line.reserve(kChecksumDigits + payload.size() + 2);
  line += ' ';
  line += payload;
  line += '\n';
  return line;
}

// `folder`: the data folder it is written in, so that one put in another folder is known for a stranger.
// `backup_is_document`: the .bak is that document itself, and tells nothing of a rewrite.
std::string header_line(const std::string& document, const fs::path& folder, bool backup_is_document = false) {
  std::string payload;
  JsonObjectWriter header(payload);
  if (backup_is_document) header.field("BackupIsDocument", true);
  header.field("Document", document).field("Folder", folder.string());
  if (const auto id = folder_id_of(folder)) header.field("FolderId", std::vector<uint64_t>{id->device, id->inode});
  header.field("HistoryJournal", kJournalVersion).close();
  return journal_line(payload);
}

nlohmann::json id_of(const HistoryItem& item) {
  if (!item.id()) return nullptr;
  return std::string(*item.id());
}

std::vector<HistoryItem> inserted_items(const std::vector<HistoryItemEdits::Change>& changes) {
  std::vector<HistoryItem> items;
  for (const auto& change : changes) {
    if (change.inserted != nullptr) items.push_back(*change.inserted);
  }
  return items;
}

// Keys in byte order, as the journal has always been written.
std::string record_line(const std::vector<HistoryItemEdits::Change>& changes) {
  std::string payload;
  JsonObjectWriter record(payload);
  std::string& edits = record.key("Edits");
  edits.push_back('[');
  for (const auto& change : changes) {
    if (edits.back() != '[') edits.push_back(',');
    JsonObjectWriter edit(edits);
    if (change.erased != nullptr) {
      edit.field("Erase", change.index).field_with("Id", [&](std::string& out) {
        out += write_json_compact(id_of(*change.erased));
      });
    } else {
      edit.field("Insert", change.index).field_with("Item", [&](std::string& out) {
        out += write_json_compact(change.inserted->written());
      });
    }
    edit.close();
  }
  edits.push_back(']');
  record.close();
  return journal_line(payload);
}

// Appends `line` to the journal of `expected_size` bytes and flushes it. A journal of another length (replaced
// or written to by someone else) is not touched; a failed append is cut off again.
[[nodiscard]] std::expected<void, HistoryFullStoreError> append_flushed(const fs::path& path, size_t expected_size,
                                                          std::string_view line) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return std::unexpected(HistoryFullStoreError::io(last_error(), path.string()));
  struct stat status {};
  if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
      static_cast<size_t>(status.st_size) != expected_size) {
    ::close(descriptor);
    return std::unexpected(HistoryFullStoreError::conflict());
  }
  std::string_view rest = line;
  std::error_code failure;
  while (!rest.empty() && !failure) {
    const ssize_t written = ::write(descriptor, rest.data(), rest.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      failure = written < 0 ? last_error() : std::make_error_code(std::errc::io_error);
      break;
    }
    rest.remove_prefix(static_cast<size_t>(written));
  }
  if (!failure && ::fdatasync(descriptor) != 0) failure = last_error();
  if (failure) {
    // A torn record would end every later one; when it cannot be cut off, the caller's rewrite ends the journal.
    if (::ftruncate(descriptor, static_cast<off_t>(expected_size)) == 0) (void)::fdatasync(descriptor);
  }
  ::close(descriptor);
  if (failure) return std::unexpected(HistoryFullStoreError::io(failure, path.string()));
  return {};
}

// One line of the journal: its JSON text when its checksum holds.
std::optional<std::string_view> read_line(std::string_view line) {
  if (line.size() < kChecksumDigits + 2 || line[kChecksumDigits] != ' ') return std::nullopt;
  const std::string_view payload = line.substr(kChecksumDigits + 1);
  if (sha256_hex(payload) != line.substr(0, kChecksumDigits)) return std::nullopt;
  return payload;
}

// One line's object through the field table `declare(map)` fills. Every field may be absent, and keys it does
// not declare are passed over, as journals have always been read; the caller judges what was there.
template <typename Declare>
bool read_line_object(std::string_view payload, std::string_view name, Declare&& declare) {
  auto read = [&](JsonRecordReader& reader) {
    JsonRecordMap map(reader, name);
    declare(map);
    return map.undeclared_keys(UndeclaredKeys::Skipped).object_form_only().read();
  };
  return read_whole_json<void>(payload, read).has_value();
}

// The document the records apply to, and the folder the journal was written in (none in an older one), when the
// header is one of this version.
struct JournalHeader {
  std::string document;
  std::optional<std::string> folder;
  std::optional<HistoryFolderId> folder_id;
  bool backup_is_document = false;
};
std::optional<JournalHeader> read_header(std::string_view payload) {
  std::optional<std::string> document;
  std::optional<std::string> folder;
  std::optional<uint64_t> version;
  std::optional<bool> backup_is_document;
  std::optional<std::vector<uint64_t>> folder_id;
  const bool read = read_line_object(payload, "JournalHeader", [&](JsonRecordMap& map) {
    map.field("BackupIsDocument", backup_is_document, FieldPresence::Optional)
        .field("Document", document, FieldPresence::Optional)
        .field("Folder", folder, FieldPresence::Optional)
        .field("FolderId", folder_id, FieldPresence::Optional)
        .field("HistoryJournal", version, FieldPresence::Optional);
  });
  if (!read || !document || version != static_cast<uint64_t>(kJournalVersion)) return std::nullopt;
  JournalHeader header{std::move(*document), std::move(folder), std::nullopt, backup_is_document.value_or(false)};
  if (folder_id && folder_id->size() == 2) header.folder_id = HistoryFolderId{(*folder_id)[0], (*folder_id)[1]};
  return header;
}

struct JournalEdit {
  bool insert = false;
  size_t index = 0;
  nlohmann::json id;    // Erase: the erased item's Id, null when it had none
  HistoryItem item;     // Insert
};

// An edit is an insert when it names an "Insert" index, whatever else it holds.
[[nodiscard]] JsonRecordResult<JournalEdit> read_edit(JsonRecordReader& reader) {
  std::optional<uint64_t> insert;
  std::optional<uint64_t> erase;
  std::optional<nlohmann::json> id;
  std::optional<nlohmann::json> item;
  JsonRecordMap map(reader, "JournalEdit");
  map.field("Insert", insert, FieldPresence::Optional)
      .field("Erase", erase, FieldPresence::Optional)
      .field_with(
          "Id",
          [&]() -> JsonRecordResult<void> {
            std::optional<std::string> text;
            RARARODAR_TRY(read_optional_string(reader, text));
            id = text ? nlohmann::json(*text) : nlohmann::json(nullptr);
            return {};
          },
          FieldPresence::Optional)
      .field_with(
          "Item",
          [&]() -> JsonRecordResult<void> {
            auto text = RARARODAR_TRY(reader.read_value_text());
            // Items keep the shape history.json gives them, later duplicate keys winning.
            auto value = read_json(text, JsonReadOptions{.max_bytes = text.size()});
            if (!value) return json_record_error(JsonRecordErrorKind::Syntax, describe(value.error()));
            item = std::move(*value);
            return {};
          },
          FieldPresence::Optional)
      .undeclared_keys(UndeclaredKeys::Skipped)
      .object_form_only();
  RARARODAR_TRY(map.read());
  if (insert) {
    if (!item) return json_record_error(JsonRecordErrorKind::MissingField, "an insert without its item");
    return JournalEdit{true, static_cast<size_t>(*insert), nullptr, HistoryItem(std::move(*item))};
  }
  if (!erase || !id) return json_record_error(JsonRecordErrorKind::MissingField, "an erase without its index or Id");
  return JournalEdit{false, static_cast<size_t>(*erase), std::move(*id), HistoryItem()};
}

// A rewrite of history.json from the first `records` records: the later ones apply to that document.
struct JournalRewrite {
  std::string document;
  size_t records = 0;
};

// A record after the header: a change, or the mark of a rewrite.
struct JournalRecord {
  std::optional<std::vector<JournalEdit>> edits;
  std::optional<JournalRewrite> rewrite;
};

std::optional<JournalRecord> read_record(std::string_view payload) {
  std::optional<std::vector<JournalEdit>> edits;
  std::optional<uint64_t> records;
  std::optional<std::string> rewritten;
  const bool read = read_line_object(payload, "JournalRecord", [&](JsonRecordMap& map) {
    map.field(
           "Edits", edits, [](JsonRecordReader& reader) { return read_list<JournalEdit>(reader, read_edit); },
           FieldPresence::Optional)
        .field("Records", records, FieldPresence::Optional)
        .field("Rewritten", rewritten, FieldPresence::Optional);
  });
  if (!read) return std::nullopt;
  if (rewritten && records) {
    return JournalRecord{std::nullopt, JournalRewrite{std::move(*rewritten), static_cast<size_t>(*records)}};
  }
  if (!edits) return std::nullopt;
  std::vector<HistoryItem> items;
  for (const auto& edit : *edits) {
    if (edit.insert) items.push_back(edit.item);
  }
  if (!check_history_items_strict(items)) return std::nullopt;
  return JournalRecord{std::move(edits), std::nullopt};
}

std::string rewrite_line(const std::string& document, size_t records) {
  std::string payload;
  JsonObjectWriter(payload).field("Records", records).field("Rewritten", document).close();
  return journal_line(payload);
}

struct ReadJournal {
  std::string document;
  std::optional<std::string> folder;
  std::optional<HistoryFolderId> folder_id;
  bool backup_is_document = false;
  std::vector<std::vector<JournalEdit>> records;
  std::vector<JournalRewrite> rewrites;  // in the order written
  size_t valid_bytes = 0;  // the header and the whole records
  bool damaged = false;    // a record that does not read is followed by more
  bool torn_tail = false;  // the last record does not read
};

std::optional<ReadJournal> read_journal(std::string_view bytes) {
  ReadJournal journal;
  size_t offset = 0;
  bool header = true;
  while (offset < bytes.size()) {
    const size_t end = bytes.find('\n', offset);
    const std::string_view line =
        bytes.substr(offset, end == std::string_view::npos ? std::string_view::npos : end - offset);
    auto payload = end == std::string_view::npos ? std::nullopt : read_line(line);
    std::optional<std::vector<JournalEdit>> record;
    std::optional<JournalRewrite> rewrite;
    if (payload && !header) {
      if (auto read = read_record(*payload)) {
        record = std::move(read->edits);
        rewrite = std::move(read->rewrite);
      }
    }
    if (header) {
      // Written whole with the first record, by an atomic replace: a header that does not read is no journal.
      auto read = payload ? read_header(*payload) : std::nullopt;
      if (!read) return std::nullopt;
      journal.document = std::move(read->document);
      journal.folder = std::move(read->folder);
      journal.folder_id = read->folder_id;
      journal.backup_is_document = read->backup_is_document;
      header = false;
    } else if (rewrite) {
      if (rewrite->records > journal.records.size()) {
        journal.damaged = true;
        return journal;
      }
      journal.rewrites.push_back(std::move(*rewrite));
    } else if (!record) {
      const bool last = end == std::string_view::npos || end + 1 == bytes.size();
      journal.torn_tail = last;
      journal.damaged = !last;
      return journal;
    } else {
      journal.records.push_back(std::move(*record));
    }
    offset = end + 1;
    journal.valid_bytes = offset;
  }
  if (header) return std::nullopt;
  return journal;
}

// The replayed list is one the document's strict reader takes: anything else would stop every later listing and
// rewrite of the history.
bool fits_document(const std::vector<HistoryItem>& items) { return check_history_items_strict(items).has_value(); }

// The records as made, onto the very document they were written against.
bool replay_exactly(std::vector<HistoryItem>& items, const std::vector<std::vector<JournalEdit>>& records,
                    size_t first = 0) {
  HistoryItemEdits edits(items);
  for (const auto& record : records | std::views::drop(first)) {
    for (const auto& edit : record) {
      if (edit.insert && edit.index <= items.size()) {
        edits.insert(edit.index, edit.item);
      } else if (!edit.insert && edit.index < items.size() && id_of(items[edit.index]) == edit.id) {
        edits.erase(edit.index);
      } else {
        return false;  // undone as `edits` goes
      }
    }
  }
  if (!fits_document(items)) return false;
  edits.keep();
  return true;
}

// The records onto the rows of their document still at hand, the others lost: each edit finds its row by Id, and
// an insert goes to its index or below every row held.
bool replay_onto_part(std::vector<HistoryItem>& items, const std::vector<std::vector<JournalEdit>>& records) {
  HistoryItemEdits edits(items);
  for (const auto& record : records) {
    for (const auto& edit : record) {
      const nlohmann::json id = edit.insert ? id_of(edit.item) : edit.id;
      const auto same = id.is_string() ? std::ranges::find_if(items, [&](const HistoryItem& held) { return id_of(held) == id; })
                                       : items.end();
      if (same != items.end()) edits.erase(static_cast<size_t>(same - items.begin()));
      if (edit.insert) edits.insert(std::min(edit.index, items.size()), edit.item);
    }
  }
  if (!fits_document(items)) return false;
  edits.keep();
  return true;
}

// The store changes only a row's pin and Timestamp: a document row of another content than the record's was edited
// elsewhere, and keeps that edit with the record's pin and Timestamp.
bool content_edited_elsewhere(const HistoryItem& document_row, const HistoryItem& recorded) {
  return document_row.content_digest() != recorded.content_digest();
}

HistoryItem with_state_of(HistoryItem row, const HistoryItem& recorded) {
  if (recorded.has_pin_flag()) row.set_pinned(recorded.is_pinned());
  if (const auto time = recorded.timestamp()) row.set_timestamp(std::string(*time));
  return row;
}

// The records' items from `first` onto a document written without them: what they left inserted replaces the
// document's item of the same Id (keeping an edit made elsewhere) or goes first; what they erased of the document
// stays. False, with the items as they were, when the list would not fit the document.
bool take_in_records(std::vector<HistoryItem>& items, const std::vector<std::vector<JournalEdit>>& records,
                     size_t first) {
  std::vector<HistoryItem> left;
  auto forget = [&left](const nlohmann::json& id) {
    if (!id.is_string()) return;
    std::erase_if(left, [&](const HistoryItem& item) { return id_of(item) == id; });
  };
  for (const auto& record : records | std::views::drop(first)) {
    for (const auto& edit : record) {
      if (edit.insert) {
        forget(id_of(edit.item));
        left.push_back(edit.item);
      } else {
        forget(edit.id);
      }
    }
  }
  HistoryItemEdits edits(items);
  for (auto& item : left) {
    const nlohmann::json id = id_of(item);
    auto same = id.is_string() ? std::ranges::find_if(items, [&](const HistoryItem& held) { return id_of(held) == id; })
                               : items.end();
    if (same != items.end()) {
      const auto index = static_cast<size_t>(same - items.begin());
      HistoryItem document_row = edits.erase(index);
      edits.insert(index, content_edited_elsewhere(document_row, item) ? with_state_of(std::move(document_row), item)
                                                                       : std::move(item));
    } else {
      edits.insert(0, std::move(item));
    }
  }
  if (!fits_document(items)) return false;
  edits.keep();
  return true;
}

// The .bak is the document the records apply to, or one a rewrite made from some of them. One that was that document
// itself when the journal began (the first write's) tells nothing of a rewrite.
bool backup_holds(const HistoryFullStore& store, const ReadJournal& journal) {
  auto bytes = read_history_file_limited(store.backup_path(), store.data_folder());
  if (!bytes || !*bytes) return false;
  const std::string backup = fingerprint_text(fingerprint_of(**bytes));
  return (backup == journal.document && !journal.backup_is_document) ||
         std::ranges::any_of(journal.rewrites,
                             [&](const JournalRewrite& rewrite) { return rewrite.document == backup; });
}

std::unordered_set<std::string> held_ids(const std::vector<HistoryItem>& items) {
  std::unordered_set<std::string> held;
  for (const auto& item : items) {
    if (item.id()) held.emplace(*item.id());
  }
  return held;
}

// One of the records names a row `items` holds: they were made for this history, wherever its folder was.
bool names_a_held_row(const std::vector<HistoryItem>& items, const std::vector<std::vector<JournalEdit>>& records) {
  const std::unordered_set<std::string> held = held_ids(items);
  return std::ranges::any_of(records, [&](const std::vector<JournalEdit>& record) {
    return std::ranges::any_of(record, [&](const JournalEdit& edit) {
      const nlohmann::json id = edit.insert ? id_of(edit.item) : edit.id;
      return id.is_string() && held.contains(id.get<std::string>());
    });
  });
}

// The first record after the last one that added a row `items` holds. A row a record adds (one no earlier edit
// names: a new copy) is in no file written before it, so a history.json holding it was written from items that had
// that record and every one before it: those are older than its rows (an older journal put back beside it). That
// write took in every record the journal had then and ended it, unless it was a rewrite marked in the journal while
// changes went on: only the records after the first such mark that follows the copy can be newer than history.json.
size_t first_record_after_held_copy(const std::vector<HistoryItem>& items, const ReadJournal& journal) {
  const std::unordered_set<std::string> held = held_ids(items);
  std::unordered_set<std::string> named;
  size_t first = 0;
  for (size_t index = 0; index < journal.records.size(); ++index) {
    for (const auto& edit : journal.records[index]) {
      const nlohmann::json id = edit.insert ? id_of(edit.item) : edit.id;
      if (!id.is_string()) continue;
      const bool added = named.insert(id.get<std::string>()).second && edit.insert;
      if (added && held.contains(id.get<std::string>())) first = index + 1;
    }
  }
  if (first == 0) return first;
  const auto marked =
      std::ranges::find_if(journal.rewrites, [&](const JournalRewrite& rewrite) { return rewrite.records >= first; });
  return marked != journal.rewrites.end() ? marked->records : journal.records.size();
}

// The records apply to a document the store wrote before `document` (its latest write): that write and every one
// since took them in, so an older journal put back has nothing to add, and its rows are older than the store's.
bool taken_in_since(const HistoryFullStore& store, const ReadJournal& journal, const std::string& document) {
  const auto& written = store.written_documents;
  const auto begun = std::ranges::find(written, journal.document);
  return begun != written.end() && std::find(begun + 1, written.end(), document) != written.end();
}

bool cut_to(const fs::path& path, size_t length) {
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool cut = ::ftruncate(descriptor, static_cast<off_t>(length)) == 0 && ::fdatasync(descriptor) == 0;
  ::close(descriptor);
  return cut;
}

size_t inserted_bytes(const std::vector<std::vector<JournalEdit>>& records, size_t first = 0) {
  size_t bytes = 0;
  for (const auto& record : records | std::views::drop(first)) {
    for (const auto& edit : record) {
      if (edit.insert) bytes += written_item_bytes(edit.item);
    }
  }
  return bytes;
}

}  // namespace

bool journal_can_take(const HistoryFullStore& store, const HistoryItemEdits& edits) {
  if (!store.document || store.document->size < store.journal_from_bytes || store.rejected_items_unkept) return false;
  if (store.journal && store.journal->document.empty()) return false;
  auto changes = edits.changes();
  if (changes.empty()) return false;
  std::vector<HistoryItem> erased;
  std::vector<HistoryItem> inserted;
  for (const auto& change : changes) {
    if (change.erased != nullptr) erased.push_back(*change.erased);
    if (change.inserted != nullptr) inserted.push_back(*change.inserted);
  }
  // Images are kept by what history.json and its copies name: history.json must name them as the store does.
  return image_references_of(erased) == image_references_of(inserted);
}

std::expected<void, HistoryFullStoreError> append_journal_record(HistoryFullStore& store,
                                                                 const HistoryItemEdits& edits) {
  auto changes = edits.changes();
  auto inserted = inserted_items(changes);
  if (!check_history_items_strict(inserted)) return std::unexpected(HistoryFullStoreError::invalid());
  const std::string line = record_line(changes);
  size_t added = 0;
  for (const auto& item : inserted) added += written_item_bytes(item);

  const std::string document = fingerprint_text(*store.document);
  const fs::path path = store.journal_path();
  const fs::path root = store.data_folder();
  RARARODAR_TRY(ensure_no_reparse_points(path, root));
  if (store.journal && store.journal->document == document) {
    if (store.journal->bytes + line.size() > kHistoryJournalMaxBytes)
      return std::unexpected(HistoryFullStoreError::invalid());
    if (auto appended = append_flushed(path, store.journal->bytes, line); !appended) {
      store.journal->document.clear();
      return appended;
    }
    store.journal->bytes += line.size();
    store.journal->records += 1;
    store.journal->added_bytes += added;
    return {};
  }
  if (store.journal) return std::unexpected(HistoryFullStoreError::conflict());
  // A new journal replaces whatever lies at its name whole, header and first record at once.
  std::string bytes = header_line(document, root, store.backup_is_document) + line;
  if (bytes.size() > kHistoryJournalMaxBytes) return std::unexpected(HistoryFullStoreError::invalid());
  RARARODAR_TRY(write_store_file(path, bytes, root));
  store.journal = HistoryJournalState{document, bytes.size(), 1, added, ++store.journals_begun};
  return {};
}

void end_history_journal(HistoryFullStore& store) {
  const fs::path path = store.journal_path();
  auto removed = remove_file_if_present(path);
  if (removed && *removed) (void)sync_folder(store.data_folder());
  if (!removed) {
    // Left as it is, it would be read against a later history.json: it is emptied instead.
    (void)write_store_file(path,
                           header_line(store.document ? fingerprint_text(*store.document) : std::string(),
                                       store.data_folder()),
                           store.data_folder());
  }
  store.journal.reset();
}

namespace {

std::optional<DocumentFingerprint> journal_file_fingerprint(const HistoryFullStore& store) {
  if (!ensure_no_reparse_points(store.journal_path(), store.data_folder()) || !file_entry_exists(store.journal_path())) {
    return std::nullopt;
  }
  auto bytes = read_file_limited(store.journal_path(), kHistoryJournalMaxBytes);
  if (!bytes) return std::nullopt;
  return fingerprint_of(*bytes);
}

}  // namespace

std::optional<DocumentFingerprint> held_journal_fingerprint(const HistoryFullStore& store) {
  if (!store.journal) return std::nullopt;
  auto fingerprint = journal_file_fingerprint(store);
  if (!fingerprint || fingerprint->size != store.journal->bytes) return std::nullopt;
  return fingerprint;
}

void end_journal_taken_in(HistoryFullStore& store, const DocumentFingerprint& written_from) {
  if (journal_file_fingerprint(store) == written_from) end_history_journal(store);
}

std::expected<void, HistoryFullStoreError> mark_journal_rewrite(HistoryFullStore& store,
                                                                const DocumentFingerprint& rewritten, size_t records) {
  if (!store.journal || store.journal->document.empty()) return std::unexpected(HistoryFullStoreError::conflict());
  const std::string line = rewrite_line(fingerprint_text(rewritten), records);
  // A journal past its limit would not be read at all.
  if (store.journal->bytes + line.size() > kHistoryJournalMaxBytes) {
    return std::unexpected(HistoryFullStoreError::invalid());
  }
  const fs::path path = store.journal_path();
  RARARODAR_TRY(ensure_no_reparse_points(path, store.data_folder()));
  if (auto appended = append_flushed(path, store.journal->bytes, line); !appended) {
    store.journal->document.clear();
    return appended;
  }
  store.journal->bytes += line.size();
  return {};
}

void rebase_history_journal(HistoryFullStore& store, const HistoryJournalState& rewritten, size_t records_end) {
  if (!store.journal || store.journal->records <= rewritten.records) {
    end_history_journal(store);
    return;
  }
  HistoryJournalState& journal = *store.journal;
  journal.records -= rewritten.records;
  journal.added_bytes -= std::min(journal.added_bytes, rewritten.added_bytes);
  const fs::path path = store.journal_path();
  const std::string document = fingerprint_text(*store.document);
  auto bytes = read_file_limited(path, kHistoryJournalMaxBytes);
  if (bytes && bytes->size() == journal.bytes && records_end <= bytes->size() && rewritten.bytes <= records_end) {
    std::string rebased = header_line(document, store.data_folder());
    rebased.append(*bytes, rewritten.bytes, records_end - rewritten.bytes);
    if (write_store_file(path, rebased, store.data_folder())) {
      journal.document = document;
      journal.bytes = rebased.size();
      journal.generation = ++store.journals_begun;
      return;
    }
  }
  // Left as it is, the journal still replays onto the new history.json (its mark names it); nothing more goes
  // into it, and the next change rewrites history.json.
  journal.document.clear();
}

void replay_history_journal(HistoryFullStore& store, bool document_is_last_write, bool items_partial) {
  const fs::path path = store.journal_path();
  const std::string name = path.filename().string();
  if (!ensure_no_reparse_points(path, store.data_folder())) {
    store.notices.push_back(name + " is a symbolic link; it was not read");
    return;
  }
  if (!file_entry_exists(path)) return;
  auto bytes = read_file_limited(path, kHistoryJournalMaxBytes);
  std::optional<ReadJournal> journal;
  if (bytes) journal = read_journal(*bytes);
  auto set_aside = [&](const std::string& why) {
    auto aside = set_damaged_document_aside(path);
    store.notices.push_back(name + ": " + why + (aside ? "; it is kept as " + *aside : ""));
    if (aside) store.events.push_back({HistoryStoreEventKind::SetAsideAtOpen, path, why, *aside, 0, 0});
  };
  if (!journal) {
    set_aside("not a readable journal of changes");
    return;
  }
  // Later records go after the whole ones only: a damaged journal is kept aside and its whole part put back.
  bool cut = true;
  if (journal->damaged) {
    set_aside("damaged after " + std::to_string(journal->records.size()) + " changes, which were taken in");
    cut = write_store_file(path, std::string_view(*bytes).substr(0, journal->valid_bytes), store.data_folder())
              .has_value();
  } else if (journal->torn_tail) {
    cut = cut_to(path, journal->valid_bytes);
  }
  // Records that do not fit history.json leave it as it is; the journal is kept aside (once) and goes.
  auto refuse = [&] {
    if (journal->damaged) {
      end_history_journal(store);
    } else {
      set_aside("its changes do not fit " + store.path.filename().string() + "; none was taken in");
    }
  };
  // Older than the last write: its changes stay out, and the journal goes.
  auto set_aside_older = [&] {
    if (journal->damaged) {
      end_history_journal(store);
    } else {
      set_aside("it is older than " + store.path.filename().string() + "; none of its changes was taken in");
    }
  };
  const size_t added = inserted_bytes(journal->records);
  const std::string document = store.document ? fingerprint_text(*store.document) : std::string();
  // Begun beside a .bak that was its document itself, while the last write left another .bak: the journal is of an
  // earlier write of the same bytes (an undo writes back the document its delete replaced), put back.
  if (journal->document == document && document_is_last_write && journal->backup_is_document &&
      !store.backup_is_document) {
    set_aside_older();
    return;
  }
  if (journal->document == document) {
    if (!replay_exactly(store.items, journal->records)) {
      // Rows taken up from the record without its lost safety copy are only part of that document.
      if (items_partial && replay_onto_part(store.items, journal->records)) {
        store.journal = HistoryJournalState{std::string(), journal->valid_bytes, journal->records.size(), added};
        return;
      }
      refuse();
      return;
    }
    store.journal =
        HistoryJournalState{cut ? document : std::string(), journal->valid_bytes, journal->records.size(), added};
    return;
  }
  // history.json was rewritten from the first records while later ones were added, and the process died before
  // the journal was rebased onto it: the later ones are replayed onto it. The next change rewrites history.json.
  auto latest_first = journal->rewrites | std::views::reverse;
  auto rewritten = std::ranges::find(latest_first, document, &JournalRewrite::document);
  if (!document.empty() && rewritten != latest_first.end() &&
      replay_exactly(store.items, journal->records, rewritten->records)) {
    store.journal =
        HistoryJournalState{std::string(), journal->valid_bytes, journal->records.size() - rewritten->records,
                            inserted_bytes(journal->records, rewritten->records)};
    return;
  }
  if (backup_holds(store, *journal) || taken_in_since(store, *journal, document)) {
    // history.json was rewritten from the document the records apply to (or one after it): they are in it.
    end_history_journal(store);
    return;
  }
  // Nor is one written in another data folder for another history.json: it adds nothing to this one. One written
  // in this directory before it was renamed, for a document this folder's record wrote, or whose records name a row
  // history.json holds, is the folder's own, moved or copied here.
  if (journal->folder && *journal->folder != store.data_folder().string() &&
      !(journal->folder_id && folder_id_of(store.data_folder()) == journal->folder_id) &&
      std::ranges::find(store.written_documents, journal->document) == store.written_documents.end() &&
      !names_a_held_row(store.items, journal->records)) {
    set_aside("it was written in another data folder; none of its changes was taken in");
    return;
  }
  // The items are the store's last write as its record names it (history.json, or that write taken up beside the
  // .bak it left), which took in every record the store held, and a journal begun since names it: one of another
  // document is an older journal put back, its rows older than the write's.
  // So is one whose later records are all in history.json, which holds a row they added.
  const size_t first_newer = first_record_after_held_copy(store.items, *journal);
  if (document_is_last_write || (first_newer > 0 && first_newer == journal->records.size())) {
    set_aside_older();
    return;
  }
  if (!take_in_records(store.items, journal->records, first_newer)) {
    refuse();
    return;
  }
  // No record is added to it: it stays until history.json is rewritten with the items it took in.
  store.journal = HistoryJournalState{std::string(), journal->valid_bytes, journal->records.size() - first_newer,
                                      inserted_bytes(journal->records, first_newer)};
}

size_t known_document_bytes(const HistoryFullStore& store) {
  const size_t document = store.document ? store.document->size : 0;
  return document + (store.journal ? store.journal->added_bytes : 0);
}

}  // namespace rararodar
