/*
 * Loads an image file as BGRA pixels for a preview. The path is checked for links and the file for
 * type and size, then the bytes are read and their first bytes, not the file name, choose the
 * bitmap or the PNG decoder. Pixel and byte limits are passed down to both decoders. Failures at
 * each stage come back as one shared error type.
 */
#include "clipboard/snippet_image_preview.h"

#include "common/endian.h"
#include "common/file_descriptor.h"
#include "common/try.h"

#include "formats/png.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <limits>
#include <vector>

namespace rararodar {
namespace {

using Error = SnippetImagePreviewError;

constexpr std::array<unsigned char, 8> PNG_SIGNATURE = {137, 80, 78, 71, 13, 10, 26, 10};
// The 14-byte file header plus the 40-byte information header.
constexpr std::uint64_t BITMAP_HEADER_BYTES = 54;

// Every existing entry from the path up to the root must not itself be a link.
[[nodiscard]] std::expected<void, Error> refuse_links_on_the_way(const std::filesystem::path& path) {
  // Climbs from the file to the root and compares two views of each entry: stat follows a link,
  // lstat describes the entry itself.
  std::filesystem::path entry = path;
  while (true) {
    struct stat followed {};
    // An entry that stat cannot reach is passed over here; for the file itself, the caller's own
    // stat then reports FileUnavailable.
    if (::stat(entry.c_str(), &followed) == 0) {
      struct stat own {};
      if (::lstat(entry.c_str(), &own) != 0) return std::unexpected(Error::FileUnavailable);
      if (S_ISLNK(own.st_mode)) return std::unexpected(Error::ReparsePoint);
    }
    std::filesystem::path parent = entry.parent_path();
    // The root is its own parent, and a relative path ends in an empty one; without this test the
    // loop would not end.
    if (parent.empty() || parent == entry) return {};
    entry = std::move(parent);
  }
}

// Reads at most `limit` bytes from a regular file that is not a link.
[[nodiscard]] std::expected<std::vector<std::byte>, Error> read_regular_file(const std::filesystem::path& path, std::uint64_t limit) {
  // O_NONBLOCK keeps a FIFO swapped in after the checks from blocking the open; O_NOFOLLOW refuses a link.
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  // With O_NOFOLLOW, opening a link fails with ELOOP, so a link put in place after the path check
  // gets the same error as one found by it.
  if (file.get() < 0) return std::unexpected(errno == ELOOP ? Error::ReparsePoint : Error::FileUnavailable);
  struct stat info {};
  // Asks about the opened descriptor, not the path, so the answer holds for the file that is then
  // read.
  if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::unexpected(Error::FileUnavailable);

  std::vector<std::byte> bytes;
  // The size is just a hint for the allocation, capped by the limit; the loop below stops at the
  // end of the file or at the limit, whichever comes first.
  bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(info.st_size), limit)));
  std::array<std::byte, 65'536> chunk;
  while (bytes.size() < limit) {
    const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), limit - bytes.size()));
    const ssize_t got = ::read(file.get(), chunk.data(), wanted);
    if (got < 0) {
      // A signal interrupted the read before any byte arrived, so it is tried again.
      if (errno == EINTR) continue;
      return std::unexpected(Error::FileUnavailable);
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + got);
  }
  return bytes;
}

}  // namespace

