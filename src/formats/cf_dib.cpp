/*
 * Turns a DIB block into a top-down BGRA8 image and back. Decoding reads the header, finds the
 * colour masks and the start of the pixels, checks every size against the limit and the block, and
 * only then allocates and converts row by row. Pixels with masks go through one Channel per
 * colour, while those without are copied with their alpha set to 255. Encoding writes a single
 * form, a 40-byte header with a negative height and unpadded 32-bit rows.
 */
#include "formats/cf_dib.h"

#include "common/endian.h"

#include <bit>
#include <cstring>
#include <limits>
#include <optional>

namespace rararodar {
namespace {

constexpr std::uint32_t BI_RGB = 0;
constexpr std::uint32_t BI_BITFIELDS = 3;
constexpr std::uint32_t BI_ALPHABITFIELDS = 6;
constexpr std::uint64_t MAX_ROW_BITS = 4'294'967'264;  // 2^32 - 32

// One colour's place in a 32-bit pixel. A zero mask leaves `max` at 0, and scale() divides by
// `max`, so it may be called only when the mask is not zero.
struct Channel {
  std::uint32_t mask = 0;
  int shift = 0;
  std::uint64_t max = 0;

  explicit Channel(std::uint32_t m) : mask(m) {
    if (mask != 0) {
      shift = std::countr_zero(mask);
      max = mask >> shift;
    }
  }
  std::byte scale(std::uint32_t pixel) const {
    const std::uint64_t value = (pixel & mask) >> shift;
    // Adding half of `max` rounds to nearest: mask 0xF800 has shift 11 and max 31, so the value 16
    // gives (4080 + 15) / 31 = 132. The product needs 64 bits when a mask is wide.
    return static_cast<std::byte>((value * 255 + max / 2) / max);
  }
};

struct Masks {
  std::uint32_t red, green, blue, alpha;
};

bool contiguous(std::uint32_t mask) {
  // Zero has no lowest set bit: countr_zero would return 32, and shifting a 32-bit value by 32 is
  // undefined.
  if (mask == 0) return true;
  const std::uint32_t shifted = mask >> std::countr_zero(mask);
  // Adding one to an unbroken run of ones clears them all: 0x0FF0 shifts to 0xFF, and 0xFF & 0x100
  // is 0. 0x0F0F leaves 0x0F00 and is refused.
  return (shifted & (shifted + 1)) == 0;
}

bool masks_valid(const Masks& m) {
  // Alpha may be absent; a missing red, green or blue would make Channel::scale divide by zero.
  if (m.red == 0 || m.green == 0 || m.blue == 0) return false;
  const std::uint32_t all[4] = {m.red, m.green, m.blue, m.alpha};
  for (int i = 0; i < 4; ++i) {
    if (!contiguous(all[i])) return false;
    for (int j = i + 1; j < 4; ++j) {
      if ((all[i] & all[j]) != 0) return false;
    }
  }
  return true;
}

}  // namespace

std::expected<Bgra8Image, DibError> decode_dib(std::span<const std::byte> bytes, std::uint64_t max_pixel_bytes) {
  // The fixed fields read below all lie within the first 40 bytes.
  if (bytes.size() < 40) return std::unexpected(DibError::BadHeader);
  const std::uint32_t header_size = read_le32(bytes, 0);
  const auto width = static_cast<std::int32_t>(read_le32(bytes, 4));
  const auto height = static_cast<std::int32_t>(read_le32(bytes, 8));
  const std::uint16_t planes = read_le16(bytes, 12);
  const std::uint16_t bit_count = read_le16(bytes, 14);
  const std::uint32_t compression = read_le32(bytes, 16);
  const std::uint32_t size_image = read_le32(bytes, 20);
  if (header_size < 40 || header_size > bytes.size() || planes != 1 || width < 1 || height == 0 ||
      height == std::numeric_limits<std::int32_t>::min() || (bit_count != 24 && bit_count != 32)) {
    return std::unexpected(DibError::BadHeader);
  }

  std::uint64_t data_offset = header_size;
  std::optional<Masks> masks;
  if (compression == BI_BITFIELDS || compression == BI_ALPHABITFIELDS) {
    if (bit_count != 32) return std::unexpected(DibError::BadCompression);
    const bool alpha_mask_read = compression == BI_ALPHABITFIELDS || header_size >= 56;
    // A 40-byte header is followed by its masks, so the pixels start after them, at 52 or 56.
    // Larger headers hold the masks inside, at the same offsets from 40 on, and the pixels follow
    // the header itself.
    if (header_size == 40) {
      data_offset = compression == BI_ALPHABITFIELDS ? 56 : 52;
    } else if (header_size < (compression == BI_ALPHABITFIELDS ? 56u : 52u)) {
      return std::unexpected(DibError::BadHeader);
    }
    // Checked before the masks are read, because a block may end right after a 40-byte header.
    if (bytes.size() < (alpha_mask_read ? 56u : 52u) || bytes.size() < data_offset) {
      return std::unexpected(DibError::Truncated);
    }
    masks = Masks{read_le32(bytes, 40), read_le32(bytes, 44), read_le32(bytes, 48),
                  alpha_mask_read ? read_le32(bytes, 52) : 0};
    if (!masks_valid(*masks)) return std::unexpected(DibError::BadMasks);
  } else if (compression != BI_RGB) {
    return std::unexpected(DibError::BadCompression);
  }

  const std::uint64_t row_bits = std::uint64_t(width) * bit_count;
  if (row_bits > MAX_ROW_BITS || std::uint32_t(width) > MAX_IMAGE_WIDTH) return std::unexpected(DibError::BadSize);
  const std::uint64_t rows = height < 0 ? std::uint64_t(-std::int64_t(height)) : std::uint64_t(height);
  // Source rows are padded to whole 4-byte units: 5 pixels of 24 bits are 120 bits, or 15 bytes,
  // and take 16.
  const std::uint64_t row_bytes = (row_bits + 31) / 32 * 4;
  const std::uint64_t source_bytes = row_bytes * rows;
  // A zero size field means that none was given; any other value must match the computed size.
  if (size_image != 0 && size_image != source_bytes) return std::unexpected(DibError::BadSize);
  const std::uint64_t output_bytes = rows * std::uint64_t(width) * 4;
  // The limit applies to the output, which at 24 bits is larger than the source, and is tested
  // before anything is allocated.
  if (output_bytes > max_pixel_bytes) return std::unexpected(DibError::TooLarge);
  // Keeps every row read below inside the block; extra bytes after the pixels are accepted.
  if (bytes.size() < data_offset + source_bytes) return std::unexpected(DibError::Truncated);

  const std::size_t pixel_size = bit_count / 8;
  const bool bottom_up = height > 0;
  std::vector<std::byte> pixels(output_bytes);
  const Channel red(masks ? masks->red : 0), green(masks ? masks->green : 0), blue(masks ? masks->blue : 0),
      alpha(masks ? masks->alpha : 0);
  for (std::uint64_t y = 0; y < rows; ++y) {
    // With three bottom-up rows, output row 0 comes from source row 2. The source pointer is
    // worked out anew for each row, which also skips the row padding.
    const std::uint64_t source_row = bottom_up ? rows - 1 - y : y;
    const std::byte* source = bytes.data() + data_offset + source_row * row_bytes;
    std::byte* out = pixels.data() + y * std::uint64_t(width) * 4;
    if (!masks && pixel_size == 4) {
      // Same layout as the output: copy the row, then make every pixel opaque.
      std::memcpy(out, source, std::size_t(width) * 4);
      for (std::int32_t x = 0; x < width; ++x) out[4 * x + 3] = std::byte{255};
      continue;
    }
    for (std::int32_t x = 0; x < width; ++x, source += pixel_size, out += 4) {
      if (!masks) {
        out[0] = source[0];
        out[1] = source[1];
        out[2] = source[2];
        out[3] = std::byte{255};
        continue;
      }
      // Masks are accepted only at 32 bits, so a fourth byte exists here. The bytes are joined in
      // little-endian order, as the masks expect.
      const std::uint32_t pixel =
          std::to_integer<std::uint32_t>(source[0]) | std::to_integer<std::uint32_t>(source[1]) << 8 |
          std::to_integer<std::uint32_t>(source[2]) << 16 | std::to_integer<std::uint32_t>(source[3]) << 24;
      out[0] = blue.scale(pixel);
      out[1] = green.scale(pixel);
      out[2] = red.scale(pixel);
      // Without an alpha mask the pixel is opaque, and scale() is not called with a zero `max`.
      out[3] = alpha.mask != 0 ? alpha.scale(pixel) : std::byte{255};
    }
  }
  auto image =
      make_bgra8_image(std::move(pixels), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows),
                       static_cast<std::uint32_t>(width) * 4, std::string(BGRA8_IMAGE_FORMAT), max_pixel_bytes);
  if (!image) return std::unexpected(DibError::InvalidImage);
  return std::move(*image);
}

