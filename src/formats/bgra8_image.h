#pragma once

// A decoded bitmap as every layer passes it around; only make_bgra8_image builds one, so its layout always holds.

#include "formats/clipboard_data_error.h"

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace rararodar {

inline constexpr std::string_view BGRA8_IMAGE_FORMAT = "image/bgra8";
inline constexpr std::uint32_t MAX_IMAGE_WIDTH = 1'073'741'823;  // 2^30 - 1

// One decoded bitmap: rows top first, 4 bytes per pixel in the order blue, green, red, alpha.
class Bgra8Image {
 public:
  const std::vector<std::byte>& pixels() const { return pixels_; }
  const std::string& format() const { return format_; }
  std::uint32_t width() const { return width_; }
  std::uint32_t height() const { return height_; }
  std::uint32_t stride() const { return stride_; }

  friend bool operator==(const Bgra8Image&, const Bgra8Image&) = default;

 private:
  friend std::expected<Bgra8Image, ClipboardDataError> make_bgra8_image(std::vector<std::byte> pixels,
                                                                       std::uint32_t width, std::uint32_t height,
                                                                       std::uint32_t stride, std::string format,
                                                                       std::uint64_t max_pixel_bytes);
  Bgra8Image(std::vector<std::byte> pixels, std::string format, std::uint32_t width, std::uint32_t height,
             std::uint32_t stride)
      : pixels_(std::move(pixels)), format_(std::move(format)), width_(width), height_(height), stride_(stride) {}

  std::vector<std::byte> pixels_;
  std::string format_;
  std::uint32_t width_;
  std::uint32_t height_;
  std::uint32_t stride_;
};

// The layout rules after the metadata and size checks: stride, row padding and pixel length.
bool bgra8_layout_consistent(std::uint64_t pixel_bytes, std::uint32_t width, std::uint32_t height,
                             std::uint32_t stride);

[[nodiscard]] std::expected<Bgra8Image, ClipboardDataError> make_bgra8_image(std::vector<std::byte> pixels, std::uint32_t width,
                                                              std::uint32_t height, std::uint32_t stride,
                                                              std::string format, std::uint64_t max_pixel_bytes);

}  // namespace rararodar
