#include "macro/broker/brokered_run.h"
#include "macro/channel/broker_digest.h"
#include "support/temp_folder.h"
#include "support/unprivileged_run.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <fstream>
#include <thread>

namespace rararodar {
namespace {

using namespace std::chrono_literals;

ExecutionWire wire_for(const std::string& script, uint64_t stdout_limit = 16) {
  ExecutionWire wire;
  wire.request.executable = executable_identity_of(*identify_executable_path("/bin/sh"));
  wire.request.arguments = {"-c", script};
  wire.request.limits = {30000, stdout_limit, 8, 256ull << 20, 10000};
  wire.request.allowed_exit_codes = {0};
  wire.security = security_policy_for(LaunchKind::SafePinned);
  wire.security.active_process_limit = 4;  // the shell and the commands it starts
  return wire;
}

// "ok <stdout>" or the error text, computed in an unprivileged child.
std::string outcome(const ExecutionWire& wire, const std::filesystem::path& home,
                    std::chrono::milliseconds deadline = 5s, std::chrono::milliseconds cancel_after = 0ms) {
  return test::run_unprivileged([&] {
           BrokeredRun run{.home_folder = home};
           std::atomic<bool> cancel{false};
           std::jthread canceller;
           if (cancel_after > 0ms) {
             canceller = std::jthread([&] {
               std::this_thread::sleep_for(cancel_after);  // the case's moment of the cancel
               cancel = true;
             });
           }
           auto receipt = execute_brokered_request(run, wire, std::chrono::steady_clock::now() + deadline, cancel);
           if (!receipt) return std::string(macro_error_text(receipt.error()));
           return "ok " +
                  std::string(reinterpret_cast<const char*>(receipt->stdout_data.data()), receipt->stdout_data.size());
         })
      .value_or("child failed");
}

class BrokeredRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::chown(home_.path().c_str(), test::kUnprivilegedId, test::kUnprivilegedId);
    const std::string probe = outcome(wire_for("exit 0"), home_.path());
    if (probe == "macro_process_unavailable") GTEST_SKIP() << "no user namespaces for bubblewrap here";
    ASSERT_EQ(probe, "ok ");
  }
  test::TempFolder home_{"broker-home"};
};

