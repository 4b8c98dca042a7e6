#pragma once

// Hands back the resident pages of read-only file mappings when the program goes idle: the code and
// read-only data of the program and its libraries that start-up or a show ran once, and the font files whose
// glyphs are already drawn into the glyph caches. The pages stay in the system's page cache, so what runs or
// reads them again maps them back without going to the disk.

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

// The mappings of `smaps` (the text of /proc/<pid>/smaps) that are private, not writable (readable, or
// readable and executable) and backed by a file, and hold no page of their own: madvise(MADV_DONTNEED) on
// such a mapping loses nothing, since every page it drops reads back from the file as it was.
[[nodiscard]] std::vector<ReadOnlyFileMapping> clean_read_only_file_mappings(std::string_view smaps);

// The text of this process's /proc/self/smaps.
[[nodiscard]] std::expected<std::string, std::error_code> read_own_smaps();

struct ReleasedFilePages {
  std::size_t mappings = 0;
  std::size_t bytes = 0;
  // Mappings the kernel refused to release; they keep their pages.
  std::size_t refused = 0;
};

// Lets go of the resident pages of this process's clean read-only mappings whose path `chosen` accepts.
[[nodiscard]] std::expected<ReleasedFilePages, std::error_code> release_read_only_file_pages(
    const std::function<bool(std::string_view path)>& chosen);

// What the program does when it goes idle: lets go of the pages of every clean read-only mapping of a file
// that is not a device, and hands the heap's free memory back to the system.
[[nodiscard]] std::expected<ReleasedFilePages, std::error_code> release_idle_pages();

// Makes the heap give back what a show builds and a hide frees; called first thing in the resident process,
// before it starts a thread. The allocator would otherwise raise its large-block threshold to the largest block
// freed (tens of MB once a large history is read), so that large blocks stay in the heap once freed, and give
// each thread a heap of its own, whose free top release_idle_pages cannot hand back. Blocks of 128 KB and more
// come from the system instead, a heap's free top goes back once it passes 128 KB, and the threads share two
// heaps.
void keep_heap_returnable();

}  // namespace rararodar
