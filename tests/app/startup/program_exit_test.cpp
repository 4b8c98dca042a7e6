// The program as a process: what a refused start prints and which status it ends with.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/program_version.h"
#include "support/temp_folder.h"

namespace {

struct Run {
  int status = -1;
  std::string error_output;
  std::string output;
};

std::string read_all(int descriptor) {
  std::string text;
  std::array<char, 4096> buffer;
  ssize_t n = 0;
  while ((n = ::read(descriptor, buffer.data(), buffer.size())) > 0) text.append(buffer.data(), n);
  ::close(descriptor);
  return text;
}

// Runs the program with `arguments` and `environment` only, collecting its standard error and output (both
// small: the one is read to its end before the other); `wrapper` (a program and its arguments) runs it when given.
Run run_program(std::vector<std::string> arguments, std::vector<std::string> environment,
                std::vector<std::string> wrapper = {}) {
  int pipe_ends[2];
  int output_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  if (::pipe(output_ends) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_ends[1], STDERR_FILENO);
    ::dup2(output_ends[1], STDOUT_FILENO);
    ::close(pipe_ends[0]);
    ::close(output_ends[0]);
    std::vector<char*> env;
    for (auto& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);
    std::vector<char*> argv;
    for (auto& part : wrapper) argv.push_back(part.data());
    argv.push_back(const_cast<char*>(RARARODAR_EXECUTABLE));
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execve(argv[0], argv.data(), env.data());
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  ::close(output_ends[1]);
  Run run;
  run.error_output = read_all(pipe_ends[0]);
  run.output = read_all(output_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// A made private folder for the program's lock and sockets.
std::filesystem::path private_folder(const std::filesystem::path& path) {
  std::filesystem::create_directory(path);
  std::filesystem::permissions(path, std::filesystem::perms::owner_all);
  return path;
}

class ProgramExit : public ::testing::Test {
 protected:
  rararodar::test::TempFolder home{"program-exit"};
  std::string data_home = "XDG_DATA_HOME=" + home.path().string();
  std::filesystem::path settings = home.path() / "Rararodar" / "settings.json";
  // Each run has its own instance lock: with the shared one, a copy started by a test running beside this
  // one holds it, and this start is refused as a second copy.
  std::filesystem::path run_dir = private_folder(home.path() / "run");
  std::string runtime_dir = "XDG_RUNTIME_DIR=" + run_dir.string();
};

// Without a reachable display the program says so and fails its start, instead of aborting inside the
// toolkit.
TEST_F(ProgramExit, NoDisplayExplainsAndFails) {
  struct Case {
    std::vector<std::string> environment;
    const char* message;
  } cases[] = {
      {{data_home, runtime_dir},
       "rararodar: start-up failed: no X display: DISPLAY is not set; start the program inside an X11 "
       "session\n"},
      {{data_home, runtime_dir, "DISPLAY=:269.0"},
       "rararodar: start-up failed: the X display \":269.0\" cannot be reached; check DISPLAY and that the "
       "X server is running\n"},
  };
  for (const auto& c : cases) {
    auto run = run_program({}, c.environment);
    EXPECT_EQ(run.status, 2) << run.error_output;
    // The first start wrote its settings before the display was needed.
    EXPECT_NE(run.error_output.find(c.message), std::string::npos) << run.error_output;
  }
}

// Every refusal ends with status 2 and names no other code beside it; --help printed "start-up failed
// (code 0)" and no word of the arguments it could have had.
TEST_F(ProgramExit, RefusedStartsEndWithStatusTwo) {
  std::filesystem::create_directories(settings.parent_path());
  std::ofstream(settings) << R"({"UiHotKey2": "Ctrl + Shift + P"})";
  const std::string usage = "usage: rararodar [--settings " + settings.string() + "]\n";
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  } cases[] = {
      {{"--help", "--version"}, "rararodar: start-up failed: these arguments are not accepted: --help --version\n" + usage},
      {{"--verbose", "-v"}, "these arguments are not accepted: --verbose -v\n" + usage},
      {{"--rararodar-internal-macro-broker", "extra"}, usage},
      {{"--settings", "/tmp/settings.json"}, "the settings path is not allowed"},
      {{}, "rararodar: start-up failed: UiHotKey2 and CommandPaletteHotKey are the same hotkey"},
  };
  for (const auto& c : cases) {
    auto run = run_program(c.arguments, {data_home, runtime_dir, "QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(run.status, 2) << run.error_output;
    EXPECT_NE(run.error_output.find(c.message), std::string::npos) << run.error_output;
    EXPECT_EQ(run.error_output.find("(code"), std::string::npos) << run.error_output;
  }
}

// A hotkey saved on Shift+Tab, which the recorder once stored, is refused at the start as a reserved one is,
// before the display is needed: it would take the focus-back key from every program. The refusal says in both
// languages what to change where.
TEST_F(ProgramExit, AHotkeySavedOnShiftTabIsRefusedWithTheSettingToChange) {
  std::filesystem::create_directories(settings.parent_path());
  std::ofstream(settings) << R"({"UiHotKey2": "Shift+TAB"})";
  auto run = run_program({}, {data_home, runtime_dir});
  EXPECT_EQ(run.status, 2) << run.error_output;
  for (const std::string& said :
       {"start-up failed: UiHotKey2 \"Shift+TAB\" names a reserved key combination; set \"UiHotKey2\" in " +
            settings.string() + " to another combination",
        "起動できませんでした: ホットキー Shift+TAB（UiHotKey2）は予約されている組み合わせのため、起動できません。" +
            settings.string() + " の \"UiHotKey2\" を別の組み合わせ"}) {
    EXPECT_NE(run.error_output.find(said), std::string::npos) << run.error_output;
  }
}

// --help and --version alone print the usage or the version and end well, before anything is read or made:
// neither a display nor a settings file is needed. They ended with status 2 and "start-up failed".
TEST_F(ProgramExit, HelpAndVersionAnswerAndEndWell) {
  const std::string usage = "usage: rararodar [--settings " + settings.string() + "]\n";
  struct Case {
    const char* argument;
    std::string output_start;
  } cases[] = {{"--help", usage}, {"--version", "rararodar " + std::string(rararodar::program_version()) + "\n"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    auto run = run_program({c.argument}, {data_home, runtime_dir});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.error_output, "");
    EXPECT_TRUE(run.output.starts_with(c.output_start)) << run.output;
  }
  EXPECT_NE(run_program({"--help"}, {data_home}).output.find("  --version "), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(settings.parent_path()));
}

// Each refusal names what is wrong with the data folder; a read-only one said that another copy might be
// running, a linked one named the same path twice.
TEST_F(ProgramExit, DataFolderRefusalsSayWhatIsWrong) {
  const auto data = settings.parent_path();
  const std::string display_failure = "no X display";
  // The user of the run: this one, or, for root, whom read-only folders bind.
  const bool as_root = ::geteuid() == 0;
  std::vector<std::string> as_user;
  if (as_root) {
    ASSERT_TRUE(std::filesystem::exists("/usr/bin/setpriv"));
    as_user = {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"};
  }
  const std::vector<std::string> environment{data_home, runtime_dir};
  auto hand_over = [&] {
    if (!as_root) return;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
      ASSERT_EQ(::lchown(entry.path().c_str(), 65534, 65534), 0) << entry.path();
    }
    ASSERT_EQ(::chown(home.path().c_str(), 65534, 65534), 0);
  };

  // A first run makes the data folder, then stops for the missing display.
  hand_over();
  auto first = run_program({}, environment, as_user);
  if (first.status == 126 || first.status == 127) GTEST_SKIP() << "the program cannot run as uid 65534 here";
  ASSERT_EQ(first.status, 2) << first.error_output;
  ASSERT_NE(first.error_output.find(display_failure), std::string::npos) << first.error_output;
  hand_over();
  const std::string before = rararodar::test::read_file_text(settings);
  ASSERT_FALSE(before.empty());

  ASSERT_EQ(::chmod(data.c_str(), 0500), 0);
  auto read_only = run_program({}, environment, as_user);
  EXPECT_EQ(read_only.status, 2);
  EXPECT_EQ(read_only.error_output, "rararodar: start-up failed: the data folder cannot be written: " +
                                        (data / ".resident").string() + " cannot be made: Permission denied\n");
  ASSERT_EQ(::chmod(data.c_str(), 0700), 0);

  const auto real = home.path() / "real";
  std::filesystem::rename(data, real);
  std::filesystem::create_directory_symlink(real, data);
  auto linked = run_program({}, environment);
  EXPECT_EQ(linked.status, 2);
  EXPECT_EQ(linked.error_output, "rararodar: start-up failed: the data folder is a symbolic link: " +
                                     data.string() + "; the data folder and the folders above it must be real "
                                     "folders\n");
  std::filesystem::remove(data);
  std::filesystem::rename(real, data);
  EXPECT_EQ(rararodar::test::read_file_text(settings), before);

  if (!as_root) GTEST_SKIP() << "a data folder of another user needs root to make";
  auto foreign = run_program({}, environment);  // root meets the folder of uid 65534
  EXPECT_EQ(foreign.status, 2);
  EXPECT_EQ(foreign.error_output,
            "rararodar: start-up failed: the data folder belongs to another user (uid 65534, this user is "
            "uid 0): " + data.string() + "\n");
  EXPECT_EQ(rararodar::test::read_file_text(settings), before);
  EXPECT_FALSE(std::filesystem::exists(data / ".resident"));
}

TEST_F(ProgramExit, InternalModesWithoutTheirSetUpEndAtOnce) {
  // A broker started without its channel variables ends with its failure status and answers nothing.
  auto broker = run_program({"--rararodar-internal-macro-broker"}, {data_home, runtime_dir});
  EXPECT_EQ(broker.status, 70);
  EXPECT_EQ(broker.error_output, "");
  auto malformed = run_program({"--rararodar-internal-macro-script-worker", "pipe", "0"},
                               {data_home, runtime_dir});
  EXPECT_EQ(malformed.status, 2);
  EXPECT_EQ(malformed.error_output, "");
  EXPECT_FALSE(std::filesystem::exists(home.path() / "Rararodar"));
}

}  // namespace