std::expected<Bgra8Image, SnippetImagePreviewError> decode_preview_bitmap(std::span<const std::byte> bytes,
                                                                          std::uint64_t max_pixels,
                                                                          std::uint64_t max_bytes) {
  if (bytes.size() < BITMAP_HEADER_BYTES) return std::unexpected(Error::InvalidImage);
  const auto width = static_cast<std::int32_t>(read_le32(bytes, 18));
  const auto height = static_cast<std::int32_t>(read_le32(bytes, 22));
  // The fields checked are the signature, file size (offset 2), pixel offset (10), header size
  // (14), planes (26), bits per pixel (28) and compression (30). A negative height marks rows
  // stored top-down, so a bottom-up file is refused.
  const bool header_ok = bytes[0] == std::byte{'B'} && bytes[1] == std::byte{'M'} &&
                         read_le32(bytes, 2) == bytes.size() && read_le32(bytes, 10) == BITMAP_HEADER_BYTES &&
                         read_le32(bytes, 14) == 40 && width >= 1 && height < 0 &&
                         height != std::numeric_limits<std::int32_t>::min() && read_le16(bytes, 26) == 1 &&
                         read_le16(bytes, 28) == 32 && read_le32(bytes, 30) == 0;
  if (!header_ok) return std::unexpected(Error::InvalidImage);

  // Widened to 64 bits before the sign is turned. Both sides are below 2^31, so four times their
  // product still fits in 64 bits.
  const std::uint64_t rows = static_cast<std::uint64_t>(-static_cast<std::int64_t>(height));
  const std::uint64_t pixel_count = static_cast<std::uint64_t>(width) * rows;
  const std::uint64_t pixel_bytes = 4 * pixel_count;
  // Tested before the length check, so a header that claims a huge image gives TooLarge, not
  // InvalidImage.
  if (pixel_count > max_pixels || pixel_bytes > max_bytes) return std::unexpected(Error::TooLarge);
  // The file must hold exactly the claimed pixels: width 100 and height -50 mean 5,000 pixels,
  // 20,000 bytes and a file of 20,054 bytes.
  if (bytes.size() != BITMAP_HEADER_BYTES + pixel_bytes || read_le32(bytes, 34) != pixel_bytes) {
    return std::unexpected(Error::InvalidImage);
  }
  if (static_cast<std::uint32_t>(width) > MAX_IMAGE_WIDTH) return std::unexpected(Error::TooLarge);

  std::vector<std::byte> pixels(bytes.begin() + BITMAP_HEADER_BYTES, bytes.end());
  // The row stride is width times 4, with no padding: 32-bit rows already end on a 4-byte
  // boundary.
  auto image = make_bgra8_image(std::move(pixels), static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(rows),
                                static_cast<std::uint32_t>(width) * 4, std::string(BGRA8_IMAGE_FORMAT), max_bytes);
  if (!image) return std::unexpected(Error::InvalidImage);
  return std::move(*image);
}

std::expected<Bgra8Image, SnippetImagePreviewError> decode_preview_png(std::span<const std::byte> bytes,
                                                                       std::uint64_t max_pixels,
                                                                       std::uint64_t max_bytes) {
  auto image = decode_png_to_bgra8(bytes, max_pixels, max_bytes);
  if (image) return std::move(*image);
  // Decoder errors other than TooLarge are folded into InvalidImage.
  return std::unexpected(image.error() == PngImageError::TooLarge ? Error::TooLarge : Error::InvalidImage);
}

std::expected<Bgra8Image, SnippetImagePreviewError> load_snippet_image_preview(
    const std::filesystem::path& path, const SnippetImagePreviewLimits& limits) {
  std::error_code error;
  // Made absolute first, so the link check also covers the folders above the working directory.
  const std::filesystem::path full_path = std::filesystem::absolute(path, error);
  if (error || path.empty()) return std::unexpected(Error::FileUnavailable);
  RARARODAR_TRY(refuse_links_on_the_way(full_path));

  struct stat info {};
  if (::stat(full_path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::unexpected(Error::FileUnavailable);
  if (static_cast<std::uint64_t>(info.st_size) > limits.max_file_bytes) return std::unexpected(Error::TooLarge);

  // One byte above the limit is allowed, so a file that grew after the size check shows up as too
  // large instead of being cut: a limit of 100 reads up to 101 bytes. At the largest 64-bit value
  // the addition would wrap to 0, so it is left out.
  const std::uint64_t read_limit =
      limits.max_file_bytes == std::numeric_limits<std::uint64_t>::max() ? limits.max_file_bytes : limits.max_file_bytes + 1;
  auto bytes = RARARODAR_TRY(read_regular_file(full_path, read_limit));
  if (bytes.size() > limits.max_file_bytes) return std::unexpected(Error::TooLarge);
  if (bytes.size() < 2) return std::unexpected(Error::UnsupportedFormat);

  if (bytes[0] == std::byte{'B'} && bytes[1] == std::byte{'M'}) {
    return decode_preview_bitmap(bytes, limits.max_pixels, limits.max_image_bytes);
  }
  // The length test must come first, since std::equal reads eight bytes from the start of the file
  // data.
  if (bytes.size() >= PNG_SIGNATURE.size() &&
      std::equal(PNG_SIGNATURE.begin(), PNG_SIGNATURE.end(), bytes.begin(),
                 [](unsigned char expected, std::byte actual) { return std::byte{expected} == actual; })) {
    return decode_preview_png(bytes, limits.max_pixels, limits.max_image_bytes);
  }
  return std::unexpected(Error::UnsupportedFormat);
}

}  // namespace rararodar
