// The program as a process: what a refused start prints and which status it ends with.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <string>
#include <vector>

#include "support/temp_folder.h"

namespace {

struct Run {
  int status = -1;
  std::string error_output;
};

// Runs the program with `arguments` and `environment` only, collecting its standard error.
Run run_program(std::vector<std::string> arguments, std::vector<std::string> environment) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_ends[1], STDERR_FILENO);
    ::close(pipe_ends[0]);
    std::vector<char*> env;
    for (auto& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(RARARODAR_EXECUTABLE)};
    for (auto& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execve(RARARODAR_EXECUTABLE, argv.data(), env.data());
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  Run run;
  std::array<char, 4096> buffer;
  ssize_t n = 0;
  while ((n = ::read(pipe_ends[0], buffer.data(), buffer.size())) > 0) run.error_output.append(buffer.data(), n);
  ::close(pipe_ends[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

class ProgramExit : public ::testing::Test {
 protected:
  rararodar::test::TempFolder home{"program-exit"};
  std::string data_home = "XDG_DATA_HOME=" + home.path().string();
  std::filesystem::path settings = home.path() / "Rararodar" / "settings.json";
};

// Without a reachable display the program says so and fails its start, instead of aborting inside the
// toolkit.
TEST_F(ProgramExit, NoDisplayExplainsAndFails) {
  struct Case {
    std::vector<std::string> environment;
    const char* message;
  } cases[] = {
      {{data_home}, "rararodar: start-up failed (code 0): no X display: DISPLAY is not set; start the program inside "
                    "an X11 session\n"},
      {{data_home, "DISPLAY=:269.0"},
       "rararodar: start-up failed (code 0): the X display \":269.0\" cannot be reached; check DISPLAY and that the "
       "X server is running\n"},
  };
  for (const auto& c : cases) {
    auto run = run_program({}, c.environment);
    EXPECT_EQ(run.status, 2) << run.error_output;
    // The first start wrote its settings before the display was needed.
    EXPECT_NE(run.error_output.find(c.message), std::string::npos) << run.error_output;
  }
}

TEST_F(ProgramExit, RefusedStartsEndWithStatusTwo) {
  std::filesystem::create_directories(settings.parent_path());
  std::ofstream(settings) << R"({"UiHotKey2": "Ctrl + Shift + P"})";
  struct Case {
    std::vector<std::string> arguments;
    const char* message;
  } cases[] = {
      {{"--verbose"}, "the only accepted arguments are --settings"},
      {{"--rararodar-internal-macro-broker", "extra"}, "the only accepted arguments are --settings"},
      {{"--settings", "/tmp/settings.json"}, "the settings path is not allowed"},
      {{}, "start-up failed (code 2): UiHotKey2 and CommandPaletteHotKey are the same hotkey"},
  };
  for (const auto& c : cases) {
    auto run = run_program(c.arguments, {data_home, "QT_QPA_PLATFORM=offscreen"});
    EXPECT_EQ(run.status, 2) << run.error_output;
    EXPECT_NE(run.error_output.find(c.message), std::string::npos) << run.error_output;
  }
}

TEST_F(ProgramExit, InternalModesWithoutTheirSetUpEndAtOnce) {
  // A broker started without its channel variables ends with its failure status and answers nothing.
  auto broker = run_program({"--rararodar-internal-macro-broker"}, {data_home});
  EXPECT_EQ(broker.status, 70);
  EXPECT_EQ(broker.error_output, "");
  auto malformed = run_program({"--rararodar-internal-macro-script-worker", "pipe", "0"}, {data_home});
  EXPECT_EQ(malformed.status, 2);
  EXPECT_EQ(malformed.error_output, "");
  EXPECT_FALSE(std::filesystem::exists(home.path() / "Rararodar"));
}

}  // namespace
