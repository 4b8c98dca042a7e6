/*
 * Runs the atomic writer, its link check and the bounded reader against real files in a temporary
 * folder. The tests mostly pass that folder as the trusted root, the point above which links are
 * not examined. Results are judged by what is on disk afterwards: content, mode bits, link status
 * and the number of entries. The last test forks a writing process and kills it to see what the
 * target holds.
 */
#include "common/atomic_file.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <optional>

namespace rararodar {
namespace {
namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so no test sees another's files. The
// optional lets the folder be made in SetUp and given up in TearDown instead of with the object.
class AtomicFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.emplace("atomic");
    root_ = folder_->path();
  }
  void TearDown() override { folder_.reset(); }

  // Reads to the end of the stream without asking for a size, so it also works on /proc files. A
  // file that cannot be opened gives an empty string, not an error.
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Counts direct entries of any kind, hidden ones included, but does not descend into subfolders.
  size_t entries_in(const fs::path& folder) {
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  }

  std::optional<test::TempFolder> folder_;
  fs::path root_;
};

TEST_F(AtomicFileTest, CreatesFolderChainAndReplacesWithPrivateFile) {
  // Neither "a" nor "b" exists yet, so the first write has to create both; the second then meets
  // an existing file.
  fs::path target = root_ / "a" / "b" / "settings.json";
  ASSERT_TRUE(write_file_atomically(target, "old", root_).has_value());
  ASSERT_TRUE(write_file_atomically(target, "new", root_).has_value());
  EXPECT_EQ(read(target), "new");
  struct stat st {};
  ASSERT_EQ(stat(target.c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also carries. What remains must be read and
  // write for the owner alone; the created folder below also needs the owner's search bit, hence
  // 0700.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  ASSERT_EQ(stat((root_ / "a").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(entries_in(target.parent_path()), 1u);  // no temporary left behind

  // Empty content is a valid write and must replace "new" with a file of zero length.
  ASSERT_TRUE(write_file_atomically(target, "", root_).has_value());
  EXPECT_EQ(fs::file_size(target), 0u);
}

TEST_F(AtomicFileTest, RefusesLinksInTargetAndAncestorsButNotAboveTheTrustedRoot) {
  fs::create_directories(root_ / "real");
  std::ofstream(root_ / "real" / "file.json") << "keep";
  fs::create_symlink(root_ / "real" / "file.json", root_ / "link.json");
  fs::create_directory_symlink(root_ / "real", root_ / "linked-folder");

  // The three targets are a link itself, an existing file behind a linked folder, and a file that
  // does not exist yet behind that folder. For the last one the refusal can come only from
  // checking the ancestors.
  for (const fs::path& target : {root_ / "link.json", root_ / "linked-folder" / "file.json",
                                 root_ / "linked-folder" / "new.json"}) {
    auto result = write_file_atomically(target, "changed", root_);
    ASSERT_FALSE(result.has_value()) << target;
    EXPECT_EQ(result.error().message, "reparse points are not writable storage");
  }
  EXPECT_EQ(read(root_ / "real" / "file.json"), "keep");
  // A rename onto the link would leave "keep" untouched yet replace the link with a plain file, so
  // the link is checked as well as the content.
  EXPECT_TRUE(fs::is_symlink(root_ / "link.json"));

  // A linked home folder above the store's own folder keeps working.
  fs::path store = root_ / "linked-folder" / "store";
  // The same linked folder is accepted here because the trusted root is now store, which lies
  // below the link.
  EXPECT_TRUE(write_file_atomically(store / "x.json", "ok", store).has_value());
  EXPECT_EQ(read(root_ / "real" / "store" / "x.json"), "ok");

  // A dangling link as target is skipped by the check, as its destination does not exist.
  fs::create_symlink(root_ / "nowhere", root_ / "dangling.json");
  EXPECT_TRUE(ensure_no_links(root_ / "dangling.json", root_).has_value());
}

TEST_F(AtomicFileTest, RefusesPathsWithoutParentOrFileName) {
  // std::filesystem gives "/" as the parent of "/", not an empty path, so this case differs from
  // the empty target on the next line even though the message is the same.
  EXPECT_EQ(write_file_atomically("/", "x").error().message, "target path has no parent");
  EXPECT_EQ(write_file_atomically("", "x").error().message, "target path has no parent");
  // The last component here is "..", which is not empty but names no file. The byte FF in the next
  // case can occur nowhere in valid UTF-8.
  EXPECT_EQ(write_file_atomically(root_ / "a" / "..", "x").error().message, "target filename is invalid");
  EXPECT_EQ(write_file_atomically(root_ / "bad\xFF.json", "x").error().message, "target filename is invalid");
}

TEST_F(AtomicFileTest, FailedRenameRemovesTheTemporaryAndKeepsTheTarget) {
  fs::path target = root_ / "folder-in-the-way";
  // A regular file cannot be renamed over a directory, so the write gets as far as its last step
  // and fails there.
  fs::create_directories(target / "child");
  auto result = write_file_atomically(target, "x", root_);
  ASSERT_FALSE(result.has_value());
  EXPECT_TRUE(fs::is_directory(target / "child"));
  // The folder in the way is the one entry expected; a second one would be the abandoned
  // temporary.
  EXPECT_EQ(entries_in(root_), 1u);
}

// A writer killed at any point leaves the old or the new bytes, never a mixture or a truncated file.
TEST_F(AtomicFileTest, BoundedReadGivesTheWholeFileUpToItsLimitAndNamesEachRefusal) {
  // Over 64 KiB, with no byte left zero, so a gap or a cut in the read shows.
  std::string large(200'003, 'x');
  // The pattern repeats every 23 letters, which does not divide a power of two. Losing one block
  // of 65536 bytes would shift the rest by 9 letters, so the comparison would fail even if the
  // length were right.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>('a' + i % 23);
  std::ofstream(root_ / "large.json", std::ios::binary) << large;
  std::ofstream(root_ / "empty.json", std::ios::binary);
  fs::create_symlink(root_ / "large.json", root_ / "link.json");
  fs::create_directories(root_ / "folder");

  // The limit is inclusive: a file of exactly that many bytes is read, and a limit one lower
  // refuses it. An empty file therefore passes with limit 0.
  EXPECT_EQ(read_file_bounded(root_ / "large.json", large.size()), large);
  EXPECT_EQ(read_file_bounded(root_ / "large.json", large.size() - 1), std::unexpected(ReadFileError::TooLarge));
  EXPECT_EQ(read_file_bounded(root_ / "empty.json", 0), std::string());
  EXPECT_EQ(read_file_bounded(root_ / "missing.json", 10), std::unexpected(ReadFileError::NotFound));
  EXPECT_EQ(read_file_bounded(root_ / "link.json", large.size()), std::unexpected(ReadFileError::IsLink));
  EXPECT_EQ(read_file_bounded(root_ / "folder", 10), std::unexpected(ReadFileError::NotRegular));

  // A file that tells its size as 0 (as /proc files do) is read on past it, within the limit.
  const std::string command_line = read("/proc/self/cmdline");
  // The limit of 3 used below refuses something only if the content is longer than that.
  ASSERT_GT(command_line.size(), 3u);
  EXPECT_EQ(read_file_bounded("/proc/self/cmdline", command_line.size()), command_line);
  // With a stated size of 0, this refusal has to come from counting the bytes actually read.
  EXPECT_EQ(read_file_bounded("/proc/self/cmdline", 3), std::unexpected(ReadFileError::TooLarge));
}

// Each of 25 rounds lets a child rewrite the target in a loop, kills it after a random delay and
// then reads the target.
TEST_F(AtomicFileTest, KilledWriterNeverLeavesAHalfWrittenTarget) {
  fs::path target = root_ / "data.json";
  // Each content is 1 MiB of a single letter, so a mixture or a cut equals neither string.
  const std::string a(1 << 20, 'a'), b(1 << 20, 'b');
  // The target must exist before the first fork, as a child may be killed before it completes any
  // write.
  ASSERT_TRUE(write_file_atomically(target, a, root_).has_value());
  std::mt19937 rng(42);
  for (int round = 0; round < 25; ++round) {
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int i = 0;; ++i) {
        // _exit ends the child without running the parent's exit handlers or the fixture's
        // teardown, which would act on the shared folder. Status 3 is a normal exit, so the
        // parent's WIFSIGNALED check reports it as a failed write.
        if (!write_file_atomically(target, i % 2 ? a : b, root_)) _exit(3);
      }
    }
    usleep(std::uniform_int_distribution<useconds_t>(500, 20000)(rng));
    kill(child, SIGKILL);
    int status = 0;
    // Waiting makes sure the child is gone, so nothing can change the target during the read.
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer failed instead of being killed";
    std::string content = read(target);
    ASSERT_TRUE(content == a || content == b) << "round " << round << ": " << content.size() << " bytes";
  }
}

}  // namespace
}  // namespace rararodar
