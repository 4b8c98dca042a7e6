/*
 * Reads the history document from disk, sorts what it finds into usable, damaged or failed, and
 * repairs a damaged one at opening. The reader only reports; load_history_document acts on the
 * report: it moves a damaged file aside first, then writes the .bak's bytes in its place when they
 * hold a valid item. Links and failed reads are errors and leave the file where it is. The rest
 * keeps a copy of a document with refused items, and finds or removes temporary files by their
 * exact name pattern. Nothing is held between calls; the state is in the folder.
 */
#include "store/history_document_recovery.h"

#include "common/atomic_file.h"
#include "common/digest.h"
#include "common/display_text.h"
#include "common/random.h"
#include "common/try.h"
#include "store/history_files.h"
#include "store/item_text_checks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <charconv>

namespace rararodar {
namespace fs = std::filesystem;

namespace {

struct Damage {
  std::string reason;
};

// The line and column (both from 1) of a byte offset.
std::string line_and_column(std::string_view bytes, size_t offset) {
  // An offset past the end counts as the end, so the loop stays inside the bytes.
  offset = std::min(offset, bytes.size());
  size_t line = 1;
  size_t line_start = 0;
  for (size_t i = 0; i < offset; ++i) {
    if (bytes[i] == '\n') {
      ++line;
      line_start = i + 1;
    }
  }
  return "line " + std::to_string(line) + ", column " + std::to_string(offset - line_start + 1);
}

std::optional<size_t> number_after(std::string_view text, std::string_view label) {
  auto at = text.find(label);
  if (at == std::string_view::npos) return std::nullopt;
  size_t value = 0;
  const char* first = text.data() + at + label.size();
  auto [end, ec] = std::from_chars(first, text.data() + text.size(), value);
  if (ec != std::errc() || end == first) return std::nullopt;
  return value;
}

// The reader's messages carry "line L, column C" or "at byte N"; only the numbers are kept, as the rest
// may quote bytes of the file.
std::string syntax_reason(const std::string& message, std::string_view bytes) {
  auto line = number_after(message, "line ");
  auto column = number_after(message, "column ");
  if (line && column) {
    return "syntax error at line " + std::to_string(*line) + ", column " + std::to_string(*column);
  }
  // The message counts bytes from 1 and line_and_column from 0, so byte 1 becomes offset 0. A zero
  // is excluded because subtracting from it would wrap.
  if (auto byte = number_after(message, "at byte "); byte && *byte > 0) {
    return "text after the end of the document at " + line_and_column(bytes, *byte - 1);
  }
  if (message == "UTF-8 BOM is not allowed") return "it starts with a byte order mark";
  // A message of no known form may still quote the file, so it is escaped before it can reach a
  // notice.
  return escape_for_display(message);
}

// A value means the file itself is unusable and may be set aside; none means the read failed or
// was refused, which must become an error so that a file that may be intact is not moved.
std::optional<Damage> damage_of_read(ReadFileError error) {
  switch (error) {
    case ReadFileError::NotRegular: return Damage{"not a regular file"};
    case ReadFileError::TooLarge: return Damage{"larger than 64 MiB"};
    case ReadFileError::NotFound:
    case ReadFileError::IsLink:
    case ReadFileError::Io: break;
  }
  return std::nullopt;
}

HistoryFullStoreError error_of_read(ReadFileError error, const fs::path& path) {
  if (error == ReadFileError::IsLink) return HistoryFullStoreError::link_refused(path);
  return HistoryFullStoreError::io(std::make_error_code(std::errc::io_error), path.string());
}

// Without a UUID the tag is 32 hex digits of the path's digest, which is the same each time for
// one path, so uniqueness then rests on the move refusing to replace.
std::string aside_name(const fs::path& path, std::string_view kind) {
  auto uuid = new_uuid_v4();
  const std::string tag = uuid ? format_uuid_upper(*uuid) : sha256_hex(path.string()).substr(0, 32);
  return path.filename().string() + "." + std::string(kind) + "." + tag;
}

// The safety copy when it reads and holds at least one valid item.
std::optional<std::pair<std::string, LenientHistoryDocument>> valid_backup(const fs::path& backup) {
  auto bytes = read_file_bounded(backup, kHistoryDocumentMaxBytes);
  if (!bytes || bytes->empty()) return std::nullopt;
  auto document = read_history_document_lenient(*bytes);
  if (!document) return std::nullopt;
  return std::make_pair(std::move(*bytes), std::move(*document));
}

// lstat does not follow a link, so a link to a regular file gives false.
bool is_regular_file_entry(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

// ".<name>.<GUID>.tmp" for one of `names`.
bool is_temporary_name_of(std::string_view file, std::initializer_list<std::string_view> names) {
  constexpr std::string_view kSuffix = ".tmp";
  constexpr size_t kGuidLength = 36;
  if (!file.starts_with('.') || !file.ends_with(kSuffix)) return false;
  std::string_view middle = file.substr(1, file.size() - 1 - kSuffix.size());
  // The length test comes first, as it keeps the index from wrapping: at least one name character,
  // the dot and 36 for the GUID. For ".history.json.<GUID>.tmp" the middle is 49 long, the dot is
  // at 12, and the name is the 12 characters before it. A bare ".tmp" leaves only "tmp" and fails
  // here.
  if (middle.size() < kGuidLength + 2 || middle[middle.size() - kGuidLength - 1] != '.') return false;
  std::string_view guid = middle.substr(middle.size() - kGuidLength);
  std::string_view name = middle.substr(0, middle.size() - kGuidLength - 1);
  if (!is_guid_text(guid)) return false;
  for (auto candidate : names) {
    if (name == candidate) return true;
  }
  return false;
}

// 41 is a GUID of 36 characters plus the 5 of ".json".
bool is_ledger_name(std::string_view name) {
  return name.size() == 41 && name.ends_with(".json") && is_guid_text(name.substr(0, 36));
}

}  // namespace

std::string describe_history_damage(const HistoryStoreError& error, std::string_view bytes) {
  switch (error.kind) {
    case HistoryStoreErrorKind::TooLarge: return "larger than 64 MiB";
    case HistoryStoreErrorKind::Json: return syntax_reason(error.message, bytes);
    case HistoryStoreErrorKind::NotArray: return "not a list of items";
    case HistoryStoreErrorKind::TooManyItems: return "more than 10,000 items";
    // The lenient reader skips bad items and fails only when it accepts none, hence the wording.
    case HistoryStoreErrorKind::InvalidItem: return "no item in it can be read";
    default: break;
  }
  return "unreadable";
}

std::expected<HistoryFileReading, HistoryFullStoreError> read_history_document_file(const fs::path& path) {
  // Links are refused, never followed nor moved: someone else may have placed them.
  RARARODAR_TRY(ensure_no_reparse_points(path, path.parent_path()));
  HistoryFileReading reading;
  auto bytes = read_file_bounded(path, kHistoryDocumentMaxBytes);
  // An absent file is neither damage nor an error: the reading stays wholly empty.
  if (!bytes && bytes.error() == ReadFileError::NotFound) return reading;
  if (!bytes) {
    auto damage = damage_of_read(bytes.error());
    if (!damage) return std::unexpected(error_of_read(bytes.error(), path));
    reading.damage = std::move(damage->reason);
    return reading;
  }
  if (bytes->empty()) {
    reading.damage = "the file is empty";
  } else if (auto document = read_history_document_lenient(*bytes)) {
    reading.document = std::move(*document);
  } else {
    reading.damage = describe_history_damage(document.error(), *bytes);
  }
  // Kept for a damaged document too; only a file that could not be read whole leaves `bytes`
  // unset.
  reading.bytes = std::move(*bytes);
  return reading;
}

std::expected<std::string, HistoryFullStoreError> set_damaged_document_aside(const fs::path& path) {
  const std::string aside = aside_name(path, "corrupt");
  RARARODAR_TRY(move_without_replacing(path, path.parent_path() / aside));
  return aside;
}

std::expected<LoadedHistoryDocument, HistoryFullStoreError> load_history_document(const fs::path& path) {
  const fs::path folder = path.parent_path();
  auto reading = RARARODAR_TRY(read_history_document_file(path));
  LoadedHistoryDocument loaded;
  if (reading.document) {
    // Counted before the items are moved out: 12 elements with 9 accepted give 3.
    loaded.rejected = reading.document->element_count - reading.document->items.size();
    loaded.items = std::move(reading.document->items);
    loaded.bytes = std::move(reading.bytes);
    return loaded;
  }
  // No document and no damage means there is no file, so nothing is set aside and the .bak is not
  // opened.
  if (reading.damage.empty()) return loaded;

  // Set aside, never deleted: the damaged file keeps whatever can still be saved by hand.
  auto aside = RARARODAR_TRY(set_damaged_document_aside(path));
  std::string notice = path.filename().string() + " is damaged (" + reading.damage + "); it was set aside as " + aside;

  const fs::path backup = path.string() + ".bak";
  if (auto copy = valid_backup(backup)) {
    // Runs after the move, which freed the name, and before the bytes are moved into `loaded`, so
    // `loaded.bytes` equals what was written.
    RARARODAR_TRY(write_store_file(path, copy->first, folder));
    loaded.rejected = copy->second.element_count - copy->second.items.size();
    loaded.items = std::move(copy->second.items);
    loaded.bytes = std::move(copy->first);
    loaded.notices.push_back(notice + " and the safety copy " + backup.filename().string() + " was opened");
    loaded.events.push_back({HistoryStoreEventKind::SetAsideAtOpen, path, reading.damage, aside,
                             loaded.items.size(), loaded.items.size()});
    return loaded;
  }
  loaded.notices.push_back(notice + "; there is no valid safety copy, so the history starts empty");
  loaded.events.push_back({HistoryStoreEventKind::SetAsideAtOpen, path, reading.damage, aside, 0, 0});
  return loaded;
}

std::expected<std::string, HistoryFullStoreError> keep_rejected_items_copy(const fs::path& path, std::string_view bytes) {
  const std::string name = path.filename().string() + ".rejected." + sha256_hex(bytes).substr(0, 16);
  const fs::path copy = path.parent_path() / name;
  RARARODAR_TRY(ensure_no_reparse_points(copy, path.parent_path()));
  auto written = write_new_file(copy, bytes);
  if (written) {
    // Flushes the folder so that the new name lasts as well as the bytes. If this fails the copy
    // remains, and a later call finds it through the file_exists branch.
    RARARODAR_TRY(sync_folder(path.parent_path()));
    return name;
  }
  // Kept at an earlier start: the same bytes give the same name.
  if (written.error().code == std::errc::file_exists) {
    // The name carries only 16 digits of the digest, so the whole contents are compared before the
    // existing file is accepted.
    if (auto existing = read_file_bounded(copy, bytes.size()); existing && *existing == bytes) return name;
    return std::unexpected(written.error());
  }
  ::unlink(copy.c_str());  // a copy cut short is no copy
  return std::unexpected(written.error());
}

// Must run before sweep_history_temporary_files, which deletes the very files examined here. A
// folder that cannot be listed, or a file that cannot be checked, counts as not holding the bytes.
bool document_left_unplaced(const fs::path& path, const DocumentFingerprint& fingerprint) {
  const std::string name = path.filename().string();
  std::error_code error;
  for (fs::directory_iterator entries(path.parent_path(), error), end; !error && entries != end; entries.increment(error)) {
    const fs::path& entry = entries->path();
    if (!is_temporary_name_of(entry.filename().string(), {name}) || !is_regular_file_entry(entry)) continue;
    if (auto held = history_file_holds(entry, fingerprint, path.parent_path()); held && *held) return true;
  }
  return false;
}

size_t sweep_history_temporary_files(const fs::path& path, const fs::path& ledger_dir) {
  const std::string name = path.filename().string();
  const std::string backup = name + ".bak";
  const std::string undo = name + ".undo";
  const std::string journal = name + ".journal";
  const std::string removals = name + ".removed";
  const std::string record = name + ".written";
  const std::string prepared_backup = backup + ".prepared";
  const std::string prepared_record = record + ".prepared";
  size_t removed = 0;
  std::error_code error;
  for (fs::directory_iterator entries(path.parent_path(), error), end; !error && entries != end; entries.increment(error)) {
    const std::string file = entries->path().filename().string();
    if (is_temporary_name_of(file, {name, backup, undo, journal, removals, record, prepared_backup, prepared_record}) &&
        is_regular_file_entry(entries->path()) &&
        ::unlink(entries->path().c_str()) == 0) {
      // Only successful unlinks count; a file that cannot be removed is passed over.
      ++removed;
    }
  }
  // The iterator's constructor resets `error`, so a failed listing of the first folder does not
  // stop this one.
  for (fs::directory_iterator entries(ledger_dir, error), end; !error && entries != end; entries.increment(error)) {
    const std::string file = entries->path().filename().string();
    // Ledger names are not known beforehand, so the 41 characters after the dot are taken as the
    // candidate: the first test proves that they are the whole name, the second that they form a
    // ledger's.
    if (file.size() > 1 && is_temporary_name_of(file, {file.substr(1, 41)}) && is_ledger_name(file.substr(1, 41)) &&
        is_regular_file_entry(entries->path()) && ::unlink(entries->path().c_str()) == 0) {
      ++removed;
    }
  }
  return removed;
}

}  // namespace rararodar
