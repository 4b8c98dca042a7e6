/*
 * Keeps the snippet list in memory beside the exact file bytes it stands for, and saves a change
 * by rewriting the whole file. open_snippet_store fills both; add, update, delete and undo each
 * build a changed copy of the list and hand it to commit_snippet_document, which replaces the file
 * first and the store's state after that. A failed change therefore leaves the list in memory as
 * it was. The remembered bytes, persisted_bytes, tell whether the file on disk is still the one
 * the store knows. The last successful delete is kept aside for one undo.
 */
#include "store/snippet_store.h"

#include "common/json.h"
#include "common/text_trim.h"
#include "common/try.h"
#include "common/utf.h"
#include "store/item_text_checks.h"
#include "store/snippet_title.h"
#include "store/stored_clipboard_data.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace rararodar {

namespace fs = std::filesystem;

namespace {

// One byte over the document limit. A file at the limit stays below this bound, and the document
// reader makes the exact check.
constexpr size_t kReadLimit = kMaxSnippetFileBytes + 1;

class SystemSnippetFileAccess final : public SnippetFileAccess {
 public:
  std::expected<std::string, ReadFileError> read(const fs::path& path, size_t max_bytes) override {
    return read_file_bounded(path, max_bytes);
  }
  std::expected<void, IoError> write(const fs::path& path, std::string_view bytes) override {
    return write_file_atomically(path, bytes, path.parent_path());
  }
  std::expected<void, std::error_code> remove(const fs::path& path) override {
    // A rollback may ask to remove a file that was never made, such as the backup when the very
    // first save fails, so a missing file counts as removed.
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return {};
    return std::unexpected(std::error_code(errno, std::generic_category()));
  }
};

SnippetStoreError error(SnippetStoreErrorCode code, std::string detail = {}) {
  return SnippetStoreError{code, std::move(detail)};
}

SnippetStoreError write_error(const IoError& failure) {
  // The writer's own refusals carry no system error; those are its failure codes.
  if (!failure.code) return error(SnippetStoreErrorCode::ReplaceFailed, failure.message);
  auto failed = error(SnippetStoreErrorCode::IoFailed, describe(failure));
  failed.system_error = failure.code;
  return failed;
}

const char* read_failure_text(ReadFileError failure) {
  switch (failure) {
    case ReadFileError::NotFound: return "not found";
    case ReadFileError::IsLink: return "is a link";
    case ReadFileError::NotRegular: return "not a regular file";
    case ReadFileError::TooLarge: return "too large";
    case ReadFileError::Io: return "read failed";
  }
  return "read failed";
}

bool is_blank(std::string_view text) { return !is_valid_utf8(text) || trim_unicode_whitespace(text).empty(); }

// Works on raw JSON, where an element without a string Id is simply no match. The length test
// means that an empty `id` never matches anything.
bool has_id(const nlohmann::json& value, std::string_view id) {
  if (!value.is_object()) return false;
  auto it = value.find("Id");
  if (it == value.end() || !it->is_string()) return false;
  const auto& text = it->get_ref<const std::string&>();
  return text.size() == 36 && equals_ignoring_ascii_case(text, id);
}

// What is on disk at a path, compared with what the store expects there.
enum class DiskMatch { Same, Differs, Absent, IoFailed };

// Compares whole contents, not dates or sizes. With nothing expected, a missing file is Absent and
// any file found, even an empty one, is Differs; with bytes expected, a missing file is Differs.
DiskMatch compare_on_disk(SnippetFileAccess& files, const fs::path& path, const std::optional<std::string>& expected) {
  auto bytes = files.read(path, kReadLimit);
  if (!bytes) {
    switch (bytes.error()) {
      case ReadFileError::NotFound: return expected ? DiskMatch::Differs : DiskMatch::Absent;
      case ReadFileError::Io: return DiskMatch::IoFailed;
      default: return DiskMatch::Differs;  // a link, something else or a file too large: not ours
    }
  }
  return expected && *bytes == *expected ? DiskMatch::Same : DiskMatch::Differs;
}

// Writes `content` to `path`, or removes the file when there was none.
bool put_back(SnippetFileAccess& files, const fs::path& path, const std::optional<std::string>& content) {
  if (content) return files.write(path, *content).has_value();
  return files.remove(path).has_value();
}

// Steps shared by add and update: the identity, the group used (blank gives "General") and the field rules.
[[nodiscard]] std::expected<std::string, SnippetStoreError> checked_group(std::string_view id, std::string_view timestamp,
                                                            std::string_view title, std::string_view group,
                                                            std::string_view memo) {
  // Identity comes first, so a bad id gives IdentityInvalid even when the title is bad as well.
  if (!is_guid_text(id) || !is_valid_item_timestamp(timestamp)) {
    return std::unexpected(error(SnippetStoreErrorCode::IdentityInvalid));
  }
  // The swap must come before validate_snippet_item, which refuses a blank group. A group that is
  // not blank is kept as given, outer spaces included.
  std::string used_group = is_blank(group) ? std::string(kDefaultSnippetGroup) : std::string(group);
  RARARODAR_TRY(validate_snippet_item(title, used_group, memo));
  return used_group;
}

// The derived title and the stored content object.
struct StoredParts {
  std::string title;
  nlohmann::json content;
};

[[nodiscard]] std::expected<StoredParts, SnippetStoreError> stored_parts(std::string_view title, const SnippetContent& content) {
  auto stored = snippet_content_from_clipboard_data(content);
  if (!stored) return std::unexpected(error(SnippetStoreErrorCode::FieldInvalid));
  return StoredParts{derive_snippet_title(title, content.text), std::move(*stored)};
}

}  // namespace

