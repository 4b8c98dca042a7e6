// The update-artifact marker: its text, and that the built executable carries it where a search finds it.
#include <gtest/gtest.h>

#include <elf.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/process/update_artifact_marker.h"

namespace rararodar {
namespace {

std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  for (size_t start = 0;;) {
    const size_t dot = text.find('.', start);
    words.push_back(text.substr(start, dot - start));
    if (dot == std::string_view::npos) return words;
    start = dot + 1;
  }
}

TEST(UpdateArtifactMarker, IsThirtyEightAsciiCharactersOfFourWordsAndAZeroByte) {
  const std::string_view marker(kUpdateArtifactMarker, kUpdateArtifactMarkerSize);
  EXPECT_EQ(marker.back(), '\0');
  const std::string_view text = marker.substr(0, 38);
  EXPECT_TRUE(std::ranges::all_of(text, [](char c) { return c > 0x20 && c < 0x7F; })) << text;
  const auto words = words_of(text);
  ASSERT_EQ(words.size(), 4u) << text;
  EXPECT_EQ(words[0], "Rararodar");
  EXPECT_FALSE(words[1].empty());
  EXPECT_EQ(words[2], "UpdateArtifact");
  EXPECT_EQ(words[3], "v1");
}

std::string file_bytes(const char* path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

template <typename T>
std::optional<T> read_at(const std::string& file, uint64_t offset) {
  if (offset > file.size() || file.size() - offset < sizeof(T)) return std::nullopt;
  T value;
  std::memcpy(&value, file.data() + offset, sizeof(T));
  return value;
}

// The bytes of the named section of a 64-bit ELF file, or nothing when it has none.
std::optional<std::string> elf_section(const std::string& file, std::string_view name, Elf64_Shdr& header) {
  const auto elf = read_at<Elf64_Ehdr>(file, 0);
  if (!elf || std::memcmp(elf->e_ident, ELFMAG, SELFMAG) != 0 || elf->e_ident[EI_CLASS] != ELFCLASS64) return {};
  const auto names = read_at<Elf64_Shdr>(file, elf->e_shoff + uint64_t{elf->e_shstrndx} * elf->e_shentsize);
  if (!names) return {};
  for (uint16_t i = 0; i < elf->e_shnum; ++i) {
    const auto section = read_at<Elf64_Shdr>(file, elf->e_shoff + uint64_t{i} * elf->e_shentsize);
    if (!section) return {};
    const uint64_t at = names->sh_offset + section->sh_name;
    if (at >= file.size() || std::string_view(file.c_str() + at) != name) continue;
    if (section->sh_offset > file.size() || file.size() - section->sh_offset < section->sh_size) return {};
    header = *section;
    return file.substr(section->sh_offset, section->sh_size);
  }
  return {};
}

TEST(UpdateArtifactMarker, TheExecutableCarriesItOnceInItsOwnLoadedSection) {
  const std::string executable = file_bytes(RARARODAR_EXECUTABLE);
  ASSERT_FALSE(executable.empty());
  const std::string_view marker(kUpdateArtifactMarker, kUpdateArtifactMarkerSize);

  Elf64_Shdr header{};
  const auto section = elf_section(executable, kUpdateArtifactMarkerSection, header);
  ASSERT_TRUE(section) << "no " << kUpdateArtifactMarkerSection << " section";
  EXPECT_EQ(*section, marker);
  EXPECT_EQ(header.sh_type, static_cast<Elf64_Word>(SHT_PROGBITS));
  EXPECT_TRUE(header.sh_flags & SHF_ALLOC);
  EXPECT_FALSE(header.sh_flags & SHF_WRITE);

  // A search of the file for the text finds it, and only there.
  const std::string_view text = marker.substr(0, 38);
  const size_t found = executable.find(text);
  ASSERT_NE(found, std::string::npos);
  EXPECT_EQ(found, header.sh_offset);
  EXPECT_EQ(executable.find(text, found + 1), std::string::npos);
}

}  // namespace
}  // namespace rararodar
