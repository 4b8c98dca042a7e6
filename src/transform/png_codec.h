#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <vector>

#include "clipboard/clipboard_data.h"
#include "transform/transformation_error.h"

namespace rararodar {

inline constexpr size_t kMinGeneratedPngBytes = 8;
inline constexpr size_t kMaxGeneratedPngBytes = 67108864;
inline constexpr size_t kMaxGeneratedPixelBytes = 67108864;

// One 8-bit RGBA PNG of the image; an image whose rows carry padding is refused ("png_encode_failed").
[[nodiscard]] std::expected<std::vector<std::byte>, TransformationError> encode_png(const Bgra8Image& image);

// AI-generated PNG bytes to a clipboard image: only 8-bit RGBA is taken, nothing is converted.
[[nodiscard]] std::expected<Bgra8Image, TransformationError> validate_generated_png(std::span<const std::byte> png);

}  // namespace rararodar
