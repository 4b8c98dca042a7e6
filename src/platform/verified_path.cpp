/*
 * Ties a path to the item an open descriptor holds, by comparing the kernel's resolved path, the
 * inode and the device of the held descriptor with those of a second open of the same path.
 * Opening, re-checking and creating all take their identity from identity_of_handle, so kind and
 * owner are tested at each of these points. Deletion acts on the path, so verify_still_same runs
 * just before it.
 */
#include "platform/verified_path.h"

#include "common/try.h"

#include <array>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace rararodar {

namespace {

[[nodiscard]] std::expected<std::string, int> resolved_path_of(int fd) {
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  std::array<char, 4097> buffer{};
  const ssize_t n = ::readlink(link.c_str(), buffer.data(), buffer.size());
  if (n <= 0) return std::unexpected(errno);
  // readlink cuts a long target without reporting an error, so a result that fills all 4097 bytes
  // counts as cut; 4096 bytes still pass.
  if (static_cast<size_t>(n) >= buffer.size()) return std::unexpected(ENAMETOOLONG);
  return std::string(buffer.data(), static_cast<size_t>(n));
}

// O_NOFOLLOW guards only the last component, which is why open_verified_path also checks the
// ancestors with path_has_no_links.
int open_flags(bool folder) { return O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (folder ? O_DIRECTORY : 0); }

[[nodiscard]] std::expected<VerifiedPathIdentity, int> identity_of_fresh_open(const std::filesystem::path& path, bool folder) {
  // O_NONBLOCK keeps the open from hanging on a FIFO without a writer; the kind check in
  // identity_of_handle then turns the FIFO away.
  FileDescriptor second(::open(path.c_str(), open_flags(folder) | O_NONBLOCK));
  if (second.get() < 0) return std::unexpected(errno);
  return identity_of_handle(second.get(), folder);
}

}  // namespace

bool path_has_no_links(const std::filesystem::path& path) {
  std::filesystem::path current = std::filesystem::absolute(path).lexically_normal();
  // "/a/b/" has an empty last component and becomes "/a/b", because lstat on a name ending in a
  // slash would follow a link there.
  if (!current.has_filename() && current != current.root_path()) current = current.parent_path();
  while (true) {
    struct stat followed{};
    if (::stat(current.c_str(), &followed) == 0) {
      struct stat own{};
      if (::lstat(current.c_str(), &own) != 0 || S_ISLNK(own.st_mode)) return false;
    }
    if (current == current.root_path() || !current.has_parent_path()) return true;
    current = current.parent_path();
  }
}

std::expected<VerifiedPathIdentity, int> identity_of_handle(int fd, bool folder) {
  struct stat info{};
  if (::fstat(fd, &info) != 0) return std::unexpected(errno);
  const bool kind_ok = folder ? S_ISDIR(info.st_mode) : S_ISREG(info.st_mode);
  if (!kind_ok) return std::unexpected(folder ? ENOTDIR : EISDIR);
  if (info.st_uid != ::geteuid()) return std::unexpected(EPERM);
  auto path = RARARODAR_TRY(resolved_path_of(fd));
  return VerifiedPathIdentity{std::move(path), static_cast<uint64_t>(info.st_ino), static_cast<uint64_t>(info.st_dev)};
}

std::expected<VerifiedFile, int> open_verified_path(const std::filesystem::path& path, bool folder) {
  if (!path_has_no_links(path)) return std::unexpected(ELOOP);
  FileDescriptor handle(::open(path.c_str(), open_flags(folder) | O_NONBLOCK));
  if (handle.get() < 0) return std::unexpected(errno);
  auto first = RARARODAR_TRY(identity_of_handle(handle.get(), folder));
  // The first descriptor stays open meanwhile, so its inode number cannot pass to another file and
  // equal numbers do mean the same item.
  auto second = RARARODAR_TRY(identity_of_fresh_open(path, folder));
  if (first != second) return std::unexpected(ESTALE);
  return VerifiedFile{path, std::move(first), std::move(handle), folder};
}

bool verify_still_same(const VerifiedFile& file) {
  if (file.handle.get() < 0 || !path_has_no_links(file.path)) return false;
  // Asked again rather than taken from the stored identity: the kernel's path for the descriptor
  // changes when the item is renamed or unlinked.
  auto held = identity_of_handle(file.handle.get(), file.folder);
  if (!held || *held != file.identity) return false;
  auto fresh = identity_of_fresh_open(file.path, file.folder);
  return fresh && *fresh == file.identity;
}

bool delete_on_close(VerifiedFile file) {
  if (!verify_still_same(file)) return false;
  const int result = file.folder ? ::rmdir(file.path.c_str()) : ::unlink(file.path.c_str());
  return result == 0;
}

std::expected<VerifiedFile, NewVerifiedFileError> write_new_verified_file(const std::filesystem::path& path,
                                                                         std::span<const std::byte> bytes) {
  // A bare name such as "a.txt" has no parent path and is refused.
  if (!path.has_parent_path() || !path_has_no_links(path.parent_path())) {
    return std::unexpected(NewVerifiedFileError::NotMade);
  }
  // O_EXCL makes the open fail on any existing name, a symbolic link included.
  FileDescriptor handle(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (handle.get() < 0) return std::unexpected(NewVerifiedFileError::NotMade);
  // Taken before the bytes are written, so that a failed write can already use delete_on_close;
  // writing changes neither path, inode nor device.
  auto identity = identity_of_handle(handle.get(), false);
  if (!identity) {
    ::unlink(path.c_str());
    return std::unexpected(NewVerifiedFileError::NotMade);
  }
  VerifiedFile file{path, std::move(*identity), std::move(handle), false};
  size_t written = 0;
  while (written < bytes.size()) {
    // write may take fewer bytes than asked: of 10 bytes it may take 4, and the next turn offers
    // the other 6.
    const ssize_t n = ::write(file.handle.get(), bytes.data() + written, bytes.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      (void)delete_on_close(std::move(file));
      return std::unexpected(NewVerifiedFileError::NotWritten);
    }
    written += static_cast<size_t>(n);
  }
  // Some I/O errors surface only when the data is flushed, so a failure here counts as not
  // written.
  if (::fsync(file.handle.get()) != 0) {
    (void)delete_on_close(std::move(file));
    return std::unexpected(NewVerifiedFileError::NotWritten);
  }
  return file;
}

}  // namespace rararodar
