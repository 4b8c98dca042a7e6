/*
 * Checks that LocalMacroFileService writes the clipboard image as a PNG into a folder of its own,
 * answers later calls with the same path and removes the folder when it is destroyed. Who can read
 * the image is checked by mode bits and, under root, by opening it from a child process that has
 * switched user. The last test covers plain writes and the error codes they give.
 */
#include "macro/host/macro_file_service.h"

#include "formats/png.h"
#include "platform/sandboxed_process.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <filesystem>

namespace rararodar {
namespace {

namespace fs = std::filesystem;

// Two pixels of four bytes each make one row of 8 bytes, which is the stride passed below. The
// colour bytes all differ, so a swapped channel or pixel would show after the PNG round trip.
Bgra8Image two_pixels() {
  std::vector<std::byte> pixels{std::byte{1}, std::byte{2}, std::byte{3}, std::byte{255},
                                std::byte{4}, std::byte{5}, std::byte{6}, std::byte{255}};
  return *make_bgra8_image(std::move(pixels), 2, 1, 8, std::string(BGRA8_IMAGE_FORMAT), 1024);
}

TEST(MacroFileService, TheImageFileIsPrivateMadeOncePerRunAndGoneWithTheRun) {
  test::TempFolder temporary("image-file");
  // Declared outside the block so that the path is still known once the service, and its folder
  // with it, is gone.
  fs::path file;
  {
    LocalMacroFileService service(temporary.path());
    const auto first = service.clipboard_image_file(two_pixels());
    ASSERT_TRUE(first);
    file = *first;
    EXPECT_EQ(file.filename(), "clipboard.png");
    EXPECT_TRUE(file.parent_path().filename().string().starts_with("rararodar-macro-image-"));
    struct stat folder {};
    // lstat does not follow links, so a link standing in for the folder would not pass with its
    // target's mode.
    ASSERT_EQ(::lstat(file.parent_path().c_str(), &folder), 0);
    // Root's runs are nobody's, whom its group lets through (below).
    EXPECT_EQ(folder.st_mode & 0777, ::geteuid() == 0 ? 0710u : 0700u);
    const std::string bytes = test::read_file_text(file);
    const auto decoded = decode_png_image(std::as_bytes(std::span(bytes)), 1024);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixels(), two_pixels().pixels());
    // A second call answers the same file without writing it again.
    EXPECT_EQ(service.clipboard_image_file(two_pixels()), first);
    fs::remove(file);
    // The remembered path is checked again before it is handed out: a vanished file is an error,
    // neither rewritten nor returned as a dead path.
    EXPECT_EQ(service.clipboard_image_file(two_pixels()), std::unexpected(MacroFileError::Unavailable));
  }
  EXPECT_FALSE(fs::exists(file.parent_path()));
  EXPECT_TRUE(fs::is_empty(temporary.path()));
}

// Whether `uid`/`gid` (no other groups) can open the file to read: "read", or the system's reason it cannot.
std::string read_as(uid_t uid, gid_t gid, const fs::path& file) {
  int channel[2];
  if (::pipe(channel) != 0) return "no pipe";
  // The switch of user cannot be undone once root is given up, so it happens in a child that exits
  // right after.
  const pid_t child = ::fork();
  if (child == 0) {
    // Only async-signal-safe calls: the errno of the refusal, or 0 once read.
    int answer = 0;
    // The order is forced: groups and gid have to change while the process is still root, because
    // after setresuid it may no longer do so.
    if (::setgroups(0, nullptr) != 0 || ::setresgid(gid, gid, gid) != 0 || ::setresuid(uid, uid, uid) != 0) {
      // Kept apart from any errno, so a failed switch is not mistaken for the file refusing
      // access.
      answer = -1;
    } else if (const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC); fd < 0) {
      answer = errno;
    } else {
      ::close(fd);
    }
    (void)!::write(channel[1], &answer, sizeof answer);
    ::_exit(0);
  }
  ::close(channel[1]);
  int answer = -2;
  // The parent has closed its own write end, so a child that dies early gives end of file here and
  // not an endless wait.
  const bool told = ::read(channel[0], &answer, sizeof answer) == sizeof answer;
  ::close(channel[0]);
  ::waitpid(child, nullptr, 0);
  if (!told || answer < 0) return "no answer as that user";
  return answer == 0 ? "read" : std::strerror(answer);
}

// Root's advanced runs are started as nobody: the image file handed to them is nobody's to read, and no other
// account's (the folder lets only nobody's group through, the file is nobody's alone).
TEST(MacroFileService, RootsImageFileIsReadableByTheRunsUserAlone) {
  if (::geteuid() != 0) GTEST_SKIP() << "a run is started as another user only by root";
  test::TempFolder temporary("image-file-root");
  ::chmod(temporary.path().c_str(), 01777);  // as /tmp
  LocalMacroFileService service(temporary.path());
  const auto file = service.clipboard_image_file(two_pixels());
  ASSERT_TRUE(file);
  const SandboxRunUser user = sandbox_run_user();
  struct stat folder {}, image {};
  ASSERT_EQ(::lstat(fs::path(*file).parent_path().c_str(), &folder), 0);
  ASSERT_EQ(::lstat(file->c_str(), &image), 0);
  EXPECT_EQ(folder.st_uid, 0u) << "the folder stays root's, so its name cannot be taken over";
  EXPECT_EQ(folder.st_gid, user.gid);
  EXPECT_EQ(folder.st_mode & 0777, 0710u);
  EXPECT_EQ(image.st_uid, user.uid);
  EXPECT_EQ(image.st_mode & 0777, 0600u);
  // Mode 0710 lets the group pass through the folder to a known name without listing it; the file
  // then opens for its owner.
  EXPECT_EQ(read_as(user.uid, user.gid, *file), "read");
  // Stopped at the folder already, which gives others no right at all.
  EXPECT_EQ(read_as(12345, 12345, *file), std::strerror(EACCES)) << "another account";
  // The group gets this account through the folder, so here it is the file's 0600 that refuses.
  EXPECT_EQ(read_as(12345, user.gid, *file), std::strerror(EACCES)) << "another account of the run's group";
}

TEST(MacroFileService, WritesPassTheirCodesThrough) {
  test::TempFolder folder("file-service");
  LocalMacroFileService service(folder.path());
  const std::string text = "hello";
  EXPECT_TRUE(service.write_macro_file((folder.path() / "out.txt").string(), std::as_bytes(std::span(text))));
  EXPECT_EQ(test::read_file_text(folder.path() / "out.txt"), "hello");
  // A relative path is rejected as a request, before it could depend on the working directory.
  EXPECT_EQ(service.write_macro_file("out.txt", std::as_bytes(std::span(text))), std::unexpected(MacroFileError::RequestInvalid));
  // An absolute path passes that check, but a folder cannot be replaced by a file, hence the other
  // code.
  EXPECT_EQ(service.write_macro_file(folder.path().string(), std::as_bytes(std::span(text))),
            std::unexpected(MacroFileError::Unavailable));
}

}  // namespace
}  // namespace rararodar