std::expected<std::vector<std::byte>, DibError> encode_dib(const Bgra8Image& image) {
  // The header stores width and height as signed 32-bit numbers.
  constexpr std::uint32_t MAX_DIMENSION = 2'147'483'647;
  if (image.format() != BGRA8_IMAGE_FORMAT || image.width() > MAX_DIMENSION || image.height() > MAX_DIMENSION) {
    return std::unexpected(DibError::NotEncodable);
  }
  // A 32-bit DIB row is exactly 4 x width bytes: padded rows are packed rather than published skewed.
  const std::uint64_t row_bytes = 4ull * image.width();
  const std::uint64_t pixel_bytes = row_bytes * image.height();
  // The header's image size field has only 32 bits.
  if (pixel_bytes > std::numeric_limits<std::uint32_t>::max()) return std::unexpected(DibError::NotEncodable);
  std::vector<std::byte> block;
  block.reserve(40 + pixel_bytes);
  // The new bytes are zero, which leaves the compression field at BI_RGB and the fields not
  // written below at 0.
  block.resize(40);
  write_le32(block, 0, 40);
  write_le32(block, 4, image.width());
  // A negative height marks the rows as top first, so they need no reversal: height 2 is stored as
  // 0xFFFFFFFE.
  write_le32(block, 8, static_cast<std::uint32_t>(-static_cast<std::int64_t>(image.height())));
  block[12] = std::byte{1};   // planes
  block[14] = std::byte{32};  // bits per pixel
  write_le32(block, 20, static_cast<std::uint32_t>(pixel_bytes));
  if (image.stride() == row_bytes) {
    block.insert(block.end(), image.pixels().begin(), image.pixels().end());
    return block;
  }
  // Takes only the pixel part of each row: at width 3 and stride 16, 12 bytes are copied and 4
  // skipped.
  for (std::uint32_t y = 0; y < image.height(); ++y) {
    const auto row = image.pixels().begin() + static_cast<std::ptrdiff_t>(std::uint64_t(y) * image.stride());
    block.insert(block.end(), row, row + static_cast<std::ptrdiff_t>(row_bytes));
  }
  return block;
}

}  // namespace rararodar