// One shared object that lives until the program ends, so stores can hold a plain pointer to it.
SnippetFileAccess& system_snippet_file_access() {
  static SystemSnippetFileAccess access;
  return access;
}

fs::path snippet_backup_path(const fs::path& path) {
  fs::path backup = path;
  // Only the last extension is replaced: "snippets.json" gives "snippets.json.bak".
  backup.replace_extension(".json.bak");
  return backup;
}

std::expected<SnippetStore, SnippetStoreError> open_snippet_store(const fs::path& path, SnippetFileAccess& files) {
  SnippetStore store;
  store.path = path;
  // The store keeps only a pointer, so `files` must outlive it.
  store.files = &files;
  auto bytes = files.read(path, kReadLimit);
  if (!bytes) {
    switch (bytes.error()) {
      // A missing file is an empty list, not an error. persisted_bytes stays unset, which makes
      // the first commit expect that there is still no file.
      case ReadFileError::NotFound: return store;
      case ReadFileError::TooLarge:
        return std::unexpected(error(SnippetStoreErrorCode::ReadFailed, describe(SnippetReadError{SnippetReadFailure::TooLarge, {}})));
      default: return std::unexpected(error(SnippetStoreErrorCode::IoFailed, read_failure_text(bytes.error())));
    }
  }
  // The typed items serve only as a check and are dropped. The store keeps the raw values from the
  // second parse, so keys that SnippetItem does not know survive a rewrite.
  if (auto items = read_snippet_document(*bytes); !items) {
    return std::unexpected(error(SnippetStoreErrorCode::ReadFailed, describe(items.error())));
  }
  auto values = parse_snippet_values(*bytes);
  if (!values) return std::unexpected(error(SnippetStoreErrorCode::SerializeFailed, describe(values.error())));
  store.document = std::move(*values);
  // Comes after both parses, since they read from these bytes.
  store.persisted_bytes = std::move(*bytes);
  return store;
}

std::expected<std::vector<SnippetItem>, SnippetStoreError> serialize_snippet_document(const SnippetStore& store) {
  // Goes through the written form and the file reader, so the items meet the same rules as a file
  // on disk. Their order is that of store.document.
  const std::string bytes = write_json_pretty_array(store.document);
  auto items = read_snippet_document(bytes);
  if (!items) return std::unexpected(error(SnippetStoreErrorCode::ReadFailed, describe(items.error())));
  return std::move(*items);
}

