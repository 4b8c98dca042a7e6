#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "clipboard/clipboard_data.h"
#include "transform/transformation_error.h"

namespace rararodar {

enum class QrError : uint8_t {
  EmptyText,
  DataTooLong,
  ImageTooLarge,
  PngEncodeFailed,
  NotFound,
  DecodeFailed,
  Unavailable,  // the QR engine library could not be opened
};

TransformationError to_transformation_error(QrError error);

inline constexpr uint32_t kQrModulePixels = 10;
inline constexpr uint32_t kQrQuietZonePixels = 40;

struct RenderedQrCode {
  Bgra8Image image;
  std::vector<std::byte> png;
};

// One symbol at error-correction level M in the smallest version that holds the UTF-8 bytes; black modules
// of 10 pixels on white with a four-module quiet zone.
[[nodiscard]] std::expected<RenderedQrCode, QrError> render_qr_code(std::string_view text, uint64_t max_image_bytes);

// The text of the first symbol in the image that decodes to a non-empty text.
[[nodiscard]] std::expected<std::string, QrError> read_qr_code(const Bgra8Image& image);

}  // namespace rararodar
