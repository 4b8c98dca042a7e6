/*
 * Writes a whole file so that the target is replaced only by content that has been read back and
 * checked. write_macro_file splits the path, opens its folders one by one and fingerprints any
 * existing target. The data then goes to a temporary file in the same folder, which is verified
 * and renamed into place while the old file waits as a backup. If a step of that write fails,
 * recover tries to restore the earlier state. File operations go through the held folder
 * descriptor, so renaming a parent folder meanwhile cannot divert them.
 */
#include "platform/verified_file_write.h"

#include "common/file_descriptor.h"
#include "common/random.h"
#include "common/try.h"
#include "common/utf.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace rararodar {
namespace {

using Failure = std::unexpected<MacroFileError>;
// RequestInvalid is for a path that is malformed or leads through something missing or not a
// folder; Unavailable is for what the file system refuses or what changed underway.
constexpr Failure kInvalid{MacroFileError::RequestInvalid};
constexpr Failure kUnavailable{MacroFileError::Unavailable};
constexpr size_t kMaxPathBytes = 32767;
constexpr size_t kReadChunk = 65536;

struct SplitPath {
  std::vector<std::string> folders;
  std::string name;
};

// Takes absolute paths only, and refuses "." and ".." so that each part names a real step down.
// Doubled slashes are skipped: "/a//b/c.txt" gives the folders a and b and the name c.txt.
std::optional<SplitPath> split_path(std::string_view path) {
  if (path.size() < 2 || path.size() > kMaxPathBytes || path.front() != '/' || path.back() == '/' ||
      path.find('\0') != std::string_view::npos || !is_valid_utf8(path)) {
    return std::nullopt;
  }
  SplitPath split;
  size_t start = 1;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    const std::string_view part = path.substr(start, end - start);
    if (part == "." || part == "..") return std::nullopt;
    if (!part.empty()) split.folders.emplace_back(part);
    start = end + 1;
  }
  if (split.folders.empty()) return std::nullopt;
  split.name = std::move(split.folders.back());
  split.folders.pop_back();
  return split;
}

// Device and inode together identify a folder whatever its name.
struct FolderId {
  dev_t device = 0;
  ino_t inode = 0;
  bool operator==(const FolderId&) const = default;
};

// held and ids run in parallel. Keeping the descriptors open also keeps the inode numbers from
// being reused, so the ids can be compared after the write.
struct FolderChain {
  std::vector<FileDescriptor> held;  // "/" first, the target's folder last
  std::vector<FolderId> ids;
  [[nodiscard]] int last() const { return held.back().get(); }
};

std::optional<FolderId> folder_id(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISDIR(status.st_mode)) return std::nullopt;
  return FolderId{status.st_dev, status.st_ino};
}

