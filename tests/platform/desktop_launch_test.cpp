/*
 * Runs small shell scripts in place of real desktop programs and checks what the launching code
 * hands them and how it reports their failures. Each test writes a script into its own temporary
 * folder, gives the script's path or the folder to the code under test, and where arguments matter
 * reads back what the script recorded. The launched program is a separate process, so a test waits
 * for the record to appear and does not expect it to be there when the launch call returns.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <optional>

#include "platform/desktop_opener.h"
#include "platform/installer_launcher.h"
#include "platform/process_launch.h"
#include "platform/screen_clip.h"
#include "support/temp_folder.h"

namespace rararodar {
namespace {

namespace fs = std::filesystem;

class FakeProgramFolder : public testing::Test {
 protected:
  void SetUp() override {
    // Its own folder: other test processes, of this build or another, may run the same test at once.
    scratch_.emplace("desktop-launch");
    folder_ = scratch_->path();
  }
  void TearDown() override { scratch_.reset(); }

  // A program that writes each argument on its own line to `<name>.args`, then exits with `status`.
  fs::path write_program(const std::string& name, int status = 0) {
    const fs::path program = folder_ / name;
    // The arguments go to a .tmp file that is renamed once complete, so a waiting test sees either
    // no record or a whole one. The script puts the paths in single quotes, so the folder's path
    // must not hold a single quote.
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                           << (folder_ / (name + ".args")).string() << ".tmp'\nmv '"
                           << (folder_ / (name + ".args")).string() << ".tmp' '"
                           << (folder_ / (name + ".args")).string() << "'\nexit " << status << "\n";
    fs::permissions(program, fs::perms::owner_all);
    return program;
  }

  // Waits for the arguments file that the fake program writes last.
  std::string recorded_arguments(const std::string& name) {
    const fs::path file = folder_ / (name + ".args");
    // Polls up to 400 times with 5 ms between, about two seconds. If the record never appears, the
    // stream does not open and the result is an empty string, which the caller's comparison then
    // reports.
    for (int i = 0; i < 400 && !fs::exists(file); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::ifstream in(file);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

  std::optional<test::TempFolder> scratch_;
  fs::path folder_;
};

TEST_F(FakeProgramFolder, OpenerPassesTheTargetAsOneArgumentWithoutAShell) {
  const fs::path program = write_program("opener");
  XdgOpener opener(program.string());
  // A shell would split this at the space or run the parts in $( ) and backquotes, and touch would
  // leave a file behind. It has to arrive as one line, byte for byte.
  const std::string target = "https://example.com/a b;$(touch x)`touch y`|cat&'\"";
  ASSERT_TRUE(opener.open(target).has_value());
  EXPECT_EQ(recorded_arguments("opener"), target + "\n");
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
  EXPECT_FALSE(fs::exists(folder_ / "x"));
}

TEST_F(FakeProgramFolder, PackageInstallerGetsThePathAsOneArgument) {
  const fs::path program = write_program("installer");
  DesktopPackageInstaller installer(std::make_unique<XdgOpener>(program.string()));
  // Nothing creates this file: the start is judged by the argument passed on, so a path that does
  // not exist is accepted here.
  const fs::path package = folder_ / "a folder with spaces" / "Rararodar.Installer.deb";
  EXPECT_TRUE(installer.start_install(package));
  EXPECT_EQ(recorded_arguments("installer"), package.string() + "\n");
  EXPECT_TRUE(installer.keeps_staged_files());
  // A relative path could be taken by the opener for an address or an option.
  EXPECT_FALSE(installer.start_install("--help"));
  DesktopPackageInstaller missing(std::make_unique<XdgOpener>((folder_ / "absent").string()));
  EXPECT_FALSE(missing.start_install(package));
}

TEST_F(FakeProgramFolder, LaunchReportsMissingProgramsAndFailures) {
  EXPECT_EQ(launch_detached({(folder_ / "missing").string()}, std::chrono::milliseconds(100)),
            std::unexpected(LaunchError::SpawnFailed));
  EXPECT_EQ(launch_detached({}, std::chrono::milliseconds(100)), std::unexpected(LaunchError::SpawnFailed));
  const fs::path failing = write_program("failing", 3);
  // Two seconds leave the script time to end with status 3 while the launch still watches it; that
  // early end is what counts as a failure.
  EXPECT_EQ(launch_detached({failing.string()}, std::chrono::milliseconds(2000)),
            std::unexpected(LaunchError::ExitedWithFailure));
}

TEST_F(FakeProgramFolder, LaunchLeavesALongRunningProgramRunning) {
  const fs::path program = folder_ / "slow";
  std::ofstream(program) << "#!/bin/sh\nsleep 1\n";
  fs::permissions(program, fs::perms::owner_all);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_TRUE(launch_detached({program.string()}, std::chrono::milliseconds(50)).has_value());
  // The script sleeps 1000 ms and the launch watches it for 50 ms, so a return in under 900 ms
  // shows that the call did not wait for the program's end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(900));
}

TEST_F(FakeProgramFolder, ScreenClipStartsTheFirstToolThatRuns) {
  // The folder is still empty here, which gives a different error from a tool that was found but
  // failed.
  EXPECT_EQ(launch_screen_clip_from(folder_.string()), std::unexpected(std::string(kScreenClipToolMissing)));
  // A tool that refuses its arguments is passed over; when it is the only one, the launch failed.
  write_program("gnome-screenshot", 1);
  EXPECT_EQ(launch_screen_clip_from(folder_.string()), std::unexpected(std::string("screen_capture_launch_failed")));
  write_program("xfce4-screenshooter");
  // The search path now starts with a relative entry, which must not keep the tool in the second
  // entry from being found.
  EXPECT_TRUE(launch_screen_clip_from("relative:" + folder_.string()).has_value());
  EXPECT_EQ(recorded_arguments("xfce4-screenshooter"), "--region\n--clipboard\n");
  EXPECT_EQ(recorded_arguments("gnome-screenshot"), "--area\n--clipboard\n");
}

}  // namespace
}  // namespace rararodar
