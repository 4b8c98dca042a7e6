// Ending a test's child program never waits on it for good.
#include "support/child_program.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>

#include "support/temp_folder.h"

namespace rararodar::test {
namespace {

using namespace std::chrono_literals;

bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

TEST(EndChild, AChildThatEndsOnTheRequestIsWaitedForAndOneThatIgnoresItIsKilled) {
  struct Case {
    const char* name;
    const char* ignore;
  };
  for (const Case& c : {Case{"ends on SIGTERM", ""}, Case{"ignores SIGTERM", "trap '' TERM; "}}) {
    SCOPED_TRACE(c.name);
    TempFolder folder;
    const auto ready = folder.path() / "ready";
    // An ignored signal stays ignored across exec; the marker says the trap is set.
    ChildProgram child({"sh", "-c", std::string(c.ignore) + ": > '" + ready.string() + "'; exec sleep 3600"});
    ASSERT_TRUE(child.started());
    const pid_t pid = child.pid();
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (!std::filesystem::exists(ready) && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
    ASSERT_TRUE(std::filesystem::exists(ready)) << "the shell never started";
    child.end(1s);
    EXPECT_TRUE(gone(pid)) << "the child is still there";
  }
}

}  // namespace
}  // namespace rararodar::test
