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
  BadHeader,       // too short, list offset out of range or odd, odd length
  NarrowStrings,   // the wide-character flag is not set
  BadTerminator,   // fewer than two units, or not ending in two NUL units
  EmptyEntry,      // an empty path before the end, or no path at all
  InvalidPath,     // an unpaired surrogate
  PathTooLong,     // above max_path_bytes in UTF-16
  TooManyPaths,    // more than max_file_paths
  NotEncodable,    // (encoding) an empty path, one with NUL, or one that is not valid UTF-8
};

// The clipboard's defaults; the clipboard model passes its own limits.
struct FileDropLimits {
  std::uint64_t max_file_paths = 1'024;
  std::uint64_t max_path_bytes = 32'768;  // UTF-16 bytes, two per code unit
};

// Paths in order as UTF-8. Any fault fails the whole block.
std::expected<std::vector<std::string>, FileDropError> decode_file_drop(std::span<const std::byte> bytes,
                                                                        const FileDropLimits& limits);

std::expected<std::vector<std::byte>, FileDropError> encode_file_drop(std::span<const std::string> paths);

}  // namespace rararodar