// `document` is the full new list, not a change to it. The store's own fields are set only in the
// success branch of step 9; on every other way out they still hold the old state, which the
// rollback needs.
std::expected<void, SnippetStoreError> commit_snippet_document(SnippetStore& store, std::vector<nlohmann::json> document) {
  SnippetFileAccess& files = *store.files;
  const std::optional<std::string>& persisted = store.persisted_bytes;

  // 1. The file must be the one last read or written.
  switch (compare_on_disk(files, store.path, persisted)) {
    case DiskMatch::Same:
    case DiskMatch::Absent: break;
    case DiskMatch::Differs: return std::unexpected(error(SnippetStoreErrorCode::Conflict));
    case DiskMatch::IoFailed: return std::unexpected(error(SnippetStoreErrorCode::IoFailed, "read failed"));
  }

  // 2-3. The new bytes must read back as a document.
  const std::string serialized = write_json_pretty_array(document);
  // This catches limits that single fields do not show: adding to a list of 1000 gives 1001 items
  // and fails here, before any file is written.
  if (auto items = read_snippet_document(serialized); !items) {
    return std::unexpected(error(SnippetStoreErrorCode::ReadFailed, describe(items.error())));
  }

  // 4-5. The backup as it is now, to put back on failure.
  const fs::path backup_path = snippet_backup_path(store.path);
  std::optional<std::string> previous_backup;
  if (auto backup = files.read(backup_path, kReadLimit)) {
    // Left unset when there was no backup, in which case putting it back means removing the file.
    // A backup that exists but cannot be read stops the commit, as it could not be restored later.
    previous_backup = std::move(*backup);
  } else if (backup.error() != ReadFileError::NotFound) {
    return std::unexpected(error(SnippetStoreErrorCode::IoFailed, read_failure_text(backup.error())));
  }

  // Serves the failures from the backup's read-back to the write in step 8. The main file is
  // reported as restored because no write to it has succeeded by then. The caller sees the first
  // failure if the old backup goes back, otherwise RollbackIncomplete in its place.
  auto fail_after_backup = [&](SnippetStoreError failure) -> std::expected<void, SnippetStoreError> {
    if (put_back(files, backup_path, previous_backup)) return std::unexpected(std::move(failure));
    SnippetStoreError incomplete = error(SnippetStoreErrorCode::RollbackIncomplete);
    incomplete.primary_restored = true;
    incomplete.backup_restored = false;
    return std::unexpected(incomplete);
  };

  // 6. The backup takes the current file.
  if (persisted) {
    // These bytes were just matched against the disk, so the main file need not be read again. On
    // a first save there is nothing to back up and this block is skipped.
    if (auto written = files.write(backup_path, *persisted); !written) return std::unexpected(write_error(written.error()));
    auto read_back = files.read(backup_path, kReadLimit);
    if (!read_back) return fail_after_backup(error(SnippetStoreErrorCode::IoFailed, read_failure_text(read_back.error())));
    // The backup must be equal and readable before the main file is touched, since it is the copy
    // left if the replacement goes wrong.
    if (*read_back != *persisted || !read_snippet_document(*read_back)) {
      return fail_after_backup(error(SnippetStoreErrorCode::RecoveryValidationFailed));
    }
  }

  // 7. Nobody changed the file meanwhile.
  switch (compare_on_disk(files, store.path, persisted)) {
    case DiskMatch::Same:
    case DiskMatch::Absent: break;
    // The check in step 1 is out of date once the backup is written. A change seen now ends the
    // commit, and the earlier backup goes back too.
    case DiskMatch::Differs: return fail_after_backup(error(SnippetStoreErrorCode::Conflict));
    case DiskMatch::IoFailed: return fail_after_backup(error(SnippetStoreErrorCode::IoFailed, "read failed"));
  }

  // 8. Replace the file.
  if (auto written = files.write(store.path, serialized); !written) return fail_after_backup(write_error(written.error()));

  // 9. Read it back.
  auto read_back = files.read(store.path, kReadLimit);
  if (read_back && *read_back == serialized && read_snippet_document(*read_back)) {
    store.document = std::move(document);
    // The next commit compares the disk with these bytes, so they must be what the file holds now.
    // `persisted` refers to this field and is not used after this point.
    store.persisted_bytes = std::move(*read_back);
    return {};
  }
  // A file that reads but is wrong gives RecoveryValidationFailed; one that does not read gives
  // IoFailed.
  SnippetStoreError failure = read_back ? error(SnippetStoreErrorCode::RecoveryValidationFailed)
                                        : error(SnippetStoreErrorCode::IoFailed, read_failure_text(read_back.error()));
  // Two separate statements, so a failure to restore the main file does not skip the backup. After
  // a first save, `persisted` is unset and the new file is removed.
  const bool primary_restored = put_back(files, store.path, persisted);
  const bool backup_restored = put_back(files, backup_path, previous_backup);
  if (primary_restored && backup_restored) return std::unexpected(std::move(failure));
  SnippetStoreError incomplete = error(SnippetStoreErrorCode::RollbackIncomplete);
  incomplete.primary_restored = primary_restored;
  incomplete.backup_restored = backup_restored;
  return std::unexpected(incomplete);
}

