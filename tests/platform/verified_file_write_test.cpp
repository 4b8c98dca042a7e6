/*
 * Checks write_macro_file, which creates or replaces a file at an absolute path without passing
 * through links, and file_fingerprint, which tells content and file identity apart. Each test
 * works in its own temporary folder and looks at what is left on disk as well as at the result.
 * Results are mostly compared as text made by describe: "ok", or the number of the MacroFileError
 * value. Among the cases here, 0 stands for an unusable path or parent, 1 for a link, a wrong kind
 * of target or a changed folder, and 5 for the size limit.
 */
#include "platform/verified_file_write.h"

#include "common/file_descriptor.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace rararodar {
namespace {

namespace fs = std::filesystem;

// A view, not a copy: the text has to outlive the span, as string literals do.
std::span<const std::byte> bytes_of(std::string_view text) { return std::as_bytes(std::span(text)); }

// The temporary stream is closed at the end of the statement, so the content is in the file before
// the next step.
void write_text(const fs::path& path, std::string_view text) { std::ofstream(path, std::ios::binary) << text; }

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  // Directory iteration has no specified order; sorting makes the lists comparable.
  std::ranges::sort(names);
  return names;
}

// The number is the enumerator's value, so reordering MacroFileError changes what the tests
// expect.
std::string describe(const std::expected<void, MacroFileError>& result) {
  return result ? "ok" : std::to_string(static_cast<int>(result.error()));
}

TEST(VerifiedFileWrite, ThePathWalkAcceptsOnlyRealFoldersAndRefusesLinksAnywhere) {
  struct Case {
    const char* name;
    // Runs after the empty folder "a" has been made in the test folder, and adds what the case
    // needs.
    std::function<void(const fs::path&)> layout;
    std::string relative;  // appended to the test folder; a leading "!" makes the path exactly the rest
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"new file", [](const fs::path&) {}, "/a/new.txt", "ok"},
      {"over an existing file", [](const fs::path& r) { write_text(r / "a/old.txt", "before"); }, "/a/old.txt", "ok"},
      {"repeated separators", [](const fs::path&) {}, "//a///new.txt", "ok"},
      {"relative path", [](const fs::path&) {}, "!a/new.txt", "0"},
      {"empty path", [](const fs::path&) {}, "!", "0"},
      {"dot dot component", [](const fs::path&) {}, "/a/../a/new.txt", "0"},
      {"dot component", [](const fs::path&) {}, "/a/./new.txt", "0"},
      {"names a folder by its slash", [](const fs::path&) {}, "/a/", "0"},
      {"missing parent", [](const fs::path&) {}, "/missing/new.txt", "0"},
      {"parent is a file", [](const fs::path& r) { write_text(r / "file", "x"); }, "/file/new.txt", "0"},
      {"target is a folder", [](const fs::path& r) { fs::create_directory(r / "a/sub"); }, "/a/sub", "1"},
      {"target is a link",
       [](const fs::path& r) {
         write_text(r / "outside.txt", "keep");
         fs::create_symlink(r / "outside.txt", r / "a/link.txt");
       },
       "/a/link.txt", "1"},
      {"a folder of the chain is a link", [](const fs::path& r) { fs::create_directory_symlink(r / "a", r / "b"); },
       "/b/new.txt", "1"},
      {"a dangling link in the chain", [](const fs::path& r) { fs::create_directory_symlink(r / "none", r / "b"); },
       "/b/new.txt", "1"},
      {"target is a fifo", [](const fs::path& r) { ::mkfifo((r / "a/fifo").c_str(), 0600); }, "/a/fifo", "1"},
  };
  for (const auto& c : cases) {
    // A new folder for each case, so that links and files of one layout cannot affect the next.
    test::TempFolder root("verified-write");
    fs::create_directory(root.path() / "a");
    c.layout(root.path());
    // "!a/new.txt" becomes "a/new.txt" and "!" the empty path. Other entries are joined as plain
    // strings, because the / operator of fs::path would drop the root before a right side that
    // starts with a slash.
    const std::string path = c.relative.starts_with('!') ? c.relative.substr(1) : root.path().string() + c.relative;
    EXPECT_EQ(describe(write_macro_file(path, bytes_of("written"))), c.expected) << c.name;
    if (c.expected == "ok") {
      EXPECT_EQ(test::read_file_text(path), "written") << c.name;
      // Neither the temporary file nor the backup stays behind.
      EXPECT_EQ(names_in(fs::path(path).parent_path()).size(), 1u) << c.name;
    }
  }
}

