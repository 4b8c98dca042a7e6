#include "formats/cf_hdrop.h"

#include "formats/cf_text.h"
#include "common/utf.h"

namespace rararodar {
namespace {

constexpr std::uint32_t DROPFILES_HEADER_BYTES = 20;

std::uint32_t read_u32(std::span<const std::byte> bytes, std::size_t offset) {
  return std::to_integer<std::uint32_t>(bytes[offset]) | std::to_integer<std::uint32_t>(bytes[offset + 1]) << 8 |
         std::to_integer<std::uint32_t>(bytes[offset + 2]) << 16 |
         std::to_integer<std::uint32_t>(bytes[offset + 3]) << 24;
}

void write_u32(std::vector<std::byte>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::byte>((value >> shift) & 0xFF));
}

}  // namespace

std::expected<std::vector<std::string>, FileDropError> decode_file_drop(std::span<const std::byte> bytes,
                                                                        const FileDropLimits& limits) {
  if (bytes.size() <= 21) return std::unexpected(FileDropError::BadHeader);
  const std::uint32_t list_offset = read_u32(bytes, 0);
  if (list_offset < DROPFILES_HEADER_BYTES || list_offset > bytes.size()) return std::unexpected(FileDropError::BadHeader);
  if (read_u32(bytes, 16) != 1) return std::unexpected(FileDropError::NarrowStrings);
  if (list_offset % 2 != 0 || bytes.size() % 2 != 0) return std::unexpected(FileDropError::BadHeader);

  const std::u16string units = utf16_units_from_bytes(bytes.subspan(list_offset));
  if (units.size() < 2 || units[units.size() - 1] != 0 || units[units.size() - 2] != 0) {
    return std::unexpected(FileDropError::BadTerminator);
  }

  // Every path ends with a NUL unit; the last unit is the list's own terminator.
  std::vector<std::string> paths;
  const std::u16string_view list = std::u16string_view(units).substr(0, units.size() - 1);
  std::size_t begin = 0;
  while (begin < list.size()) {
    const std::size_t end = list.find(u'\0', begin);
    const std::u16string_view entry = list.substr(begin, end - begin);
    if (entry.empty()) return std::unexpected(FileDropError::EmptyEntry);
    auto path = utf16_to_utf8(entry);
    if (!path) return std::unexpected(FileDropError::InvalidPath);
    if (2 * entry.size() > limits.max_path_bytes) return std::unexpected(FileDropError::PathTooLong);
    if (paths.size() >= limits.max_file_paths) return std::unexpected(FileDropError::TooManyPaths);
    paths.push_back(std::move(*path));
    begin = end + 1;
  }
  if (paths.empty()) return std::unexpected(FileDropError::EmptyEntry);
  return paths;
}

std::expected<std::vector<std::byte>, FileDropError> encode_file_drop(std::span<const std::string> paths) {
  std::vector<std::byte> block;
  write_u32(block, DROPFILES_HEADER_BYTES);
  write_u32(block, 0);  // drop point x
  write_u32(block, 0);  // drop point y
  write_u32(block, 0);  // non-client flag
  write_u32(block, 1);  // wide characters
  for (const auto& path : paths) {
    if (path.empty() || path.find('\0') != std::string::npos) return std::unexpected(FileDropError::NotEncodable);
    auto units = utf8_to_utf16(path);
    if (!units) return std::unexpected(FileDropError::NotEncodable);
    append_utf16_units(block, *units);
    append_utf16_units(block, std::u16string_view(u"\0", 1));
  }
  append_utf16_units(block, std::u16string_view(u"\0", 1));
  return block;
}

}  // namespace rararodar
