#pragma once

// Files and folders the program trusts only while a fresh open of the same path still reaches the same
// item: no symbolic link anywhere on the path, owned by this user, and re-checked before anything is
// deleted through them.

#include "common/file_descriptor.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>

namespace rararodar {

// The identity of an open item: the path the kernel resolves its descriptor to, and its inode.
struct VerifiedPathIdentity {
  std::string final_path;
  uint64_t inode = 0;
  uint64_t device = 0;
  bool operator==(const VerifiedPathIdentity&) const = default;
};

struct VerifiedFile {
  std::filesystem::path path;
  VerifiedPathIdentity identity;
  FileDescriptor handle;
  bool folder = false;
};

// Walks the path and its ancestors up to the root. An element that does not exist is skipped (a folder
// still to be made is fine); an existing one that is a symbolic link, or cannot be examined, fails.
[[nodiscard]] bool path_has_no_links(const std::filesystem::path& path);

[[nodiscard]] std::expected<VerifiedPathIdentity, int> identity_of_handle(int fd, bool folder);

// Opens an existing item of the expected kind, owned by this user, and checks that a second open of the
// path leads to the same item.
[[nodiscard]] std::expected<VerifiedFile, int> open_verified_path(const std::filesystem::path& path, bool folder);
[[nodiscard]] bool verify_still_same(const VerifiedFile& file);
// Removes the item (a folder only when empty) if its path still leads to it; the handle is closed either way.
[[nodiscard]] bool delete_on_close(VerifiedFile file);

// Why a new verified file is not there.
enum class NewVerifiedFileError : uint8_t {
  NotMade = 0,     // the file could not be made
  NotWritten = 1,  // writing it failed; the new file was removed
};

// Creates a new file (never one that exists), writes and flushes the bytes, and keeps it open.
[[nodiscard]] std::expected<VerifiedFile, NewVerifiedFileError> write_new_verified_file(
    const std::filesystem::path& path, std::span<const std::byte> bytes);

}  // namespace rararodar
