#include "store/image_asset.h"

#include "common/endian.h"
#include "formats/png.h"

#include <spng.h>

#include <cstdint>
#include <cstring>
#include <memory>

namespace rararodar {
namespace {

constexpr size_t kBitmapHeaderBytes = 54;
constexpr uint64_t kMaxBitmapPixelBytes = 4'294'967'241;  // 54 + count fits 32 bits
constexpr uint64_t kMaxImageBytes = 64ull * 1024 * 1024;
constexpr uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};

std::unexpected<HistoryFullStoreError> invalid() { return std::unexpected(HistoryFullStoreError::invalid()); }

[[nodiscard]] std::expected<Bgra8Image, HistoryFullStoreError> make_image(std::vector<std::byte> pixels, uint32_t width,
                                                           uint32_t height) {
  auto image = make_bgra8_image(std::move(pixels), width, height, width * 4, std::string(BGRA8_IMAGE_FORMAT),
                                kMaxImageBytes);
  if (!image) return invalid();
  return std::move(*image);
}

[[nodiscard]] std::expected<Bgra8Image, HistoryFullStoreError> decode_bitmap(std::string_view bytes) {
  if (bytes.size() < kBitmapHeaderBytes || read_le32(bytes, 10) != 54 || read_le32(bytes, 14) != 40 ||
      read_le16(bytes, 28) != 32) {
    return invalid();
  }
  auto width = static_cast<int32_t>(read_le32(bytes, 18));
  auto height = static_cast<int32_t>(read_le32(bytes, 22));
  if (width < 1 || width > 1'073'741'823 || height >= 0 || height == INT32_MIN) return invalid();
  auto pixel_bytes = bytes.substr(kBitmapHeaderBytes);
  std::vector<std::byte> pixels(pixel_bytes.size());
  std::memcpy(pixels.data(), pixel_bytes.data(), pixel_bytes.size());
  return make_image(std::move(pixels), static_cast<uint32_t>(width), static_cast<uint32_t>(-height));
}

[[nodiscard]] std::expected<Bgra8Image, HistoryFullStoreError> decode_png(std::string_view bytes) {
  auto opened = open_png(std::as_bytes(std::span(bytes.data(), bytes.size())), kMaxImageBytes, PngChecksums::Strict);
  if (!opened) return invalid();
  spng_ctx* context = opened->context.get();
  const spng_ihdr& header = opened->header;
  uint64_t pixel_count_bytes = uint64_t{header.width} * header.height * 4;
  if (pixel_count_bytes < 1 || pixel_count_bytes > kMaxImageBytes) return invalid();
  size_t decoded_size = 0;
  if (spng_decoded_image_size(context, SPNG_FMT_RGBA8, &decoded_size) != 0) return invalid();
  if (decoded_size < 1 || decoded_size > kMaxImageBytes || decoded_size != pixel_count_bytes) return invalid();
  std::vector<std::byte> pixels(decoded_size);
  if (spng_decode_image(context, pixels.data(), pixels.size(), SPNG_FMT_RGBA8, SPNG_DECODE_TRNS) != 0) {
    return invalid();
  }
  for (size_t offset = 0; offset + 3 < pixels.size(); offset += 4) std::swap(pixels[offset], pixels[offset + 2]);
  return make_image(std::move(pixels), header.width, header.height);
}

}  // namespace

std::expected<std::string, HistoryFullStoreError> encode_image_asset(const Bgra8Image& image) {
  if (image.format() != BGRA8_IMAGE_FORMAT) return invalid();
  if (image.width() > static_cast<uint32_t>(INT32_MAX) || image.height() > static_cast<uint32_t>(INT32_MAX)) {
    return invalid();
  }
  const uint64_t row_bytes = uint64_t{image.width()} * 4;
  const uint64_t pixel_bytes = row_bytes * image.height();
  if (pixel_bytes > kMaxBitmapPixelBytes) return invalid();
  if (image.stride() < row_bytes || uint64_t{image.stride()} * image.height() > image.pixels().size()) {
    return invalid();
  }
  std::string file(kBitmapHeaderBytes + pixel_bytes, '\0');
  file[0] = 'B';
  file[1] = 'M';
  write_le32(file, 2, static_cast<uint32_t>(kBitmapHeaderBytes + pixel_bytes));
  write_le32(file, 10, kBitmapHeaderBytes);
  write_le32(file, 14, 40);
  write_le32(file, 18, image.width());
  write_le32(file, 22, static_cast<uint32_t>(-static_cast<int64_t>(image.height())));
  write_le16(file, 26, 1);
  write_le16(file, 28, 32);
  write_le32(file, 34, static_cast<uint32_t>(pixel_bytes));
  const auto* source = reinterpret_cast<const char*>(image.pixels().data());
  for (uint64_t row = 0; row < image.height(); ++row) {
    std::memcpy(file.data() + kBitmapHeaderBytes + row * row_bytes, source + row * image.stride(), row_bytes);
  }
  return file;
}

std::expected<Bgra8Image, HistoryFullStoreError> decode_image_asset(std::string_view bytes) {
  if (bytes.size() < 2) return invalid();
  if (bytes[0] == 'B' && bytes[1] == 'M') return decode_bitmap(bytes);
  if (bytes.size() >= sizeof(kPngSignature) && std::memcmp(bytes.data(), kPngSignature, sizeof(kPngSignature)) == 0) {
    return decode_png(bytes);
  }
  return invalid();
}

}  // namespace rararodar
