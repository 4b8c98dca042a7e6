/*
 * Wraps the system calls for writing whole buffers, flushing a folder and creating a chain of
 * folders. Failures come back as values that carry errno.
 */
#include "common/file_writing.h"

#include "common/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace rararodar {
namespace fs = std::filesystem;
namespace {

// Call it directly after the failing call, before anything else can change errno.
std::error_code last_error() { return {errno, std::generic_category()}; }

}  // namespace

std::expected<void, std::error_code> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return std::unexpected(last_error());
    }
    if (written == 0) return std::unexpected(std::error_code{});
    // A write may take part of the buffer, so the loop goes on with the rest.
    bytes.remove_prefix(static_cast<size_t>(written));
  }
  return {};
}

std::expected<void, std::error_code> fsync_folder(const fs::path& folder) {
  FileDescriptor fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0) return std::unexpected(last_error());
  if (::fsync(fd.get()) != 0) return std::unexpected(last_error());
  return {};
}

std::expected<void, FolderChainError> create_folder_chain(const fs::path& folder) {
  std::error_code ignored;
  const fs::path absolute = fs::absolute(folder, ignored);
  fs::path current;
  for (const auto& part : (ignored ? folder : absolute).lexically_normal()) {
    // A trailing slash yields an empty last part: "/a/b/" splits into "/", "a", "b" and "".
    // Existing folders, the root among them, answer EEXIST and are passed over.
    if (part.empty()) continue;
    current /= part;
    if (::mkdir(current.c_str(), 0700) != 0 && errno != EEXIST) {
      return std::unexpected(FolderChainError{last_error(), current});
    }
  }
  return {};
}

}  // namespace rararodar