// Each folder is opened relative to the one before, never following a link, so the chain is exactly the
// folders the names lead to at this moment and the target is later made relative to the last of them.
[[nodiscard]] std::expected<FolderChain, MacroFileError> walk_folders(const std::vector<std::string>& folders) {
  FolderChain chain;
  FileDescriptor root(::open("/", O_DIRECTORY | O_RDONLY | O_CLOEXEC));
  const auto root_id = root.valid() ? folder_id(root.get()) : std::nullopt;
  if (!root_id) return kUnavailable;
  chain.held.push_back(std::move(root));
  chain.ids.push_back(*root_id);
  for (const auto& name : folders) {
    FileDescriptor next(::openat(chain.last(), name.c_str(), O_DIRECTORY | O_NOFOLLOW | O_RDONLY | O_CLOEXEC));
    if (!next.valid()) {
      struct stat status {};
      // The failed open does not tell the cases apart, so the name is looked at again: missing or
      // not a folder is the caller's mistake, while a link or a folder that will not open is
      // Unavailable.
      if (::fstatat(chain.last(), name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
        return errno == ENOENT ? kInvalid : kUnavailable;
      }
      if (S_ISLNK(status.st_mode)) return kUnavailable;
      return S_ISDIR(status.st_mode) ? kUnavailable : kInvalid;  // the parent is not a folder
    }
    const auto id = folder_id(next.get());
    if (!id) return kUnavailable;
    chain.held.push_back(std::move(next));
    chain.ids.push_back(*id);
  }
  return chain;
}

// O_NONBLOCK keeps the open from hanging on a named pipe; file_fingerprint then refuses whatever
// is not a regular file.
FileDescriptor open_regular(int folder, const std::string& name) {
  return FileDescriptor(::openat(folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
}

[[nodiscard]] std::expected<FileFingerprint, MacroFileError> fingerprint_at(int folder, const std::string& name) {
  const FileDescriptor file = open_regular(folder, name);
  if (!file.valid()) return kUnavailable;
  return file_fingerprint(file.get());
}

// Any error but ENOENT counts as existing, so a name that cannot be checked is not taken to be
// free.
bool exists_at(int folder, const std::string& name) {
  struct stat status {};
  return ::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT;
}

// Never replaces what is already under the new name.
bool move_at(int folder, const std::string& from, const std::string& to) {
  return ::renameat2(folder, from.c_str(), folder, to.c_str(), RENAME_NOREPLACE) == 0;
}

bool same_fingerprint_at(int folder, const std::string& name, const FileFingerprint& expected) {
  const auto found = fingerprint_at(folder, name);
  return found && *found == expected;
}

// The existing target: two separate opens must find the same regular file with the same content.
[[nodiscard]] std::expected<std::optional<FileFingerprint>, MacroFileError> probe_target(int folder, const std::string& name) {
  struct stat status {};
  if (::fstatat(folder, name.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    // No target is a normal result, not an error: the write will create the file.
    if (errno == ENOENT) return std::nullopt;
    return kUnavailable;
  }
  if (!S_ISREG(status.st_mode)) return kUnavailable;
  const auto first = RARARODAR_TRY(fingerprint_at(folder, name));
  const auto second = RARARODAR_TRY(fingerprint_at(folder, name));
  // The inode is also held against the first look, which catches a file swapped between that look
  // and the opens.
  if (first != second || first.inode != status.st_ino) return kUnavailable;
  return first;
}

struct TemporaryNames {
  std::string temporary;
  std::string backup;
};

// Both names share one new UUID and start with a dot. They lie in the target's folder, so each
// move is a rename within one directory.
std::optional<TemporaryNames> temporary_names(const std::string& name) {
  const auto uuid = new_uuid_v4();
  if (!uuid) return std::nullopt;
  const std::string stem = "." + name + "." + format_uuid_upper(*uuid);
  return TemporaryNames{stem + "-macro.tmp", stem + "-macro.bak"};
}

// write may take only part of the data: if 60 of 100 bytes go out, the loop goes on with the other
// 40.
bool write_all(int fd, std::span<const std::byte> data) {
  while (!data.empty()) {
    const ssize_t wrote = ::write(fd, data.data(), data.size());
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    data = data.subspan(static_cast<size_t>(wrote));
  }
  return true;
}

// Moves the checked temporary file in under the target name; the old file, when there is one, is first
// moved aside as the backup and removed only once the new content is verified in place.
[[nodiscard]] std::expected<void, MacroFileError> install_temporary_file(int folder, const std::string& name,
                                                           const TemporaryNames& names, int temporary,
                                                           const std::optional<FileFingerprint>& existing,
                                                           const FileFingerprint& expected) {
  if (existing) {
    // Time has passed since the probe, so the target is checked again right before it is moved.
    const auto now = RARARODAR_TRY(fingerprint_at(folder, name));
    if (now != *existing) return kUnavailable;
    if (!move_at(folder, name, names.backup)) return kUnavailable;
    // A rename keeps the inode, so the backup must match the probed file exactly. If another file
    // was caught by the move, it is put back, provided the name is still free.
    const auto backup = fingerprint_at(folder, names.backup);
    if (!backup || *backup != *existing) {
      if (!exists_at(folder, name)) (void)move_at(folder, names.backup, name);
      return backup ? kUnavailable : std::unexpected(backup.error());
    }
  } else if (exists_at(folder, name)) {
    return kUnavailable;  // something appeared under the name
  }
  if (!move_at(folder, names.temporary, name)) {
    if (existing && !exists_at(folder, name)) (void)move_at(folder, names.backup, name);
    return kUnavailable;
  }
  // Checked through the open descriptor and again through the name: the first shows that the
  // content is unchanged, the second that the name leads to this very file.
  const auto moved = RARARODAR_TRY(file_fingerprint(temporary));
  if (moved != expected || !same_fingerprint_at(folder, name, expected)) return kUnavailable;
  // Until this point the backup can still be restored by recover.
  if (existing && ::unlinkat(folder, names.backup.c_str(), 0) != 0) return kUnavailable;
  // Syncing the folder makes the renames themselves last through a crash; the file's content was
  // synced earlier.
  if (::fsync(folder) != 0) return kUnavailable;
  return {};
}

// Puts back what was there before a failed install; its own failures are not reported.
void recover(int folder, const std::string& name, const TemporaryNames& names,
             const std::optional<FileFingerprint>& existing, const FileFingerprint& expected) {
  // Settled before anything moves, so that a file put there by someone else is not taken for the
  // new one.
  const bool holds_new = same_fingerprint_at(folder, name, expected);
  // With no backup, only a file this write created is deleted. With a backup, it returns to the
  // free name, or the new file is first moved out of its way. A foreign file under the name stays,
  // and so does the backup.
  if (!exists_at(folder, names.backup)) {
    if (!existing && holds_new) (void)::unlinkat(folder, name.c_str(), 0);
  } else if (!exists_at(folder, name)) {
    (void)move_at(folder, names.backup, name);
  } else if (holds_new && move_at(folder, name, names.temporary)) {
    (void)move_at(folder, names.backup, name);
  }
  // Comes last because the step above may have parked the new file under the temporary name.
  if (exists_at(folder, names.temporary)) (void)::unlinkat(folder, names.temporary.c_str(), 0);
}

[[nodiscard]] std::expected<void, MacroFileError> write_via_temporary_file(int folder, const std::string& name,
                                                             std::span<const std::byte> data,
                                                             const std::optional<FileFingerprint>& existing) {
  const auto names = temporary_names(name);
  if (!names) return kUnavailable;
  const FileDescriptor temporary(
      ::openat(folder, names->temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
  if (!temporary.valid()) return kUnavailable;
  struct stat made {};
  // After a failed write or sync, made stays zero, and the lambda below returns before comparing
  // anything with expected.
  const bool written =
      write_all(temporary.get(), data) && ::fsync(temporary.get()) == 0 && ::fstat(temporary.get(), &made) == 0;
  const FileFingerprint expected{sha256(data), made.st_dev, made.st_ino, data.size()};
  // The lambda gathers all early returns into one result, so recover runs in a single place for
  // each kind of failure.
  auto result = [&]() -> std::expected<void, MacroFileError> {
    if (!written) return kUnavailable;
    const auto read_back = RARARODAR_TRY(file_fingerprint(temporary.get()));
    if (read_back != expected) return kUnavailable;
    return install_temporary_file(folder, name, *names, temporary.get(), existing, expected);
  }();
  if (!result) recover(folder, name, *names, existing, expected);
  return result;
}

}  // namespace

std::expected<FileFingerprint, MacroFileError> file_fingerprint(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return kUnavailable;
  Sha256Hasher hasher;
  std::vector<std::byte> buffer(kReadChunk);
  uint64_t total = 0;
  for (;;) {
    // pread takes its own offset, so a descriptor that was just written to is read from the start
    // without a seek.
    const ssize_t got = ::pread(fd, buffer.data(), buffer.size(), static_cast<off_t>(total));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return kUnavailable;
    if (got == 0) break;
    total += static_cast<uint64_t>(got);
    // Checked while reading, since the file may grow after fstat; exactly the limit is still
    // accepted.
    if (total > kMacroFileMaxBytes) return std::unexpected(MacroFileError::TooLarge);
    hasher.update(std::span(buffer).first(static_cast<size_t>(got)));
  }
  return FileFingerprint{hasher.finish(), status.st_dev, status.st_ino, total};
}

std::expected<void, MacroFileError> write_macro_file(std::string_view path, std::span<const std::byte> data,
                                                     const VerifiedWriteHooks& hooks) {
  if (data.size() > kMacroFileMaxBytes) return std::unexpected(MacroFileError::TooLarge);
  const auto split = split_path(path);
  if (!split) return kInvalid;
  auto chain = RARARODAR_TRY(walk_folders(split->folders));
  // Runs after the folders are held open and before the target is examined.
  if (hooks.after_folder_walk) hooks.after_folder_walk();
  const auto existing = RARARODAR_TRY(probe_target(chain.last(), split->name));
  RARARODAR_TRY(write_via_temporary_file(chain.last(), split->name, data, existing));
  // Second line: the names must still lead to the folders that were written into.
  const auto again = walk_folders(split->folders);
  // Compares every folder from "/" down. If a parent was replaced during the write, its id differs
  // and the call reports Unavailable.
  if (!again || again->ids != chain.ids) return kUnavailable;
  return {};
}

}  // namespace rararodar
