/*
 * Checks how read-only file mappings are picked out of smaps text and how their resident pages are
 * given back to the kernel. The first test parses a fixed text; the others map real temporary
 * files, fill their pages, release, and then look at the resident size or the content. Reading the
 * data again after a release brings the pages back from the file, which gives the same bytes only
 * for a mapping without changes of its own.
 */
#include "platform/mapped_file_pages.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace rararodar {
namespace {

// Nine mappings, each a case of its own. Noto Sans, libcode and DejaVu qualify. Of the rest,
// librelocated has 88 kB of anonymous pages, /tmp/written is writable, the next has no file,
// unread.ttf has nothing resident, the memfd mapping is shared, and swapped.ttf has 8 kB in swap.
constexpr char kSmaps[] =
    "7f175c800000-7f175db20000 r--p 00000000 fe:00 1058164                    /usr/share/fonts/Noto Sans.ttc\n"
    "Size:              19584 kB\n"
    "Rss:                3800 kB\n"
    "Private_Clean:      3800 kB\n"
    "Private_Dirty:         0 kB\n"
    "Anonymous:             0 kB\n"
    "Swap:                  0 kB\n"
    "VmFlags: rd mr mw me sd\n"
    "7f1774186000-7f1774234000 r-xp 00001000 fe:00 349023                     /usr/lib/libcode.so\n"
    "Rss:                 600 kB\n"
    "Anonymous:             0 kB\n"
    "7f1774234000-7f17742ee000 r--p 00000000 fe:00 349027                     /usr/lib/librelocated.so\n"
    "Rss:                  88 kB\n"
    "Private_Dirty:        88 kB\n"
    "Anonymous:            88 kB\n"
    "7f1774300000-7f1774400000 rw-p 00000000 fe:00 349028                     /tmp/written\n"
    "Rss:                  40 kB\n"
    "Anonymous:             0 kB\n"
    "7f1774400000-7f1774500000 r--p 00000000 00:00 0 \n"
    "Rss:                  12 kB\n"
    "Anonymous:            12 kB\n"
    "7f1774500000-7f1774600000 r--p 00000000 fe:00 349029                     /usr/share/fonts/unread.ttf\n"
    "Rss:                   0 kB\n"
    "Anonymous:             0 kB\n"
    "7f1774600000-7f1774700000 r--s 00000000 00:01 12                         /memfd:xorg (deleted)\n"
    "Rss:                  20 kB\n"
    "Shared_Dirty:         20 kB\n"
    "7f1774700000-7f1774800000 r--p 00000000 fe:00 349030                     /usr/share/fonts/DejaVu.ttf\n"
    "Rss:                 200 kB\n"
    "Private_Dirty:        20 kB\n"
    "Anonymous:             0 kB\n"
    "7f1774800000-7f1774900000 r--p 00000000 fe:00 349031                     /usr/share/fonts/swapped.ttf\n"
    "Rss:                 100 kB\n"
    "Anonymous:             0 kB\n"
    "Swap:                  8 kB\n";

TEST(MappedFilePages, OnlyCleanPrivateReadOnlyFileMappingsWithResidentPagesAreOffered) {
  const auto mappings = clean_read_only_file_mappings(kSmaps);
  // The last field is the resident size in bytes, so an Rss of 3800 kB becomes 3800 * 1024. DejaVu
  // shows that 20 kB of Private_Dirty does not rule a mapping out as long as Anonymous is 0.
  EXPECT_EQ(mappings, (std::vector<ReadOnlyFileMapping>{
                          {0x7f175c800000, 0x7f175db20000, "/usr/share/fonts/Noto Sans.ttc", 3800 * 1024},
                          {0x7f1774186000, 0x7f1774234000, "/usr/lib/libcode.so", 600 * 1024},
                          {0x7f1774700000, 0x7f1774800000, "/usr/share/fonts/DejaVu.ttf", 200 * 1024},
                      }));
  EXPECT_TRUE(clean_read_only_file_mappings("").empty());
  // An Rss line without a valid mapping header before it belongs to no mapping and is ignored.
  EXPECT_TRUE(clean_read_only_file_mappings("not a mapping\nRss: 4 kB\n").empty());
}

// The resident size of this process's mapping that starts at `begin`, in kB.
std::optional<std::size_t> resident_kb_at(const void* begin) {
  std::ifstream file("/proc/self/smaps");
  std::ostringstream prefix;
  // A mapping's header line in smaps starts with its range as begin-end in hex without 0x, so the
  // address and the dash together match the start address and not the end.
  prefix << std::hex << reinterpret_cast<std::uintptr_t>(begin) << '-';
  std::string line;
  bool inside = false;
  while (std::getline(file, line)) {
    if (line.starts_with(prefix.str())) {
      inside = true;
    } else if (inside && line.starts_with("Rss:")) {
      // The first Rss line after the matching header belongs to that mapping. The number is padded
      // with spaces, which std::stoul skips, and it stops before the unit.
      return std::stoul(line.substr(4));
    }
  }
  // No mapping starts at this address. An empty result differs from 0, so a test that expects 0
  // also proves that the mapping still exists.
  return std::nullopt;
}

// A temporary file filled with one repeated byte, together with one private mapping of it. The
// object owns both: the destructor unmaps the memory and then removes the file. Call map() before
// touch_every_page(), and once per object, since data_ holds a single mapping.
class MappedFile {
 public:
  MappedFile(const std::filesystem::path& path, std::size_t size, char fill) : path_(path), size_(size) {
    // The stream is a temporary, so the file is written out and closed at the end of this
    // statement, before anything maps it.
    std::ofstream(path, std::ios::binary) << std::string(size, fill);
  }
  ~MappedFile() {
    if (data_ != nullptr) ::munmap(data_, size_);
    std::filesystem::remove(path_);
  }
  char* map(int protection) {
    const int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    // With MAP_PRIVATE, writes go to copies in memory and not to the file, so a read-only
    // descriptor is enough even for PROT_WRITE. The mapping stays valid after the descriptor is
    // closed.
    data_ = static_cast<char*>(::mmap(nullptr, size_, protection, MAP_PRIVATE, fd, 0));
    ::close(fd);
    // MAP_FAILED is not a null pointer; turning it into one lets the tests and the destructor
    // check for nullptr alone.
    return data_ == MAP_FAILED ? (data_ = nullptr) : data_;
  }
  std::size_t touch_every_page() const {
    // Volatile, so that a read whose sum is dropped still maps its page.
    const volatile char* pages = data_;
    std::size_t sum = 0;
    // One read in every 4096 bytes is enough to bring each page in; for kFileSize that makes 256
    // reads.
    for (std::size_t at = 0; at < size_; at += 4096) sum += static_cast<unsigned char>(pages[at]);
    return sum;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
  std::size_t size_;
  char* data_ = nullptr;
};

// 1 MiB, which the tests compare with smaps as kFileSize / 1024 = 1024 kB.
constexpr std::size_t kFileSize = 1 << 20;

TEST(MappedFilePages, ChosenMappingsGiveBackTheirPagesAndReadTheSameAfterwards) {
  const auto folder = std::filesystem::temp_directory_path();
  // The process id in the name keeps test processes that run at the same time from sharing a file.
  MappedFile chosen(folder / ("released-" + std::to_string(::getpid()) + ".ttf"), kFileSize, 'a');
  MappedFile kept(folder / ("kept-" + std::to_string(::getpid()) + ".ttf"), kFileSize, 'b');
  const char* chosen_data = chosen.map(PROT_READ);
  const char* kept_data = kept.map(PROT_READ);
  ASSERT_NE(chosen_data, nullptr);
  ASSERT_NE(kept_data, nullptr);
  // The sum of 256 bytes of 'a', 256 * 97 = 24832, is kept for comparison after the release.
  const std::size_t chosen_sum = chosen.touch_every_page();
  (void)kept.touch_every_page();
  // The pages must be resident first, or the 0 expected after the release would prove nothing.
  ASSERT_GE(resident_kb_at(chosen_data).value_or(0), kFileSize / 1024);

  const auto released =
      release_read_only_file_pages([&](std::string_view path) { return path == chosen.path().string(); });
  ASSERT_TRUE(released) << released.error().message();
  EXPECT_EQ(released->mappings, 1u);
  EXPECT_GE(released->bytes, kFileSize);
  // This has to come before the next touch_every_page(), which reads the pages back in and makes
  // them resident again.
  EXPECT_EQ(resident_kb_at(chosen_data), 0u);
  EXPECT_GE(resident_kb_at(kept_data).value_or(0), kFileSize / 1024) << "a mapping nobody chose lost its pages";
  EXPECT_EQ(chosen.touch_every_page(), chosen_sum);
  EXPECT_EQ(std::string(chosen_data, kFileSize), std::string(kFileSize, 'a'));
}

// Going idle drops the pages of the running program's own code and libraries too; the test goes on running
// from the pages read back.
TEST(MappedFilePages, GoingIdleLetsGoOfEveryCleanFileMappingAndTheProgramRunsOn) {
  MappedFile file(std::filesystem::temp_directory_path() / ("idle-" + std::to_string(::getpid()) + ".bin"), kFileSize,
                  'c');
  const char* data = file.map(PROT_READ);
  ASSERT_NE(data, nullptr);
  (void)file.touch_every_page();
  // Taken before the release: a mapping without resident pages is not offered, so afterwards the
  // library code could be absent from the list.
  const auto offered = clean_read_only_file_mappings(read_own_smaps().value());
  const bool code_offered = std::ranges::any_of(offered, [](const ReadOnlyFileMapping& mapping) {
    return mapping.path.find("libc.so") != std::string::npos || mapping.path.find("libstdc++") != std::string::npos;
  });
  EXPECT_TRUE(code_offered) << "no code mapping of the C or C++ library was offered";

  const auto released = release_idle_pages();
  ASSERT_TRUE(released) << released.error().message();
  // At least the test's own file and one more mapping, such as the library code found above.
  EXPECT_GE(released->mappings, 2u);
  EXPECT_EQ(released->refused, 0u);
  EXPECT_EQ(resident_kb_at(data), 0u);
  EXPECT_EQ(std::string(data, kFileSize), std::string(kFileSize, 'c'));
}

// A private mapping written once and made read-only again holds copies the file does not have.
TEST(MappedFilePages, AMappingWithPagesOfItsOwnKeepsThem) {
  MappedFile file(std::filesystem::temp_directory_path() / ("written-" + std::to_string(::getpid()) + ".ttf"),
                  kFileSize, 'a');
  // PROT_WRITE is needed for the memset below, which gives every page a private copy. From then on
  // 'z' exists only in memory, while the file still holds 'a'.
  char* data = file.map(PROT_READ | PROT_WRITE);
  ASSERT_NE(data, nullptr);
  std::memset(data, 'z', kFileSize);
  // The mapping now has the permissions of an ordinary read-only one, so only its anonymous pages
  // tell it apart.
  ASSERT_EQ(::mprotect(data, kFileSize, PROT_READ), 0);

  const auto released =
      release_read_only_file_pages([&](std::string_view path) { return path == file.path().string(); });
  ASSERT_TRUE(released) << released.error().message();
  EXPECT_EQ(released->mappings, 0u);
  // Had the pages been dropped, this read would bring the file's 'a' back and the written data
  // would be lost.
  EXPECT_EQ(std::string(data, kFileSize), std::string(kFileSize, 'z'));
}

}  // namespace
}  // namespace rararodar
