#pragma once

// Pins an executable file: its identity (resolved path, device, inode, content digest) and a sealed
// in-memory copy of exactly the bytes that were hashed, so the program that runs is the one identified.

#include "common/digest.h"
#include "common/file_descriptor.h"

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace rararodar {

struct PinnedFileIdentity {
  std::string final_path;
  uint64_t device = 0;
  uint64_t inode = 0;
  Sha256Digest sha256{};
  bool operator==(const PinnedFileIdentity&) const = default;
};

enum class PinError { NotAbsolute, OpenFailed, NotRegularFile, ReadFailed, CopyFailed };

struct PinnedExecutable {
  FileDescriptor file;     // held open so the file can be identified again before the launch
  FileDescriptor content;  // sealed copy of the hashed bytes; this is what the sandbox executes
  PinnedFileIdentity identity;
};

// `path` must be absolute and free of NUL; links are followed and the identity names the final file.
[[nodiscard]] std::expected<PinnedExecutable, PinError> pin_executable_file(std::string_view path);

// Identifies the file behind an open descriptor again, reading its whole content.
[[nodiscard]] std::expected<PinnedFileIdentity, PinError> identify_open_file(int fd);

// Identifies the file at `path` and lets it go.
[[nodiscard]] std::expected<PinnedFileIdentity, PinError> identify_executable_path(std::string_view path);

}  // namespace rararodar
