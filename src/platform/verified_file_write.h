#pragma once

// Writes a file a macro named so that it is never half-written and never written through a symbolic link
// or a folder swapped in meanwhile: the folders are walked one descriptor at a time from "/" without
// following links, the new content is made as a temporary file next to the target and moved in without
// replacing anything unchecked, and every step is compared against fingerprints of what was there.

#include "common/digest.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <span>
#include <string_view>

namespace rararodar {

inline constexpr uint64_t kMacroFileMaxBytes = 64ull * 1024 * 1024;

// The values are the script error codes the host call ends the run with.
enum class MacroFileError : uint8_t {
  RequestInvalid = 0,  // the path is not acceptable, or its folder does not exist
  Unavailable = 1,     // a link, a changed item, or an I/O failure
  TooLarge = 5,        // over kMacroFileMaxBytes
};

// What a regular file is and holds.
struct FileFingerprint {
  Sha256Digest digest{};
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  bool operator==(const FileFingerprint&) const = default;
};

// Reads the whole file behind `fd` from its start (its offset is left alone).
[[nodiscard]] std::expected<FileFingerprint, MacroFileError> file_fingerprint(int fd);

struct VerifiedWriteHooks {
  std::function<void()> after_folder_walk;  // lets a test change the file system between the checks
};

// `path` must be absolute UTF-8 without NUL, "." or ".." components, and name a file in an existing folder.
[[nodiscard]] std::expected<void, MacroFileError> write_macro_file(std::string_view path,
                                                                   std::span<const std::byte> data,
                                                                   const VerifiedWriteHooks& hooks = {});

}  // namespace rararodar