TEST_F(BrokeredRunTest, ReceiptsCarryEachEndingsCode) {
  struct Case {
    std::string script;
    std::string expected;
  } cases[] = {
      {"printf 0123456789abcdef", "ok 0123456789abcdef"},           // exactly the limit
      {"printf 0123456789abcdefX", "macro_output_limit_exceeded"},  // limit + 1
      {"printf 12345678 >&2", "ok "},                               // exactly the error limit
      {"printf 123456789 >&2", "macro_output_limit_exceeded"},
      {"exit 3", "macro_exit_code_rejected"},
      {"/bin/sleep 30", "macro_process_timed_out"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(outcome(wire_for(c.script), home_.path(), 1500ms), c.expected) << c.script;
  }
}

TEST_F(BrokeredRunTest, AnAllowedNonZeroExitPassesAndCancelStopsTheTarget) {
  auto wire = wire_for("exit 3");
  wire.request.allowed_exit_codes = {0, 3};
  EXPECT_EQ(outcome(wire, home_.path()), "ok ");
  EXPECT_EQ(outcome(wire_for("/bin/sleep 30"), home_.path(), 10s, 300ms), "macro_process_cancelled");
}

TEST_F(BrokeredRunTest, TheSafeProfileHasNoNetworkAndAPrivateHome) {
  EXPECT_EQ(outcome(wire_for("/bin/cat /proc/self/net/dev | /bin/grep -c :", 64), home_.path()), "ok 1\n");
  EXPECT_EQ(outcome(wire_for("printf %s \"$HOME\"", 64), home_.path()), "ok /home/sandbox");
}

TEST_F(BrokeredRunTest, AFileChangedAfterApprovalIsNotRun) {
  test::TempFolder folder("broker-target");
  const auto tool = folder.path() / "tool";
  std::filesystem::permissions(folder.path(), std::filesystem::perms(0755));
  std::filesystem::copy_file("/bin/sh", tool);
  auto wire = wire_for("echo ran");
  wire.request.executable = executable_identity_of(*identify_executable_path(tool.string()));
  ASSERT_EQ(outcome(wire, home_.path()), "ok ran\n");
  std::ofstream(tool, std::ios::app) << "changed";
  EXPECT_EQ(outcome(wire, home_.path()), "macro_executable_identity_invalid");
}

// The advanced run sees /tmp as its user does: a file another folder there holds, and what it writes stays
// there after it; the safe profile's /tmp is its own.
TEST_F(BrokeredRunTest, AnAdvancedProgramSharesTmpWithItsUserAndTheSafeOneDoesNot) {
  char pattern[] = "/tmp/rararodar-tool-XXXXXX";
  char data_pattern[] = "/tmp/rararodar-data-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  ASSERT_NE(::mkdtemp(data_pattern), nullptr);
  const std::filesystem::path folder(pattern);
  const std::filesystem::path data_folder(data_pattern);
  struct Remove {
    std::filesystem::path folder;
    ~Remove() { std::filesystem::remove_all(folder); }
  } remove{folder}, remove_data{data_folder};
  std::filesystem::permissions(folder, std::filesystem::perms(0755));
  std::filesystem::permissions(data_folder, std::filesystem::perms(0755));
  ::chown(folder.c_str(), test::kUnprivilegedId, test::kUnprivilegedId);  // the run's user writes here
  std::filesystem::copy_file("/bin/sh", folder / "tool");
  std::ofstream(data_folder / "data.txt") << "shared ";
  std::filesystem::permissions(data_folder / "data.txt", std::filesystem::perms(0644));
  const std::string script = "/bin/cat " + (data_folder / "data.txt").string() + "; pwd; echo x > written";
  auto wire = wire_for(script, 128);
  wire.request.executable = executable_identity_of(*identify_executable_path((folder / "tool").string()));
  wire.request.working_directory = folder.string();
  wire.security = security_policy_for(LaunchKind::AdvancedRun);
  wire.security.active_process_limit = 4;
  EXPECT_EQ(outcome(wire, home_.path()), "ok shared " + folder.string() + "\n");
  EXPECT_EQ(test::read_file_text(folder / "written"), "x\n");
  // The program ran from the file it was copied from, which is left as it was.
  EXPECT_EQ(test::read_file_text(folder / "tool"), test::read_file_text("/bin/sh"));

  EXPECT_EQ(outcome(wire_for("/bin/cat " + (data_folder / "data.txt").string() + " 2>/dev/null || echo hidden", 128),
                    home_.path()),
            "ok hidden\n");
}

TEST(BrokeredRun, ASecondCallOnTheSameRunIsRefused) {
  BrokeredRun run{.phase = RunPhase::Done};
  std::atomic<bool> cancel{false};
  EXPECT_EQ(execute_brokered_request(run, wire_for("exit 0"), std::chrono::steady_clock::now() + 1s, cancel).error(),
            MacroErrorCode::ProcessUnavailable);
}

TEST(ExecutionReceipt, RulesApplyInOrder) {
  ProcessRequest request;
  request.limits.stdout_bytes = 4;
  request.limits.stderr_bytes = 4;
  request.allowed_exit_codes = {0};
  ProcessExecutionReceipt good;
  good.job_assigned_before_launch = good.token_policy_enforced = good.non_elevated = good.stdin_closed = true;
  good.environment_policy_enforced = good.resource_limits_enforced = good.termination_succeeded = true;
  good.active_processes_zero = true;
  good.exit_code = 0;
  EXPECT_EQ(check_execution_receipt(good, request), std::nullopt);

  auto timed_out = good;
  timed_out.timed_out = true;
  EXPECT_EQ(check_execution_receipt(timed_out, request), MacroErrorCode::ProcessTimedOut);
  auto left_over = timed_out;
  left_over.active_processes_zero = false;
  EXPECT_EQ(check_execution_receipt(left_over, request), MacroErrorCode::JobCleanupFailed);
  auto miscounted = good;
  miscounted.stdout_bytes = 1;
  EXPECT_EQ(check_execution_receipt(miscounted, request), MacroErrorCode::OutputLimitExceeded);
  auto cancelled_and_bad_exit = good;
  cancelled_and_bad_exit.cancelled = true;
  cancelled_and_bad_exit.exit_code.reset();
  EXPECT_EQ(check_execution_receipt(cancelled_and_bad_exit, request), MacroErrorCode::ProcessCancelled);
  auto no_exit = good;
  no_exit.exit_code.reset();
  EXPECT_EQ(check_execution_receipt(no_exit, request), MacroErrorCode::ExitCodeRejected);
}

}  // namespace
}  // namespace rararodar
