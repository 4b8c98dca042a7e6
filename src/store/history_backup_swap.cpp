/*
 * Makes the current document the backup by hard links and a rename, without copying its content.
 * The old backup first gets a second, temporary name, which the returned SwappedBackup carries;
 * the caller then ends the swap with either put_old_backup_back or drop_old_backup. Until the
 * rename the backup name still leads to the old file, so earlier failures only have temporary
 * names to remove.
 */
#include "store/history_backup_swap.h"

#include "common/file_descriptor.h"
#include "common/random.h"
#include "common/try.h"
#include "store/history_files.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rararodar {
namespace fs = std::filesystem;

namespace {

// Reads errno, so it must be called before any other call that could change it.
std::error_code last_error() { return {errno, std::generic_category()}; }

// ".<name>.<GUID>.tmp" beside `path`, a name opening sweeps.
[[nodiscard]] std::expected<fs::path, HistoryFullStoreError> temporary_name_of(const fs::path& path) {
  auto uuid = new_uuid_v4();
  if (!uuid) return std::unexpected(HistoryFullStoreError::system_call(uuid.error(), "uuid"));
  std::string name = ".";
  name += path.filename().string();
  name += '.';
  name += format_uuid_upper(*uuid);
  name += ".tmp";
  return path.parent_path() / name;
}

// link fails when `to` already exists, so an existing file is never replaced by it.
[[nodiscard]] std::expected<void, HistoryFullStoreError> link_to(const fs::path& from, const fs::path& to) {
  if (::link(from.c_str(), to.c_str()) != 0) return std::unexpected(HistoryFullStoreError::system_call(last_error(), "link"));
  return {};
}

// A link shares the file's mode: only a regular file that no one else may read can become the .bak this way.
[[nodiscard]] std::expected<void, HistoryFullStoreError> check_private_file(const fs::path& path) {
  // O_NOFOLLOW refuses a link and O_NONBLOCK keeps a named pipe from hanging the open. The checks
  // use the open descriptor, so they concern the very file that was opened.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (file.get() < 0) return std::unexpected(HistoryFullStoreError::system_call(last_error(), "open"));
  struct stat status {};
  if (::fstat(file.get(), &status) != 0) return std::unexpected(HistoryFullStoreError::system_call(last_error(), "fstat"));
  // The mode must be exactly 0600, special bits included: 0640 is refused, and so is 0400.
  if (!S_ISREG(status.st_mode) || (status.st_mode & 07777) != 0600) {
    return std::unexpected(HistoryFullStoreError::system_call(std::make_error_code(std::errc::permission_denied), "mode"));
  }
  return {};
}

}  // namespace

std::expected<SwappedBackup, HistoryFullStoreError> link_document_as_backup(const fs::path& document,
                                                                            const fs::path& backup) {
  SwappedBackup swapped{backup, std::nullopt};
  if (file_entry_exists(backup)) {
    auto aside = RARARODAR_TRY(temporary_name_of(backup));
    RARARODAR_TRY(link_to(backup, aside));
    swapped.aside = std::move(aside);
  }
  // For failures before the rename only: the backup name is untouched then, so dropping the extra
  // name is enough.
  auto fail = [&](HistoryFullStoreError error) -> std::expected<SwappedBackup, HistoryFullStoreError> {
    if (swapped.aside) ::unlink(swapped.aside->c_str());
    return std::unexpected(std::move(error));
  };
  auto linked_name = temporary_name_of(backup);
  if (!linked_name) return fail(linked_name.error());
  if (auto linked = link_to(document, *linked_name); !linked) return fail(linked.error());
  // Checked on the linked name: that is the file that becomes the .bak, whatever happens to history.json meanwhile.
  if (auto checked = check_private_file(*linked_name); !checked) {
    ::unlink(linked_name->c_str());
    return fail(checked.error());
  }
  if (::rename(linked_name->c_str(), backup.c_str()) != 0) {
    // The error is taken before unlink, which may overwrite errno.
    auto error = HistoryFullStoreError::system_call(last_error(), "rename");
    ::unlink(linked_name->c_str());
    return fail(std::move(error));
  }
  // The new .bak is on disk before history.json is replaced.
  if (auto synced = sync_folder(backup.parent_path()); !synced) {
    // The backup name already leads to the new file here, so the old one has to be put back;
    // `fail` would delete its last name.
    put_old_backup_back(swapped);
    return std::unexpected(synced.error());
  }
  return swapped;
}

bool put_old_backup_back(const SwappedBackup& swapped) {
  // No name set aside means there was no backup before, so going back means removing the new one.
  if (!swapped.aside) return remove_file_if_present(swapped.backup).has_value();
  if (::rename(swapped.aside->c_str(), swapped.backup.c_str()) != 0) return false;
  return sync_folder(swapped.backup.parent_path()).has_value();
}

// Gives up the old backup's extra name; after this put_old_backup_back can no longer restore it.
void drop_old_backup(const SwappedBackup& swapped) {
  if (swapped.aside) ::unlink(swapped.aside->c_str());
}

}  // namespace rararodar