std::expected<void, SnippetStoreError> add_snippet(SnippetStore& store, std::string_view title, std::string_view group,
                                                   std::string_view memo, const SnippetContent& content,
                                                   std::string_view id, std::string_view timestamp) {
  auto used_group = RARARODAR_TRY(checked_group(id, timestamp, title, group, memo));
  // The match ignores letter case. Without this check the clash would surface only in the commit,
  // as ReadFailed and not as IdentityInvalid.
  if (std::ranges::any_of(store.document, [&](const nlohmann::json& value) { return has_id(value, id); })) {
    return std::unexpected(error(SnippetStoreErrorCode::IdentityInvalid));
  }
  auto parts = RARARODAR_TRY(stored_parts(title, content));

  nlohmann::json snippet = nlohmann::json::object();
  snippet["Id"] = std::string(id);
  snippet["Title"] = std::move(parts.title);
  snippet["Content"] = std::move(parts.content);
  snippet["Group"] = std::move(used_group);
  snippet["Memo"] = std::string(memo);
  snippet["CreatedAt"] = std::string(timestamp);
  snippet["UpdatedAt"] = std::string(timestamp);
  // Work on a copy, because the commit may fail and store.document must then be unchanged.
  std::vector<nlohmann::json> document = store.document;
  // New snippets go to the front, which moves the others up by one.
  document.insert(document.begin(), std::move(snippet));
  return commit_snippet_document(store, std::move(document));
}

std::expected<SnippetUpdateResult, SnippetStoreError> update_snippet(SnippetStore& store, std::string_view id,
                                                                     std::string_view title, std::string_view group,
                                                                     std::string_view memo,
                                                                     const SnippetContent& content,
                                                                     std::string_view timestamp) {
  // Input is checked before the search, so bad fields give an error even when no snippet has the
  // id.
  auto used_group = RARARODAR_TRY(checked_group(id, timestamp, title, group, memo));
  auto parts = RARARODAR_TRY(stored_parts(title, content));
  std::vector<nlohmann::json> document = store.document;
  auto found = std::ranges::find_if(document, [&](const nlohmann::json& value) { return has_id(value, id); });
  // An unknown id is a normal result, not an error, and no file is touched.
  if (found == document.end()) return SnippetUpdateResult::NotFound;
  (*found)["Title"] = std::move(parts.title);
  (*found)["Group"] = std::move(used_group);
  (*found)["Memo"] = std::string(memo);
  (*found)["UpdatedAt"] = std::string(timestamp);
  (*found)["Content"] = std::move(parts.content);
  // Only the five keys set above change; Id, CreatedAt and any unknown top-level key stay as they
  // were read. Content is replaced whole.
  RARARODAR_TRY(commit_snippet_document(store, std::move(document)));
  return SnippetUpdateResult::Updated;
}

