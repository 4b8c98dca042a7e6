#pragma once

// Reads a stored image file for the snippet preview. The path comes from stored data, so links anywhere on
// the way are refused, only regular files are read, and every size is bounded before memory is allocated.

#include "clipboard/clipboard_data.h"

#include <cstddef>
#include <expected>
#include <filesystem>
#include <span>

namespace rararodar {

struct SnippetImagePreviewLimits {
  std::uint64_t max_file_bytes = 16'777'216;
  std::uint64_t max_pixels = 16'777'216;
  std::uint64_t max_image_bytes = 67'108'864;
};

enum class SnippetImagePreviewError : std::uint8_t {
  FileUnavailable = 0,
  ReparsePoint = 1,  // the path or a parent folder is a symbolic link
  TooLarge = 2,
  UnsupportedFormat = 3,
  InvalidImage = 4,
};

[[nodiscard]] std::expected<Bgra8Image, SnippetImagePreviewError> load_snippet_image_preview(
    const std::filesystem::path& path, const SnippetImagePreviewLimits& limits);

// The program's own image files: "BM", 40-byte header, 32 bits, uncompressed, rows top-down.
[[nodiscard]] std::expected<Bgra8Image, SnippetImagePreviewError> decode_preview_bitmap(std::span<const std::byte> bytes,
                                                                          std::uint64_t max_pixels,
                                                                          std::uint64_t max_bytes);
[[nodiscard]] std::expected<Bgra8Image, SnippetImagePreviewError> decode_preview_png(std::span<const std::byte> bytes,
                                                                       std::uint64_t max_pixels,
                                                                       std::uint64_t max_bytes);

}  // namespace rararodar
