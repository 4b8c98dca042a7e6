/*
 * Runs real programs under bubblewrap and checks, largely from what they print, which restrictions
 * hold inside. A helper takes each run through the whole path: pin the program file, launch from
 * the pinned content, read the output, collect the exit, and put everything into one text. Most
 * runs happen in an unprivileged child process, so the result has to be plain text that can be
 * passed back and compared. Further tests cover a launch by root, a launch without bubblewrap, and
 * pinning on its own.
 */
#include "platform/sandboxed_process.h"
#include "platform/pinned_executable.h"
#include "support/temp_folder.h"
#include "support/unprivileged_run.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

namespace rararodar {
namespace {

using namespace std::chrono_literals;

struct Finished {
  std::string output;
  std::optional<int32_t> exit_code;
  SandboxFacts facts;
};

// Runs a program to its end in the sandbox and reports it as text lines: "error N" or the facts, the exit
// code and the output.
std::string run_to_end(const std::string& program, std::vector<std::string> arguments,
                       const std::filesystem::path& home, const std::string& bubblewrap = "/usr/bin/bwrap") {
  auto pinned = pin_executable_file(program);
  if (!pinned) return "pin-failed";
  SandboxLaunchRequest request;
  // The request holds only the descriptor, so pinned has to stay alive until the launch is done.
  request.program_content = pinned->content.get();
  request.arguments = std::move(arguments);
  request.environment = {"PATH=/usr/bin:/bin", "LANG=C"};
  request.home_folder = home;
  request.bubblewrap = bubblewrap;
  request.limits = {256ull << 20, 5000, 4};
  auto process = launch_sandboxed_process(request, std::chrono::steady_clock::now() + 10s);
  // The number is the error's enum value. SetUp skips on "error 0", and the test without
  // bubblewrap expects it, so the order of the enum matters here.
  if (!process) return "error " + std::to_string(static_cast<int>(process.error()));
  std::string output;
  std::optional<SandboxedProcess::Exit> exit;
  // Bounds the loop, so a program that never ends gives "exit none" instead of hanging the test.
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline) {
    auto chunk = process->read_output(OutputStream::Stdout, 65536);
    if (!chunk) return "read-failed";
    output.append(reinterpret_cast<const char*>(chunk->data()), chunk->size());
    // The normal end: nothing left to read, the exit known and the stream closed.
    if (chunk->empty() && exit && !process->stream_open(OutputStream::Stdout)) break;
    if (chunk->empty() && !exit) exit = process->poll_exit(5ms);
    // An empty read does not yet mean the end, as the program may have written between that read
    // and the exit. One more read decides.
    if (chunk->empty() && exit && process->stream_open(OutputStream::Stdout)) {
      // The program ended; what it wrote is all in the pipe now.
      auto rest = process->read_output(OutputStream::Stdout, 65536);
      if (!rest || rest->empty()) break;
      output.append(reinterpret_cast<const char*>(rest->data()), rest->size());
    }
  }
  const auto& facts = process->facts();
  // Each fact prints as 0 or 1, so "facts 1111" means that all four were confirmed.
  return "facts " + std::to_string(facts.not_root) + std::to_string(facts.no_capabilities) +
         std::to_string(facts.no_new_privileges) + std::to_string(facts.network_isolated) + "\nexit " +
         (exit && exit->code ? std::to_string(*exit->code) : "none") + "\n" + output;
}

class SandboxedProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chown(home_.path().c_str(), test::kUnprivilegedId, test::kUnprivilegedId);
    // A trial run of /bin/true finds out whether the sandbox works on this machine. On "error 0"
    // the test is skipped and its body does not run; any other error is left for the test itself
    // to show.
    const auto probe = test::run_unprivileged([&] { return run_to_end("/bin/true", {}, home_.path()); });
    if (!probe) GTEST_FAIL() << "the unprivileged child failed";
    if (probe->starts_with("error 0")) {
      GTEST_SKIP() << "bubblewrap cannot make user namespaces here: " << *probe;
    }
  }
  std::string run(const std::string& program, std::vector<std::string> arguments) {
    auto text = test::run_unprivileged([&] { return run_to_end(program, arguments, home_.path()); });
    // This text equals no expected report, so a child that fails cannot pass for a result.
    return text.value_or("child failed");
  }
  test::TempFolder home_{"sandbox-home"};
};

TEST_F(SandboxedProcessTest, EchoRunsWithEveryRestrictionConfirmedFromTheChild) {
  // The last argument comes back unchanged, which shows that no shell expanded $HOME or ran id.
  EXPECT_EQ(run("/bin/echo", {"hi", "two words", "$HOME;`id`"}), "facts 1111\nexit 0\nhi two words $HOME;`id`\n");
}

TEST_F(SandboxedProcessTest, InsideTheProgramSeesNoPrivilegesOnlyLoopbackAPrivateHomeAndClosedInput) {
  const std::string status = run("/bin/cat", {"/proc/self/status"});
  EXPECT_NE(status.find("NoNewPrivs:\t1\n"), std::string::npos) << status;
  EXPECT_NE(status.find("CapEff:\t0000000000000000\n"), std::string::npos) << status;
  // The first number on the Uid line is the real user id, so a 0 there would mean root.
  EXPECT_EQ(status.find("Uid:\t0\t"), std::string::npos) << status;

  const std::string devices = run("/bin/cat", {"/proc/self/net/dev"});
  EXPECT_NE(devices.find(" lo:"), std::string::npos) << devices;
  // Neither the report's own lines nor the table's header hold a colon, so the one that is counted
  // belongs to lo.
  EXPECT_EQ(std::count(devices.begin(), devices.end(), ':'), 1) << devices;  // one interface line

  // The exact list shows that nothing of the test's own environment leaks in: two entries come
  // from the request, and HOME and PWD name the folder inside the sandbox.
  EXPECT_EQ(run("/usr/bin/env", {}),
            "facts 1111\nexit 0\nPATH=/usr/bin:/bin\nLANG=C\nHOME=/home/sandbox\nPWD=/home/sandbox\n");
  // cat with no file reads stdin: it must see end of data at once.
  EXPECT_EQ(run("/bin/cat", {}), "facts 1111\nexit 0\n");
  EXPECT_EQ(run("/bin/sh", {"-c", "exit 3"}), "facts 1111\nexit 3\n");
}