std::expected<SnippetDeleteResult, SnippetStoreError> delete_snippet(SnippetStore& store, std::string_view id) {
  if (!is_guid_text(id)) return std::unexpected(error(SnippetStoreErrorCode::IdentityInvalid));
  std::vector<nlohmann::json> document;
  std::vector<DeletedSnippet> deleted;
  document.reserve(store.document.size());
  for (size_t index = 0; index < store.document.size(); ++index) {
    if (has_id(store.document[index], id)) {
      // The index is the place in the list before the delete, and the entries come out in rising
      // order, which undo needs to insert them one after the other.
      deleted.push_back(DeletedSnippet{index, store.document[index]});
    } else {
      document.push_back(store.document[index]);
    }
  }
  if (deleted.empty()) return SnippetDeleteResult::NotFound;
  RARARODAR_TRY(commit_snippet_document(store, std::move(document)));
  // Set only after the commit succeeds, so a failed delete keeps the earlier undo. A successful
  // one replaces it: one step can be undone, not a chain.
  store.undo_snapshot = std::move(deleted);
  return SnippetDeleteResult::Deleted;
}

std::expected<SnippetUndoResult, SnippetStoreError> undo_last_snippet_change(SnippetStore& store) {
  if (!store.undo_snapshot) return SnippetUndoResult::NothingToUndo;
  std::vector<nlohmann::json> document = store.document;
  bool restored_any = false;
  for (const DeletedSnippet& deleted : *store.undo_snapshot) {
    const auto& id_value = deleted.value.is_object() ? deleted.value.value("Id", nlohmann::json()) : nlohmann::json();
    const std::string id = id_value.is_string() ? id_value.get<std::string>() : std::string();
    // A snippet whose id is in the list again is skipped, since a repeated id would make the
    // commit fail.
    if (std::ranges::any_of(document, [&](const nlohmann::json& value) { return has_id(value, id); })) continue;
    // The index counts in the list as it is now. If b was deleted from [a, b, c] at index 1 and x
    // then added in front, [x, a, c] becomes [x, b, a, c]. An index past the end is cut to the
    // end.
    const size_t position = std::min(deleted.index, document.size());
    document.insert(document.begin() + static_cast<std::ptrdiff_t>(position), deleted.value);
    restored_any = true;
  }
  if (!restored_any) {
    store.undo_snapshot.reset();
    return SnippetUndoResult::NothingToUndo;
  }
  RARARODAR_TRY(commit_snippet_document(store, std::move(document)));
  // Reached only when the commit succeeded; after a failure the snapshot is still there and undo
  // can be tried again.
  store.undo_snapshot.reset();
  return SnippetUndoResult::Undone;
}

fs::path snippet_images_folder(const SnippetStore& store) {
  // Made absolute first, because a bare file name has an empty parent path. With the working
  // directory /data, "snippets.json" gives /data/Images.
  return fs::absolute(store.path).lexically_normal().parent_path() / "Images";
}

std::expected<std::optional<ClipboardData>, std::string> find_snippet_by_id(const SnippetStore& store,
                                                                            std::string_view id) {
  const fs::path images_dir = snippet_images_folder(store);
  // Searches the raw values and reads the content afresh on each call; the first match decides.
  for (const auto& value : store.document) {
    if (!value.is_object()) continue;
    auto it = value.find("Id");
    if (it == value.end() || !it->is_string() || !equals_ignoring_ascii_case(it->get_ref<const std::string&>(), id)) {
      continue;
    }
    auto content = value.find("Content");
    if (content == value.end()) return std::nullopt;
    auto data = read_stored_clipboard_data(*content, images_dir);
    // The reader's own reason is dropped, and callers get this one fixed text.
    if (!data) return std::unexpected(std::string(kSnippetContentInvalid));
    return std::optional<ClipboardData>(std::move(*data));
  }
  return std::nullopt;
}

}  // namespace rararodar
