/*
 * Gives resident memory back to the kernel. The text of /proc/self/smaps is parsed into mappings,
 * those whose pages can be read back from their file are kept, the caller's predicate picks among
 * them, and madvise drops their pages; the next access loads them again. `release_idle_pages` runs
 * this chain and then trims the heap. While parsing, the views in MappingHeader point into the
 * smaps text, which must outlive them; the result holds its own copy of each path.
 */
#include "platform/mapped_file_pages.h"

#include "common/try.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

namespace rararodar {
namespace {

struct MappingHeader {
  std::uintptr_t begin = 0;
  std::uintptr_t end = 0;
  std::string_view perms;
  std::string_view inode;
  std::string_view path;
};

// Cuts the next field off the front of `rest` and leaves the separator there: "  123 kB" gives
// "123" and leaves " kB". Only spaces, or nothing, give an empty field.
std::string_view next_field(std::string_view& rest) {
  const auto start = rest.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    rest = {};
    return {};
  }
  rest.remove_prefix(start);
  const auto end = std::min(rest.find(' '), rest.size());
  const std::string_view field = rest.substr(0, end);
  rest.remove_prefix(end);
  return field;
}

std::optional<std::uintptr_t> parse_hex(std::string_view text) {
  std::uintptr_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
  // The whole text must be hexadecimal: trailing characters, overflow and an empty text are all
  // refused.
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// "begin-end perms offset device inode   path"; the path may hold spaces and runs to the end of the line.
std::optional<MappingHeader> parse_header(std::string_view line) {
  std::string_view rest = line;
  const std::string_view range = next_field(rest);
  const auto dash = range.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto begin = parse_hex(range.substr(0, dash));
  const auto end = parse_hex(range.substr(dash + 1));
  // An empty or reversed range is refused, so `end - begin` is above zero wherever it is later
  // used as a length.
  if (!begin || !end || *end <= *begin) return std::nullopt;
  MappingHeader header{.begin = *begin, .end = *end};
  header.perms = next_field(rest);
  (void)next_field(rest);  // offset
  (void)next_field(rest);  // device
  header.inode = next_field(rest);
  if (header.perms.size() != 4 || header.inode.empty()) return std::nullopt;
  const auto path_start = rest.find_first_not_of(' ');
  header.path = path_start == std::string_view::npos ? std::string_view{} : rest.substr(path_start);
  return header;
}

// "Name:   123 kB" gives 123; nothing for another line.
std::optional<std::size_t> field_kilobytes(std::string_view line, std::string_view name) {
  if (!line.starts_with(name) || line.size() <= name.size() || line[name.size()] != ':') return std::nullopt;
  std::string_view rest = line.substr(name.size() + 1);
  const std::string_view number = next_field(rest);
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  if (error != std::errc{} || end != number.data() + number.size()) return std::nullopt;
  return value;
}

struct MappingUnderRead {
  MappingHeader header;
  std::size_t resident_kb = 0;
  bool holds_own_pages = false;
};

// The mapping must be private and not writable, and backed by a file: an inode of "0" or a name
// such as "[vdso]" rules it out. One with nothing resident has nothing to give back.
bool releasable(const MappingUnderRead& mapping) {
  const MappingHeader& header = mapping.header;
  return (header.perms == "r--p" || header.perms == "r-xp") && header.inode != "0" && header.path.starts_with('/') &&
         !mapping.holds_own_pages && mapping.resident_kb > 0;
}

}  // namespace

std::vector<ReadOnlyFileMapping> clean_read_only_file_mappings(std::string_view smaps) {
  std::vector<ReadOnlyFileMapping> found;
  std::optional<MappingUnderRead> current;
  // A mapping can be judged only after all its field lines, so this runs at the next header and
  // once more after the last line.
  const auto close_current = [&] {
    if (current && releasable(*current)) {
      const MappingHeader& header = current->header;
      found.push_back({header.begin, header.end, std::string(header.path), current->resident_kb * 1024});
    }
    current.reset();
  };
  while (!smaps.empty()) {
    const auto newline = std::min(smaps.find('\n'), smaps.size());
    const std::string_view line = smaps.substr(0, newline);
    smaps.remove_prefix(std::min(newline + 1, smaps.size()));
    if (line.empty()) continue;
    const char first = line.front();
    // Headers start with a lowercase hex digit, while field names start with a capital, so
    // "Anonymous" is not taken for an address.
    if ((first >= '0' && first <= '9') || (first >= 'a' && first <= 'f')) {
      close_current();
      // A header that does not parse leaves `current` empty, and the field lines below it are
      // skipped.
      if (auto header = parse_header(line)) current = MappingUnderRead{.header = *header};
      continue;
    }
    if (!current) continue;
    if (const auto rss = field_kilobytes(line, "Rss")) current->resident_kb = *rss;
    // A page copied on write is the mapping's own, resident or swapped out, and would not read back from the
    // file. A dirty page of the file itself stays in the page cache and is written back from there.
    for (const std::string_view own : {"Anonymous", "Swap"}) {
      // The name must be followed directly by a colon, so "SwapPss:" does not count as "Swap".
      if (const auto kb = field_kilobytes(line, own); kb && *kb > 0) current->holds_own_pages = true;
    }
  }
  close_current();
  return found;
}

std::expected<std::string, std::error_code> read_own_smaps() {
  std::ifstream file("/proc/self/smaps");
  if (!file) return std::unexpected(std::error_code(errno, std::generic_category()));
  std::ostringstream text;
  text << file.rdbuf();
  return std::move(text).str();
}

std::expected<ReleasedFilePages, std::error_code> release_read_only_file_pages(
    const std::function<bool(std::string_view path)>& chosen) {
  const auto smaps = RARARODAR_TRY(read_own_smaps());
  ReleasedFilePages released;
  for (const ReadOnlyFileMapping& mapping : clean_read_only_file_mappings(smaps)) {
    if (!chosen(mapping.path)) continue;
    if (::madvise(reinterpret_cast<void*>(mapping.begin), mapping.end - mapping.begin, MADV_DONTNEED) != 0) {
      // A refusal is counted and the remaining mappings are still tried.
      ++released.refused;
      continue;
    }
    ++released.mappings;
    // This is the resident size smaps gave before the call, not a measurement taken afterwards.
    released.bytes += mapping.resident_bytes;
  }
  return released;
}

std::expected<ReleasedFilePages, std::error_code> release_idle_pages() {
  auto released = release_read_only_file_pages([](std::string_view path) { return !path.starts_with("/dev/"); });
  // The heap is trimmed even when `released` holds an error.
  malloc_trim(0);
  return released;
}

// Makes glibc serve blocks of 128 KiB and more by mmap, so freeing them returns their memory at
// once, and trim the heap's top beyond the same size. Setting these values also stops glibc from
// raising the thresholds by itself. The arena limit keeps free memory from spreading over more
// than two heaps.
void keep_heap_returnable() {
  constexpr int kLargeBlockBytes = 128 * 1024;
  constexpr int kHeaps = 2;
  (void)mallopt(M_MMAP_THRESHOLD, kLargeBlockBytes);
  (void)mallopt(M_TRIM_THRESHOLD, kLargeBlockBytes);
  (void)mallopt(M_ARENA_MAX, kHeaps);
}

}  // namespace rararodar