TEST(VerifiedFileWrite, ALinkLeftInPlaceKeepsWhatItPointsAtUntouched) {
  test::TempFolder root("verified-write");
  write_text(root.path() / "outside.txt", "keep");
  fs::create_symlink(root.path() / "outside.txt", root.path() / "link.txt");
  ASSERT_FALSE(write_macro_file((root.path() / "link.txt").string(), bytes_of("evil")));
  EXPECT_EQ(test::read_file_text(root.path() / "outside.txt"), "keep");
  // Renaming a finished file onto the link would leave outside.txt alone but replace the link
  // itself, so both are checked.
  EXPECT_TRUE(fs::is_symlink(root.path() / "link.txt"));
}

// The folder is swapped for a link between the walk and the write: the file is made in the folder the
// walk held (now under its new name), never through the link, and the re-check reports the change.
TEST(VerifiedFileWrite, AFolderSwappedForALinkAfterTheWalkIsNeverWrittenThrough) {
  test::TempFolder root("verified-write");
  const fs::path folder = root.path() / "docs", elsewhere = root.path() / "elsewhere";
  fs::create_directory(folder);
  fs::create_directory(elsewhere);
  VerifiedWriteHooks hooks;
  // Called once the walk has its hold on the folder and before the file is made, which fixes the
  // timing of the swap without threads.
  hooks.after_folder_walk = [&] {
    fs::rename(folder, root.path() / "docs.moved");
    fs::create_directory_symlink(elsewhere, folder);
  };
  const auto result = write_macro_file((folder / "note.txt").string(), bytes_of("text"), hooks);
  // An error does not mean that nothing was written: here the file exists in the renamed folder,
  // as the last check shows.
  EXPECT_EQ(describe(result), "1");
  EXPECT_TRUE(names_in(elsewhere).empty());
  EXPECT_EQ(test::read_file_text(root.path() / "docs.moved/note.txt"), "text");
}

TEST(VerifiedFileWrite, SizeLimitIsCheckedBeforeAnyFileIsTouched) {
  test::TempFolder root("verified-write");
  // Exactly the limit has to pass; the byte added further down makes the first size that is
  // refused.
  std::vector<std::byte> data(kMacroFileMaxBytes, std::byte{'x'});
  const fs::path target = root.path() / "big.bin";
  ASSERT_EQ(describe(write_macro_file(target.string(), data)), "ok");
  EXPECT_EQ(fs::file_size(target), kMacroFileMaxBytes);
  data.push_back(std::byte{'y'});
  EXPECT_EQ(describe(write_macro_file((root.path() / "bigger.bin").string(), data)), "5");
  // The list holds neither bigger.bin nor a temporary file, so the refusal came before anything
  // was created.
  EXPECT_EQ(names_in(root.path()), std::vector<std::string>{"big.bin"});
  // An existing target over the limit cannot be fingerprinted, so it is not replaced.
  ::truncate(target.c_str(), static_cast<off_t>(kMacroFileMaxBytes + 1));
  // The new content is tiny; it is the size of the old file, one byte over the limit, that leads
  // to the refusal.
  EXPECT_EQ(describe(write_macro_file(target.string(), bytes_of("small"))), "5");
  EXPECT_EQ(fs::file_size(target), kMacroFileMaxBytes + 1);
}

TEST(VerifiedFileWrite, FingerprintsTellContentAndIdentityApart) {
  test::TempFolder root("verified-write");
  write_text(root.path() / "one", "same");
  write_text(root.path() / "two", "same");
  FileDescriptor one(::open((root.path() / "one").c_str(), O_RDONLY)),
      two(::open((root.path() / "two").c_str(), O_RDONLY));
  // Fingerprints are taken from open descriptors, so they describe the opened file even if its
  // name is later given to another.
  const auto a = file_fingerprint(one.get()), b = file_fingerprint(two.get());
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->digest, b->digest);
  EXPECT_EQ(a->size, 4u);
  // Comparing whole fingerprints therefore detects a file swapped for an identical copy, which the
  // digest and size alone would miss.
  EXPECT_NE(*a, *b);  // same bytes, another file
  EXPECT_EQ(a->digest, sha256(std::string_view("same")));
}

}  // namespace
}  // namespace rararodar
