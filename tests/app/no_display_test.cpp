#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

struct Run {
  int status = -1;
  std::string error_output;
};

// Runs the program with `environment` only, collecting its standard error.
Run run_program(std::vector<std::string> environment) {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return {};
  pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pipe_ends[1], STDERR_FILENO);
    ::close(pipe_ends[0]);
    std::vector<char*> env;
    for (auto& entry : environment) env.push_back(entry.data());
    env.push_back(nullptr);
    char* argv[] = {const_cast<char*>(RARARODAR_EXECUTABLE), nullptr};
    ::execve(RARARODAR_EXECUTABLE, argv, env.data());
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

// Without a reachable display the program says so and ends with status 1, instead of aborting inside the
// toolkit.
TEST(NoDisplay, ProgramExplainsAndExitsWithStatusOne) {
  struct Case {
    std::vector<std::string> environment;
    const char* message;
  } cases[] = {
      {{"HOME=/nonexistent"}, "rararodar: no X display: DISPLAY is not set; start the program inside an X11 session\n"},
      {{"HOME=/nonexistent", "DISPLAY=:269.0"},
       "rararodar: the X display \":269.0\" cannot be reached; check DISPLAY and that the X server is running\n"},
  };
  for (const auto& c : cases) {
    auto run = run_program(c.environment);
    EXPECT_EQ(run.status, 1) << run.error_output;
    EXPECT_EQ(run.error_output, c.message);
  }
}

}  // namespace
