/*
 * Turns an executable path into an identity taken from one open descriptor, so path, device, inode
 * and digest describe the same open file even when the name is pointed elsewhere meanwhile.
 * Pinning runs the same identification with a memfd as a second target: each piece read is hashed
 * and then written to the copy, which is sealed after the last piece. Plain identification passes
 * -1 as the copy and only hashes.
 */
#include "platform/pinned_executable.h"

#include "common/try.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstddef>
#include <string>

namespace rararodar {
namespace {

constexpr size_t kReadPiece = 65536;

// The kernel's link for the descriptor names the file with links already followed. readlink
// reports no truncation, so a result that fills all 4096 usable bytes counts as a failure.
[[nodiscard]] std::expected<std::string, PinError> resolved_path_of(int fd) {
  std::array<char, 4097> buffer{};
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size() - 1);
  if (length <= 0 || static_cast<size_t>(length) >= buffer.size() - 1) return std::unexpected(PinError::ReadFailed);
  std::string path(buffer.data(), static_cast<size_t>(length));
  if (path.front() != '/') return std::unexpected(PinError::ReadFailed);  // "(deleted)" files and the like
  return path;
}

// write may take fewer bytes than offered, so the rest is offered again; a result of 0 fails
// instead of looping forever.
bool write_all(int fd, const std::byte* data, size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    data += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

// Hashes the whole content from offset 0; when `copy` is valid the same bytes are written to it.
[[nodiscard]] std::expected<Sha256Digest, PinError> hash_content(int fd, int copy) {
  Sha256Hasher hasher;
  std::array<std::byte, kReadPiece> piece{};
  off_t offset = 0;
  for (;;) {
    // pread leaves the descriptor's own offset alone, so identifying the same open file again
    // starts at its first byte.
    const ssize_t got = ::pread(fd, piece.data(), piece.size(), offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::unexpected(PinError::ReadFailed);
    if (got == 0) break;
    hasher.update(std::span<const std::byte>(piece.data(), static_cast<size_t>(got)));
    if (copy >= 0 && !write_all(copy, piece.data(), static_cast<size_t>(got))) {
      return std::unexpected(PinError::CopyFailed);
    }
    offset += got;
  }
  return hasher.finish();
}

[[nodiscard]] std::expected<PinnedFileIdentity, PinError> identify(int fd, int copy) {
  struct stat status {};
  if (::fstat(fd, &status) != 0) return std::unexpected(PinError::ReadFailed);
  if (!S_ISREG(status.st_mode)) return std::unexpected(PinError::NotRegularFile);
  auto path = RARARODAR_TRY(resolved_path_of(fd));
  auto digest = RARARODAR_TRY(hash_content(fd, copy));
  return PinnedFileIdentity{std::move(path), static_cast<uint64_t>(status.st_dev),
                            static_cast<uint64_t>(status.st_ino), digest};
}

[[nodiscard]] std::expected<FileDescriptor, PinError> open_absolute(std::string_view path) {
  // An inner NUL would end the C string early and open a shorter, different path.
  if (path.empty() || path.front() != '/' || path.find('\0') != std::string_view::npos) {
    return std::unexpected(PinError::NotAbsolute);
  }
  const std::string text(path);
  // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; identify then turns it away as
  // not regular.
  FileDescriptor file(::open(text.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!file.valid()) return std::unexpected(PinError::OpenFailed);
  return file;
}

}  // namespace

std::expected<PinnedFileIdentity, PinError> identify_open_file(int fd) { return identify(fd, -1); }

std::expected<PinnedFileIdentity, PinError> identify_executable_path(std::string_view path) {
  auto file = RARARODAR_TRY(open_absolute(path));
  return identify(file.get(), -1);
}

std::expected<PinnedExecutable, PinError> pin_executable_file(std::string_view path) {
  auto file = RARARODAR_TRY(open_absolute(path));
  FileDescriptor copy(::memfd_create("rararodar-pinned", MFD_CLOEXEC | MFD_ALLOW_SEALING));
  if (!copy.valid()) return std::unexpected(PinError::CopyFailed);
  auto identity = RARARODAR_TRY(identify(file.get(), copy.get()));
  // The seals come after the copying, because F_SEAL_WRITE would refuse the writes. Those left the
  // offset at the end, so it is put back to 0 for the next reader.
  if (::fcntl(copy.get(), F_ADD_SEALS, F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL) != 0 ||
      ::lseek(copy.get(), 0, SEEK_SET) != 0) {
    return std::unexpected(PinError::CopyFailed);
  }
  return PinnedExecutable{std::move(file), std::move(copy), std::move(identity)};
}

}  // namespace rararodar
