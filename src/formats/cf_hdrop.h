#pragma once

// File lists in the clipboard's DROPFILES form: a 20-byte header, then NUL-terminated UTF-16 paths and one
// more NUL unit.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

namespace rararodar {

enum class FileDropError : std::uint8_t {
  BadHeader,      // too short, list offset out of range or odd, odd length
  NarrowStrings,  // the wide-character flag is not set (and narrow lists are refused), or not 0 or 1
  BadTerminator,  // fewer than two units, or not ending in two NUL units
  EmptyEntry,     // an empty path before the end, or no path at all
  InvalidPath,    // an unpaired surrogate
  PathTooLong,    // above max_path_bytes in UTF-16
  TooManyPaths,   // more than max_file_paths
  NotEncodable,   // (encoding) an empty path, one with NUL, or one that is not valid UTF-8
};

// The clipboard's defaults; the clipboard model passes its own limits.
struct FileDropLimits {
  std::uint64_t max_file_paths = 1'024;
  std::uint64_t max_path_bytes = 32'768;  // UTF-16 bytes, two per code unit
};

// Stored content holds wide lists only; the desktop bridge also reads the narrow form other programs may
// publish, as the system's own clipboard does. Narrow paths are UTF-8 when valid, Latin-1 otherwise.
enum class NarrowFileDrop : std::uint8_t { Refuse, Accept };

// Paths in order as UTF-8. Any fault fails the whole block.
[[nodiscard]] std::expected<std::vector<std::string>, FileDropError> decode_file_drop(
    std::span<const std::byte> bytes, const FileDropLimits& limits, NarrowFileDrop narrow = NarrowFileDrop::Refuse);

[[nodiscard]] std::expected<std::vector<std::byte>, FileDropError> encode_file_drop(std::span<const std::string> paths);

}  // namespace rararodar
