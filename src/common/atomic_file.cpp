/*
 * Replaces files through a temporary file and a rename, and reads files back under a size limit.
 * prepare_file_atomically writes and flushes the temporary file beside the target;
 * put_prepared_file_in_place or exchange_prepared_file_into_place then moves it there and flushes
 * the folder. PreparedFile carries the temporary name between the two steps, and while that name
 * is not empty its destructor deletes the file. Both steps check the path for links, since it can
 * change in between.
 */
#include "common/atomic_file.h"

#include "common/try.h"

#include "common/file_descriptor.h"
#include "common/file_writing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "common/random.h"
#include "common/utf.h"

namespace rararodar {
namespace fs = std::filesystem;
namespace {

// The default argument reads errno at the call, so call this straight after the failed system
// call, before anything else can change errno.
IoError system_error(const std::string& what, const fs::path& path, int err = errno) {
  return IoError{std::error_code(err, std::system_category()),
                 what + " " + path.string() + ": " + std::strerror(err)};
}

IoError named_error(const char* text) { return IoError{{}, text}; }

// Works on the text of the path and does not resolve links, so ensure_no_links can still meet
// them.
fs::path normalized_absolute(const fs::path& p) {
  std::error_code ec;
  fs::path absolute = fs::absolute(p, ec);
  return (ec ? p : absolute).lexically_normal();
}

// Compares whole components, so /data/store2 is not within /data/store although the text starts
// the same. A path counts as within itself.
bool is_within(const fs::path& path, const fs::path& root) {
  auto p = path.begin();
  for (auto r = root.begin(); r != root.end(); ++r, ++p) {
    if (r->empty()) continue;  // a trailing separator
    if (p == path.end() || *p != *r) return false;
  }
  return true;
}

IoError system_error(const std::string& what, const fs::path& path, std::error_code code) {
  if (!code) return named_error("failed to write whole buffer");
  return system_error(what, path, code.value());
}

[[nodiscard]] std::expected<void, IoError> create_folders(const fs::path& folder) {
  if (auto made = create_folder_chain(folder); !made) {
    return std::unexpected(system_error("mkdir", made.error().folder, made.error().code));
  }
  return {};
}

[[nodiscard]] std::expected<void, IoError> write_temporary_file(const fs::path& temporary, std::string_view bytes) {
  FileDescriptor fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (fd.get() < 0) return std::unexpected(system_error("create", temporary));
  if (auto r = write_all(fd.get(), bytes); !r) return std::unexpected(system_error("write", temporary, r.error()));
  // The content must reach the disk before the rename does; otherwise a crash could leave the
  // target name on an empty or partial file.
  if (::fsync(fd.get()) != 0) return std::unexpected(system_error("fsync", temporary));
  return {};
}

[[nodiscard]] std::expected<void, IoError> rename_into_place(const fs::path& temporary, const fs::path& target,
                                               const fs::path& trusted_root) {
  // A link placed in the path while the file was written is still refused.
  RARARODAR_TRY(ensure_no_links(target, trusted_root));
  if (::rename(temporary.c_str(), target.c_str()) != 0) return std::unexpected(system_error("rename", target));
  // The new name is an entry in the folder, so the folder is flushed too. If that fails, the new
  // content is already in place although an error is returned.
  if (auto r = fsync_folder(target.parent_path()); !r) {
    return std::unexpected(system_error("fsync folder", target.parent_path(), r.error()));
  }
  return {};
}

}  // namespace

std::string describe(const IoError& error) { return error.message; }

bool is_out_of_space(std::error_code code) {
  // The same number can mean something else in another category, so the value is compared with
  // errno constants only for these two.
  const bool of_errno = code.category() == std::generic_category() || code.category() == std::system_category();
  return of_errno && (code.value() == ENOSPC || code.value() == EDQUOT);
}

std::expected<void, IoError> ensure_no_links(const fs::path& path, const fs::path& trusted_root) {
  fs::path entry = normalized_absolute(path);
  fs::path root = trusted_root.empty() ? fs::path() : normalized_absolute(trusted_root);
  bool bounded_by_root = !root.empty() && is_within(entry, root);
  int checks_left = bounded_by_root ? -1 : 2;  // without a root: the entry and its parent

  // With root /data and path /data/a/b the walk checks b, a and data, then stops where entry
  // equals the root. Without a root, or with a path outside it, checks_left goes 2, 1, 0 and ends
  // the walk after the parent; -1 switches the count off.
  while (true) {
    struct stat followed {};
    // stat fails for an entry that does not exist, and such entries are passed over, so a target
    // not written yet can be checked. lstat then tells whether the entry itself is a link.
    if (::stat(entry.c_str(), &followed) == 0) {
      struct stat own {};
      if (::lstat(entry.c_str(), &own) != 0) return std::unexpected(system_error("lstat", entry));
      if (S_ISLNK(own.st_mode)) return std::unexpected(named_error("reparse points are not writable storage"));
    }
    if (bounded_by_root && entry == root) break;
    if (checks_left > 0 && --checks_left == 0) break;
    fs::path parent = entry.parent_path();
    if (parent == entry || parent.empty()) break;
    entry = parent;
  }
  return {};
}

PreparedFile::PreparedFile(fs::path temporary, fs::path target, fs::path trusted_root)
    : temporary_(std::move(temporary)), target_(std::move(target)), trusted_root_(std::move(trusted_root)) {}

// The source's temporary name is emptied explicitly: a moved-from path has no promised value, and
// the source's destructor could otherwise delete the file this object now holds.
PreparedFile::PreparedFile(PreparedFile&& other) noexcept
    : temporary_(std::exchange(other.temporary_, {})),
      target_(std::move(other.target_)),
      trusted_root_(std::move(other.trusted_root_)) {}

PreparedFile::~PreparedFile() {
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

std::expected<PreparedFile, IoError> prepare_file_atomically(const fs::path& target, std::string_view bytes,
                                                             const fs::path& trusted_root) {
  fs::path absolute = normalized_absolute(target);
  if (target.empty() || absolute == absolute.root_path()) {
    return std::unexpected(named_error("target path has no parent"));
  }
  std::string name = target.filename().string();
  if (name.empty() || name == "." || name == ".." || !is_valid_utf8(name)) {
    return std::unexpected(named_error("target filename is invalid"));
  }
  fs::path parent = absolute.parent_path();
  RARARODAR_TRY(create_folders(parent));
  RARARODAR_TRY(ensure_no_links(absolute, trusted_root));

  auto uuid = new_uuid_v4();
  if (!uuid) return std::unexpected(IoError{uuid.error(), "getrandom: " + uuid.error().message()});
  // Placed in the target's folder because a rename cannot cross file systems; the random part
  // keeps concurrent writers apart.
  fs::path temporary = parent / ("." + name + "." + format_uuid_upper(*uuid) + ".tmp");
  // Built before the write, so that a failed write has its temporary file deleted by the
  // destructor.
  PreparedFile prepared(temporary, absolute, trusted_root);
  RARARODAR_TRY(write_temporary_file(temporary, bytes));
  return prepared;
}

std::expected<void, IoError> put_prepared_file_in_place(PreparedFile& file) {
  auto result = rename_into_place(file.temporary_, file.target_, file.trusted_root_);
  // If only the folder flush failed, the temporary name is already gone and this finds nothing to
  // delete.
  if (!result) ::unlink(file.temporary_.c_str());
  file.temporary_.clear();
  return result;
}

std::expected<std::optional<fs::path>, IoError> exchange_prepared_file_into_place(PreparedFile& file) {
  auto fail = [&file](IoError error) -> std::expected<std::optional<fs::path>, IoError> {
    ::unlink(file.temporary_.c_str());
    file.temporary_.clear();
    return std::unexpected(std::move(error));
  };
  if (auto r = ensure_no_links(file.target_, file.trusted_root_); !r) return fail(r.error());
  // Copied because file.temporary_ is cleared below. After an exchange this name holds the old
  // target, which is the caller's from then on; an empty result means no old file was kept.
  std::optional<fs::path> replaced = file.temporary_;
  const char* from = file.temporary_.c_str();
  const char* to = file.target_.c_str();
  const auto exchanged = [&] { return ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_EXCHANGE) == 0; };
  bool placed = exchanged();
  if (!placed && errno == ENOENT) {
    // Nothing there to exchange with; one that comes meanwhile is exchanged with, not replaced.
    placed = ::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0;
    if (placed) replaced.reset();
    if (!placed && errno == EEXIST) placed = exchanged();
  }
  if (!placed && (errno == EINVAL || errno == ENOSYS)) {
    // A file system without exchanges: a plain rename, which leaves nothing to look at.
    placed = ::rename(from, to) == 0;
    replaced.reset();
  }
  if (!placed) return fail(system_error("rename", file.target_));
  // The name may now belong to the replaced file, which the destructor must not delete.
  file.temporary_.clear();
  // A failed flush leaves the replaced file to the caller's sweep of temporary names.
  if (auto r = fsync_folder(file.target_.parent_path()); !r) {
    return std::unexpected(system_error("fsync folder", file.target_.parent_path(), r.error()));
  }
  return replaced;
}

std::expected<void, IoError> write_file_atomically(const fs::path& target, std::string_view bytes,
                                                   const fs::path& trusted_root) {
  PreparedFile prepared = RARARODAR_TRY(prepare_file_atomically(target, bytes, trusted_root));
  return put_prepared_file_in_place(prepared);
}

std::expected<std::string, ReadFileError> read_file_bounded(const fs::path& path, size_t max_bytes) {
  // O_NOFOLLOW makes a link in the last component fail with ELOOP. O_NONBLOCK keeps the open from
  // waiting for a writer on a FIFO, which the regular-file test then refuses.
  FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    if (errno == ENOENT || errno == ENOTDIR) return std::unexpected(ReadFileError::NotFound);
    if (errno == ELOOP) return std::unexpected(ReadFileError::IsLink);
    return std::unexpected(ReadFileError::Io);
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return std::unexpected(ReadFileError::Io);
  if (!S_ISREG(st.st_mode)) return std::unexpected(ReadFileError::NotRegular);
  if (static_cast<uint64_t>(st.st_size) > max_bytes) return std::unexpected(ReadFileError::TooLarge);

  // Read straight into the string's storage: filling it first would touch every page of a large file twice.
  std::string out;
  size_t done = 0;
  bool failed = false;
  bool at_end = false;
  // Each call keeps the bytes already read, reads on behind them and returns done as the new
  // length, so storage that was not filled is cut off.
  auto read_up_to = [&](size_t size) {
    out.resize_and_overwrite(size, [&](char* data, size_t wanted) {
      while (done < wanted) {
        ssize_t n = ::read(fd.get(), data + done, wanted - done);
        if (n < 0) {
          if (errno == EINTR) continue;
          failed = true;
          break;
        }
        if (n == 0) {
          at_end = true;
          break;
        }
        done += static_cast<size_t>(n);
      }
      return done;
    });
  };
  read_up_to(static_cast<size_t>(st.st_size));
  while (!failed && !at_end) {
    // The file may have grown since fstat: read on, within the limit.
    if (done > max_bytes) return std::unexpected(ReadFileError::TooLarge);
    // The one byte past the limit tells a full file from an overlong one: with a limit of 100, a
    // file grown to 150 is read to 101 bytes and refused, while one of exactly 100 reaches its
    // end.
    read_up_to(std::min(max_bytes + 1, done + 65536));
  }
  if (failed) return std::unexpected(ReadFileError::Io);
  if (done > max_bytes) return std::unexpected(ReadFileError::TooLarge);
  return out;
}

std::expected<void, IoError> ensure_private_folder(const fs::path& folder) {
  RARARODAR_TRY(create_folders(folder));
  struct stat st {};
  if (::lstat(folder.c_str(), &st) != 0) return std::unexpected(system_error("lstat", folder));
  if (S_ISLNK(st.st_mode)) return std::unexpected(named_error("reparse points are not writable storage"));
  if (!S_ISDIR(st.st_mode)) return std::unexpected(IoError{{}, folder.string() + " is not a folder"});
  if (st.st_uid != ::geteuid()) return std::unexpected(IoError{{}, folder.string() + " is not owned by this user"});
  // A single bit for group or others is enough: 0755 & 077 is 055, so the mode becomes 0700, while
  // 0700 is left alone.
  if ((st.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) {
    return std::unexpected(system_error("chmod", folder));
  }
  return {};
}

}  // namespace rararodar
