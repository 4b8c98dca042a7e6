/*
 * Checks the actions that start something on the desktop: opening a URL, opening a file, and
 * starting a screen capture. Fakes stand in for the opener and the capture launcher, so nothing is
 * launched and the tests can see what would have been. A capture leaves a pending wait with a
 * deadline and a generation number; a later timeout step carries the generation it was made for
 * and may close only that wait. Times are passed in as plain milliseconds, so no test sleeps.
 */
#include "transform/shell_launches.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/clock.h"
#include "transform/fake_desktop.h"
#include "transform/screen_capture_start.h"
#include "transform/test_images.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;
using test::CountingScreenClipLauncher;
using test::RecordingOpener;

TEST(OpenUrlChecked, OpensOnlyCheckedUrlsUnlessCancelled) {
  RecordingOpener opener;
  std::atomic<uint8_t> cancel{0};
  EXPECT_EQ(open_url_checked("https://example.com/a b", cancel, opener), ShellLaunchResult::Opened);
  // User information before the host is refused, as are other schemes and text that looks like a
  // command option.
  EXPECT_EQ(open_url_checked("https://user@example.com/", cancel, opener), ShellLaunchResult::Invalid);
  EXPECT_EQ(open_url_checked("file:///etc/passwd", cancel, opener), ShellLaunchResult::Invalid);
  EXPECT_EQ(open_url_checked("--help", cancel, opener), ShellLaunchResult::Invalid);
  // A set flag stops even a valid URL before it reaches the opener.
  cancel = 1;
  EXPECT_EQ(open_url_checked("https://example.com/", cancel, opener), ShellLaunchResult::Cancelled);
  // Only the first call got through, with its space unchanged. This is checked before the failing
  // call below, so it does not matter whether the fake records failures.
  EXPECT_EQ(opener.opened, std::vector<std::string>{"https://example.com/a b"});
  cancel = 0;
  opener.fails = true;
  EXPECT_EQ(open_url_checked("https://example.com/", cancel, opener), ShellLaunchResult::LaunchFailed);
}

TEST(ShellOpen, OpensOnlyExistingFilesByAbsolutePath) {
  const test::TempFolder scratch("shell-open");
  const fs::path& folder = scratch.path();
  const fs::path file = folder / "page.html";
  std::ofstream(file) << "x";
  fs::create_symlink(file, folder / "link.html");
  RecordingOpener opener;
  EXPECT_EQ(shell_open(file.string(), opener), ShellLaunchResult::Opened);
  // A link to a regular file is accepted like the file itself, while a folder is refused although
  // it exists.
  EXPECT_EQ(shell_open((folder / "link.html").string(), opener), ShellLaunchResult::Opened);
  EXPECT_EQ(shell_open("page.html", opener), ShellLaunchResult::Invalid);
  EXPECT_EQ(shell_open(folder.string(), opener), ShellLaunchResult::Invalid);
  EXPECT_EQ(shell_open((folder / "missing.html").string(), opener), ShellLaunchResult::Invalid);
  EXPECT_EQ(shell_open("", opener), ShellLaunchResult::Invalid);
  EXPECT_EQ(opener.opened.size(), 2u);
  fs::remove_all(folder);
}

TEST(BeginScreenCapture, SetsADeadlineAndANewGeneration) {
  PendingScreenCapture pending;
  CountingScreenClipLauncher launcher;
  EXPECT_EQ(begin_screen_capture(pending, 41, launcher, 1000), 1u);
  // The wait lasts 30,000 ms from the given time: 1000 + 30000.
  EXPECT_EQ(pending.deadline_ms, 31000u);
  EXPECT_EQ(pending.clipboard_sequence, 41u);
  EXPECT_EQ(launcher.launches, 1);
}

TEST(BeginScreenCapture, FailedLaunchLeavesNothingPendingButAdvancesTheGeneration) {
  PendingScreenCapture pending;
  pending.generation = 7;
  pending.deadline_ms = 5;
  CountingScreenClipLauncher launcher;
  launcher.fails = true;
  EXPECT_EQ(begin_screen_capture(pending, 3, launcher, 1000),
            std::unexpected(std::string("screen_capture_launch_failed")));
  // The old deadline of 5 is dropped as well, so a failed start cannot leave an earlier wait open.
  EXPECT_EQ(pending.deadline_ms, std::nullopt);
  // The generation moves from 7 to 8 even so, and a step made for 7 no longer matches.
  EXPECT_EQ(pending.generation, 8u);
}

TEST(BeginScreenCapture, ASecondStartReplacesTheFirstWait) {
  PendingScreenCapture pending;
  CountingScreenClipLauncher launcher;
  const auto first = begin_screen_capture(pending, 1, launcher, 1000);
  const auto second = begin_screen_capture(pending, 2, launcher, 5000);
  ASSERT_TRUE(first && second);
  EXPECT_NE(*first, *second);
  // Counted from the second start at 5000; the rest of the first wait is not added.
  EXPECT_EQ(pending.deadline_ms, 35000u);
  EXPECT_EQ(pending.clipboard_sequence, 2u);
  EXPECT_EQ(launcher.launches, 2);
}

TEST(BeginScreenCapture, GenerationSkipsZeroWhenItWraps) {
  PendingScreenCapture pending;
  pending.generation = UINT64_MAX;
  CountingScreenClipLauncher launcher;
  // Adding one to the largest value gives 0, which is skipped, so the result is 1.
  EXPECT_EQ(begin_screen_capture(pending, 0, launcher, 0), 1u);
}

// Each case sets generation 2 and varies one thing: the deadline, the step's generation or the
// time. The deadline itself already counts as reached, so 31000 times out and 30999 does not.
TEST(ScreenCaptureWait, OnlyTheOpenWaitOfItsOwnGenerationTimesOut) {
  struct Case {
    const char* name;
    std::optional<uint64_t> deadline;
    uint64_t step_generation;
    uint64_t now;
    bool timed_out;
  };
  const Case cases[] = {
      {"deadline reached", 31000, 2, 31000, true},
      {"deadline passed", 31000, 2, 40000, true},
      {"image arrived first", std::nullopt, 2, 31000, false},
      {"step of an older wait", 31000, 1, 31000, false},
      {"before the deadline", 31000, 2, 30999, false},
  };
  for (const auto& c : cases) {
    NamedMutex<PendingScreenCapture> pending("pending screen capture");
    // The result of lock() is used within one statement and not kept, so the mutex is free again
    // when the function under test gets it.
    pending.lock()->generation = 2;
    pending.lock()->deadline_ms = c.deadline;
    EXPECT_EQ(close_timed_out_screen_capture(pending, c.step_generation, c.now), c.timed_out) << c.name;
    // A wait that timed out is over; any other keeps what it had.
    EXPECT_EQ(pending.lock()->deadline_ms, c.timed_out ? std::nullopt : c.deadline) << c.name;
  }
  NamedMutex<PendingScreenCapture> poisoned("pending screen capture");
  poisoned.lock()->generation = 2;
  poisoned.lock()->deadline_ms = 1;
  // Generation 2 and time 5 against deadline 1 would time out, so the false below comes from the
  // poisoned mutex alone.
  poisoned.mark_poisoned();
  EXPECT_FALSE(close_timed_out_screen_capture(poisoned, 2, 5));
}

}  // namespace
}  // namespace rararodar
