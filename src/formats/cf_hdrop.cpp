/*
 * Reads and writes the clipboard's file list: a 20-byte header, then paths that each end with a
 * NUL, then one more NUL. Decoding brings wide and narrow lists to the same form, one unit per
 * character, so a single loop splits both, and hands out UTF-8 paths. One bad path refuses the
 * whole list. Encoding writes wide characters only.
 */
#include "formats/cf_hdrop.h"

#include "common/endian.h"
#include "common/utf.h"
#include "formats/cf_text.h"

#include <algorithm>
#include <optional>

namespace rararodar {
namespace {

constexpr std::uint32_t DROPFILES_HEADER_BYTES = 20;

// A narrow path's bytes (one per unit) as UTF-8 when they are valid UTF-8, as Latin-1 otherwise.
std::string narrow_path(std::u16string_view entry) {
  std::string bytes(entry.size(), '\0');
  // The units were widened from single bytes, so narrowing them again loses nothing.
  std::transform(entry.begin(), entry.end(), bytes.begin(), [](char16_t unit) { return static_cast<char>(unit); });
  if (is_valid_utf8(bytes)) return bytes;
  std::string utf8;
  // Latin-1 values equal their code points: the byte 0xE9 becomes U+00E9, written as C3 A9.
  for (char16_t unit : entry) append_utf8(utf8, unit);
  return utf8;
}

// The path's length in UTF-16 units, which the limits count.
std::size_t utf16_length(bool wide, std::u16string_view entry, const std::string& path) {
  if (wide) return entry.size();
  auto units = utf8_to_utf16(path);
  return units ? units->size() : entry.size();
}

}  // namespace

std::expected<std::vector<std::string>, FileDropError> decode_file_drop(std::span<const std::byte> bytes,
                                                                        const FileDropLimits& limits,
                                                                        NarrowFileDrop narrow) {
  // The smallest block let through has 22 bytes: the header and a narrow list's two closing NULs.
  if (bytes.size() <= 21) return std::unexpected(FileDropError::BadHeader);
  const std::uint32_t list_offset = read_le32(bytes, 0);
  if (list_offset < DROPFILES_HEADER_BYTES || list_offset > bytes.size())
    return std::unexpected(FileDropError::BadHeader);
  const std::uint32_t wide_flag = read_le32(bytes, 16);
  const bool wide = wide_flag == 1;
  if (!wide && !(wide_flag == 0 && narrow == NarrowFileDrop::Accept))
    return std::unexpected(FileDropError::NarrowStrings);
  // An even offset and an even total leave a whole number of two-byte units for the list.
  if (wide && (list_offset % 2 != 0 || bytes.size() % 2 != 0)) return std::unexpected(FileDropError::BadHeader);

  // One unit per character: UTF-16 for wide lists, bytes widened one to one for narrow ones.
  std::u16string units;
  if (wide) {
    units = utf16_units_from_bytes(bytes.subspan(list_offset));
  } else {
    for (std::byte b : bytes.subspan(list_offset)) units.push_back(static_cast<char16_t>(std::to_integer<unsigned>(b)));
  }
  // Both closing NULs must be the very last units, so nothing may follow the list.
  if (units.size() < 2 || units[units.size() - 1] != 0 || units[units.size() - 2] != 0) {
    return std::unexpected(FileDropError::BadTerminator);
  }

  // Every path ends with a NUL unit; the last unit is the list's own terminator.
  std::vector<std::string> paths;
  // The NUL that ends the last path stays in `list`, so the find below always succeeds: `a`, NUL,
  // `b`, NUL gives two paths, and `begin` stops at 4.
  const std::u16string_view list = std::u16string_view(units).substr(0, units.size() - 1);
  std::size_t begin = 0;
  while (begin < list.size()) {
    const std::size_t end = list.find(u'\0', begin);
    const std::u16string_view entry = list.substr(begin, end - begin);
    // Two NULs in a row before the end are refused, not taken as an early end of the list; a list
    // of nothing but its two NULs also ends here.
    if (entry.empty()) return std::unexpected(FileDropError::EmptyEntry);
    std::optional<std::string> path;
    if (!wide) {
      path = narrow_path(entry);
    } else if (auto utf8 = utf16_to_utf8(entry)) {
      path = std::move(*utf8);
    }
    // Still unset when a wide entry holds an unpaired surrogate, which utf16_to_utf8 refuses.
    if (!path) return std::unexpected(FileDropError::InvalidPath);
    // The limit is in bytes of UTF-16, two per unit and without the NUL, for narrow paths as well.
    if (2 * utf16_length(wide, entry, *path) > limits.max_path_bytes)
      return std::unexpected(FileDropError::PathTooLong);
    if (paths.size() >= limits.max_file_paths) return std::unexpected(FileDropError::TooManyPaths);
    paths.push_back(std::move(*path));
    begin = end + 1;
  }
  if (paths.empty()) return std::unexpected(FileDropError::EmptyEntry);
  return paths;
}

std::expected<std::vector<std::byte>, FileDropError> encode_file_drop(std::span<const std::string> paths) {
  std::vector<std::byte> block;
  append_le32(block, DROPFILES_HEADER_BYTES);
  append_le32(block, 0);  // drop point x
  append_le32(block, 0);  // drop point y
  append_le32(block, 0);  // non-client flag
  append_le32(block, 1);  // wide characters
  for (const auto& path : paths) {
    // A NUL inside a path would split it in two for the reader, and an empty path would look like
    // the end of the list.
    if (path.empty() || path.find('\0') != std::string::npos) return std::unexpected(FileDropError::NotEncodable);
    auto units = utf8_to_utf16(path);
    if (!units) return std::unexpected(FileDropError::NotEncodable);
    append_utf16_units(block, *units);
    // The explicit length is needed: built from the literal alone, the view would stop at the NUL
    // and be empty.
    append_utf16_units(block, std::u16string_view(u"\0", 1));
  }
  // Closes the list: a single path of one ASCII letter makes 20 + 2 + 2 + 2 = 26 bytes.
  append_utf16_units(block, std::u16string_view(u"\0", 1));
  return block;
}

}  // namespace rararodar
