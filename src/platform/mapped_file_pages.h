#pragma once

// Hands back the resident pages of read-only file mappings that the process read once and no longer needs
// in memory, such as the font files whose glyphs are already drawn into the glyph caches. The pages stay in
// the system's page cache, so a later read maps them again without going to the disk.

#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace rararodar {

struct ReadOnlyFileMapping {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  std::string path;
  std::size_t resident_bytes = 0;
  bool operator==(const ReadOnlyFileMapping&) const = default;
};

// The mappings of `smaps` (the text of /proc/<pid>/smaps) that are private, readable only and backed by a
// file, and hold no page of their own: madvise(MADV_DONTNEED) on such a mapping loses nothing, since every
// page it drops reads back from the file as it was.
[[nodiscard]] std::vector<ReadOnlyFileMapping> clean_read_only_file_mappings(std::string_view smaps);

// The text of this process's /proc/self/smaps.
[[nodiscard]] std::expected<std::string, std::error_code> read_own_smaps();

struct ReleasedFilePages {
  std::size_t mappings = 0;
  std::size_t bytes = 0;
};

// Lets go of the resident pages of this process's clean read-only mappings whose path `chosen` accepts.
[[nodiscard]] std::expected<ReleasedFilePages, std::error_code> release_read_only_file_pages(
    const std::function<bool(std::string_view path)>& chosen);

// Font files as the font machinery maps them: TrueType and OpenType fonts and their collections.
[[nodiscard]] bool is_font_file_path(std::string_view path);

}  // namespace rararodar
