/*
 * Renders text as a QR code image with its PNG bytes, and reads the text of a QR code back from an
 * image. Encoding and decoding are done by an engine library whose functions are looked up by name
 * at each use, so a missing symbol becomes an error result. Rendering asks the engine for a module
 * grid, paints it into BGRA pixels and encodes those; reading reduces the pixels to grey and hands
 * them to the engine.
 */
#include "transform/qr_codes.h"

#include "common/try.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "platform/engine_library.h"
#include "transform/engines/engine_entry_points.h"
#include "transform/png_codec.h"

namespace rararodar {
namespace {

constexpr uint64_t kMaxQrSide = 1073741822;
constexpr std::string_view kQrEngineLibrary = "librararodar_qr_engine.so";

bool is_ascii(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Engine buffers are released with `std::free`, so the owning pointers need this in place of the
// default delete.
struct FreeBuffer {
  void operator()(void* buffer) const { std::free(buffer); }
};

template <typename Entry>
[[nodiscard]] std::expected<Entry, QrError> qr_entry(const char* name) {
  auto symbol = engine_library_symbol(kQrEngineLibrary, name);
  if (!symbol) return std::unexpected(QrError::Unavailable);
  // The cast cannot check the signature; `Entry` must match the function exported under `name`.
  return reinterpret_cast<Entry>(*symbol);
}

// One byte per module, stored row by row, nonzero meaning dark. Coordinates must be below `side`.
struct ModuleGrid {
  std::unique_ptr<unsigned char[], FreeBuffer> modules;
  uint64_t side = 0;

  bool dark(uint64_t x, uint64_t y) const { return modules[y * side + x] != 0; }
};

// Module grid without quiet zone; DataTooLong when no version holds the data.
[[nodiscard]] std::expected<ModuleGrid, QrError> encode_modules(std::string_view text) {
  const auto encode = RARARODAR_TRY(qr_entry<QrEncodeEntry>("rararodar_qr_encode"));
  unsigned char* modules = nullptr;
  int side = 0;
  // ASCII needs no character set marker; anything else is sent as UTF-8 with its ECI marker.
  const int status = encode(text.data(), text.size(), is_ascii(text) ? 0 : 1, &modules, &side);
  // Takes ownership before the status check, so a buffer set by a failing call is freed as well.
  ModuleGrid grid{std::unique_ptr<unsigned char[], FreeBuffer>(modules), 0};
  if (status != kQrEngineDone || side <= 0) return std::unexpected(QrError::DataTooLong);
  grid.side = static_cast<uint64_t>(side);
  return grid;
}

}  // namespace

TransformationError to_transformation_error(QrError error) {
  switch (error) {
    case QrError::EmptyText: return TransformationError::rejected("empty_qr_text");
    case QrError::DataTooLong: return TransformationError::rejected("qr_data_too_long");
    case QrError::ImageTooLarge: return TransformationError::input_too_large();
    case QrError::PngEncodeFailed: return TransformationError::rejected("png_encode_failed");
    case QrError::NotFound: return TransformationError::rejected("qr_not_found");
    case QrError::DecodeFailed: return TransformationError::rejected("qr_decode_failed");
    case QrError::Unavailable: return TransformationError::unavailable();
  }
  return TransformationError::rejected("qr_decode_failed");
}

std::expected<RenderedQrCode, QrError> render_qr_code(std::string_view text, uint64_t max_image_bytes) {
  if (text.empty()) return std::unexpected(QrError::EmptyText);
  const ModuleGrid modules = RARARODAR_TRY(encode_modules(text));
  const uint64_t module_count = modules.side;
  const uint64_t side = module_count * kQrModulePixels + 2 * kQrQuietZonePixels;
  // The side is tested first so that the product cannot wrap: at the limit, side * side * 4 still
  // fits 64 bits. It also keeps side * 4 at 4294967288 or less, so the 32-bit stride cast below
  // loses nothing.
  if (side > kMaxQrSide || side * side * 4 > max_image_bytes) return std::unexpected(QrError::ImageTooLarge);

  const uint64_t stride = side * 4;
  // Starts as opaque white. The loops below then write only the three color bytes of dark modules,
  // leaving alpha at 255.
  std::vector<std::byte> pixels(stride * side, std::byte{255});
  for (uint64_t module_y = 0; module_y < module_count; ++module_y) {
    for (uint64_t module_x = 0; module_x < module_count; ++module_x) {
      if (!modules.dark(module_x, module_y)) continue;
      const uint64_t left = kQrQuietZonePixels + module_x * kQrModulePixels;
      const uint64_t top = kQrQuietZonePixels + module_y * kQrModulePixels;
      for (uint64_t y = top; y < top + kQrModulePixels; ++y) {
        std::byte* row = pixels.data() + y * stride;
        for (uint64_t x = left; x < left + kQrModulePixels; ++x) {
          row[x * 4 + 0] = std::byte{0};
          row[x * 4 + 1] = std::byte{0};
          row[x * 4 + 2] = std::byte{0};
        }
      }
    }
  }
  auto image = make_bgra8_image(std::move(pixels), static_cast<uint32_t>(side), static_cast<uint32_t>(side),
                                static_cast<uint32_t>(stride), std::string(BGRA8_IMAGE_FORMAT), max_image_bytes);
  if (!image) {
    // Size errors are kept apart so the caller sees an image that is too large, not an encoding
    // failure.
    const bool size_fault =
        image.error() == ClipboardDataError::LimitExceeded || image.error() == ClipboardDataError::SizeOverflow;
    return std::unexpected(size_fault ? QrError::ImageTooLarge : QrError::PngEncodeFailed);
  }
  // Rows carry no padding here, which `encode_png` requires. It must run before the return moves
  // the image out.
  auto png = encode_png(*image);
  if (!png) return std::unexpected(QrError::PngEncodeFailed);
  return RenderedQrCode{std::move(*image), std::move(*png)};
}

std::expected<std::string, QrError> read_qr_code(const Bgra8Image& image) {
  const uint32_t width = image.width();
  const uint32_t height = image.height();
  std::vector<uint8_t> grey(static_cast<size_t>(width) * height);
  const std::byte* pixels = image.pixels().data();
  for (uint32_t y = 0; y < height; ++y) {
    // Steps by the stride, not width * 4, since rows may carry padding. The grey buffer has none.
    const std::byte* row = pixels + static_cast<size_t>(y) * image.stride();
    for (uint32_t x = 0; x < width; ++x) {
      const unsigned blue = std::to_integer<unsigned>(row[x * 4 + 0]);
      const unsigned green = std::to_integer<unsigned>(row[x * 4 + 1]);
      const unsigned red = std::to_integer<unsigned>(row[x * 4 + 2]);
      // The weights add up to 256, so the shift by 8 scales back to a byte: white stays 255 and
      // pure red gives 19635 >> 8 = 76. Alpha is ignored.
      grey[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>((77 * red + 150 * green + 29 * blue) >> 8);
    }
  }
  // The engine takes both sides as int, so larger values are refused before the casts.
  if (width > static_cast<uint32_t>(INT32_MAX) || height > static_cast<uint32_t>(INT32_MAX)) {
    return std::unexpected(QrError::NotFound);
  }
  const auto decode = RARARODAR_TRY(qr_entry<QrDecodeEntry>("rararodar_qr_decode"));
  char* text = nullptr;
  size_t size = 0;
  const int status = decode(grey.data(), static_cast<int>(width), static_cast<int>(height), &text, &size);
  // Owns the engine's text from here on, so the error returns below free it too.
  const std::unique_ptr<char[], FreeBuffer> held(text);
  if (status == kQrEngineNotFound) return std::unexpected(QrError::NotFound);
  if (status != kQrEngineDone) return std::unexpected(QrError::DecodeFailed);
  // Copies by length, which keeps NUL bytes in the text, and does so before `held` frees the
  // buffer.
  return std::string(text, size);
}

}  // namespace rararodar