TEST_F(SandboxedProcessTest, TerminateLeavesNoProcessOfTheRun) {
  const auto text = test::run_unprivileged([&] {
    auto pinned = pin_executable_file("/bin/sh");
    SandboxLaunchRequest request;
    request.program_content = pinned->content.get();
    // The shell keeps one sleep in the background and waits for another, so ending the shell alone
    // would leave processes behind.
    request.arguments = {"-c", "/bin/sleep 30 & /bin/sleep 30"};
    request.home_folder = home_.path();
    request.limits.process_limit = 4;
    auto process = launch_sandboxed_process(request, std::chrono::steady_clock::now() + 10s);
    if (!process) return std::string("launch failed");
    // Gives the shell time to start both sleeps before the run is ended.
    std::this_thread::sleep_for(200ms);
    // Read before terminate(), so that the process can still be looked up by its id afterwards.
    const pid_t inner = process->sandbox_child();
    const auto cleanup = process->terminate(3s);
    // The killed child passes to the machine's init, which may leave it a zombie: gone or dead both count.
    std::ifstream stat("/proc/" + std::to_string(inner) + "/stat");
    std::string line;
    std::getline(stat, line);
    // In the stat file the state letter follows the program name in parentheses, so ") Z " marks a
    // zombie. A file that cannot be opened means the process is gone.
    const bool gone = !stat || line.find(") Z ") != std::string::npos;
    return std::to_string(cleanup.termination_succeeded) + std::to_string(cleanup.no_process_left) +
           std::to_string(gone);
  });
  // One digit each for termination succeeded, no process left, and the inner process gone or dead.
  EXPECT_EQ(text, "111");
}

TEST_F(SandboxedProcessTest, TheProcessLimitStopsAForkPastIt) {
  const std::string text = run("/bin/sh", {"-c", "/bin/true & /bin/true & /bin/true & /bin/true & wait; echo done"});
  EXPECT_TRUE(text.starts_with("facts 1111\nexit ")) << text;
  // The exit code is left open. A missing "done" shows that the shell did not get as far as its
  // last command.
  EXPECT_EQ(text.find("done"), std::string::npos) << text;
}

// Started by root, the sandbox runs as nobody, with every restriction confirmed and a home it can write.
TEST(SandboxAsRoot, RootsProgramRunsAsNobodyInItsOwnHome) {
  // The reverse of the fixture above, which gives up root before it launches; here the launch
  // itself has to change the identity.
  if (::geteuid() != 0) GTEST_SKIP() << "only root's launch changes identity";
  test::TempFolder home("sandbox-home");
  EXPECT_EQ(run_to_end("/usr/bin/id", {"-un"}, home.path()), "facts 1111\nexit 0\nnobody\n");
  // The && lets cat run only after a successful write, so "kept" proves that the home can be both
  // written and read.
  EXPECT_EQ(run_to_end("/bin/sh", {"-c", "echo kept > $HOME/note && /bin/cat $HOME/note"}, home.path()),
            "facts 1111\nexit 0\nkept\n");
}

TEST(SandboxAvailability, WithoutBubblewrapTheLaunchFailsClosed) {
  test::TempFolder home("sandbox-home");
  // An error and no "hi": the program is not run without the sandbox when bubblewrap is absent.
  EXPECT_EQ(run_to_end("/bin/echo", {"hi"}, home.path(), "/nonexistent/bwrap"), "error 0");
}

TEST(PinnedExecutable, IdentityFollowsContentAndRefusesRelativePaths) {
  test::TempFolder folder("pin");
  const auto path = folder.path() / "tool";
  std::ofstream(path) << "#!/bin/sh\necho one\n";
  auto pinned = pin_executable_file(path.string());
  ASSERT_TRUE(pinned);
  // The temporary folder may be reached through a symbolic link, so the expected path is resolved
  // first.
  EXPECT_EQ(pinned->identity.final_path, std::filesystem::canonical(path).string());
  EXPECT_EQ(identify_open_file(pinned->file.get()), pinned->identity);
  // Appending changes the same file in place: the inode stays and the hash differs, so identity
  // needs more than the inode.
  std::ofstream(path, std::ios::app) << "echo two\n";
  const auto changed = identify_open_file(pinned->file.get());
  ASSERT_TRUE(changed);
  EXPECT_NE(changed->sha256, pinned->identity.sha256);
  EXPECT_EQ(changed->inode, pinned->identity.inode);
  // The sealed copy still holds the bytes that were hashed, and nobody can change it.
  EXPECT_EQ(::write(pinned->content.get(), "x", 1), -1);
  EXPECT_FALSE(pin_executable_file("bin/echo"));
  // The length 11 counts the 9 characters of /bin/echo, the zero byte and the x. A C call would
  // stop at the zero byte and open /bin/echo, so such a path is refused.
  EXPECT_FALSE(pin_executable_file(std::string("/bin/echo\0x", 11)));
  EXPECT_EQ(pin_executable_file(folder.path().string()).error(), PinError::NotRegularFile);
}

}  // namespace
}  // namespace rararodar
