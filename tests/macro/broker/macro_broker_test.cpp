#include "macro/broker/macro_broker.h"
#include "common/clock.h"
#include "common/hex.h"
#include "macro/broker/approved_wire.h"
#include "macro/channel/broker_digest.h"
#include "macro/broker/brokered_run.h"
#include "macro/channel/process_request_bounds.h"
#include "platform/authenticated_channel.h"
#include "platform/peer_identity.h"
#include "platform/private_runtime_folder.h"
#include "support/unprivileged_run.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

namespace rararodar {
namespace {

using namespace std::chrono_literals;

using test::approved_wire;

BrokerLaunchSpec peer_spec() { return BrokerLaunchSpec{MACRO_BROKER_PEER}; }

std::string describe(const std::expected<ProcessExecutionReceipt, MacroErrorCode>& result) {
  if (!result) return std::string(macro_error_text(result.error()));
  return "ok " + std::string(reinterpret_cast<const char*>(result->stdout_data.data()), result->stdout_data.size());
}

class MacroBrokerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto probe = run([] {
      MacroBrokerHost host;
      return describe(host.spawn_macro_broker(peer_spec(), approved_wire(LaunchKind::SafePinned, "/bin/echo", {"hi"})));
    });
    if (probe == "macro_process_unavailable") GTEST_SKIP() << "no user namespaces for bubblewrap here";
    ASSERT_EQ(probe, "ok hi\n");
  }
  static std::string run(const std::function<std::string()>& work) {
    return test::run_unprivileged(work).value_or("child failed");
  }
};

TEST_F(MacroBrokerTest, TheTargetInheritsNoInternalVariableEvenWithTheUsersEnvironment) {
  const std::string text = run([] {
    ::setenv("BROKER_TEST_MARKER", "kept", 1);
    ::setenv("HOME", "/home/broker-test-user", 1);
    MacroBrokerHost host;
    return describe(host.spawn_macro_broker(peer_spec(), approved_wire(LaunchKind::AdvancedRun, "/usr/bin/env", {})));
  });
  EXPECT_TRUE(text.starts_with("ok ")) << text;
  EXPECT_NE(text.find("BROKER_TEST_MARKER=kept\n"), std::string::npos) << text;
  EXPECT_NE(text.find("HOME=/home/broker-test-user\n"), std::string::npos) << text;  // the user's, not private
  EXPECT_EQ(text.find("RARARODAR_INTERNAL_"), std::string::npos) << text;
}

TEST_F(MacroBrokerTest, ASecondLaunchIsRefusedWhileOneRunsAndCancelStopsTheFirst) {
  const std::string text = run([] {
    MacroBrokerHost host;
    const BrokerLaunchSpec broker_launch = peer_spec();
    std::string first;
    std::jthread runner([&] {
      first =
          describe(host.spawn_macro_broker(broker_launch, approved_wire(LaunchKind::SafePinned, "/bin/sleep", {"8"})));
    });
    while (!host.broker_running()) std::this_thread::sleep_for(1ms);
    std::this_thread::sleep_for(300ms);
    const std::string second =
        describe(host.spawn_macro_broker(peer_spec(), approved_wire(LaunchKind::SafePinned, "/bin/echo", {"x"})));
    broker_launch.cancel->store(1);
    runner.join();
    return second + " / " + first + " / running " + std::to_string(host.broker_running());
  });
  EXPECT_EQ(text, "macro_process_unavailable / macro_process_cancelled / running 0");
}

TEST_F(MacroBrokerTest, ABrokerThatNeverConnectsTimesOutAndIsReaped) {
  const std::string text = run([] {
    ::setenv("MACRO_BROKER_PEER_SILENT", "1", 1);
    MacroBrokerHost host;
    const auto started = std::chrono::steady_clock::now();
    const auto result =
        host.spawn_macro_broker(peer_spec(), approved_wire(LaunchKind::SafePinned, "/bin/echo", {"x"}, 1'500));
    const auto took = std::chrono::steady_clock::now() - started;
    int status = 0;
    const bool no_child_left = ::waitpid(-1, &status, WNOHANG) == -1 && errno == ECHILD;
    return describe(result) + " " + std::to_string(took < 6s) + std::to_string(no_child_left);
  });
  EXPECT_EQ(text, "macro_process_timed_out 11");
}

// The main process's side written out by hand, to send the broker a control packet of another request.
TEST_F(MacroBrokerTest, AControlPacketOfAnotherRequestEndsTheBrokerWith70AndNoResponse) {
  const std::string text = run([]() -> std::string {
    const auto folder = private_runtime_folder();
    const std::string name = "\\\\.\\pipe\\rararodar-macro-" + std::string(32, 'b');
    auto server = create_authenticated_pipe_server(*folder, name);
    const auto own = read_current_process_identity();
    ExecutionWire wire = approved_wire(LaunchKind::SafePinned, "/bin/sleep", {"2"});
    Bytes32 challenge{};
    challenge[0] = std::byte{7};
    const std::string challenge_hex = hex_encode_lower(challenge);
    // The per-launch values travel only over the inherited descriptor: the broker gets an empty environment.
    const auto secrets = encode_broker_launch_secrets(
        {name, challenge_hex, static_cast<uint64_t>(::getpid()), wire.envelope.expires_at_monotonic_ms});
    int ends[2];
    if (!secrets || ::pipe2(ends, O_CLOEXEC) != 0 ||
        ::write(ends[1], secrets->data(), secrets->size()) != static_cast<ssize_t>(secrets->size())) {
      return "secrets not written";
    }
    ::close(ends[1]);
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_adddup2(&actions, ends[0], kBrokerSecretsDescriptor);
    char* no_environment[] = {nullptr};
    std::string program = MACRO_BROKER_PEER, flag(kBrokerSwitch);
    std::vector<char*> argv{program.data(), flag.data(), nullptr};
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), no_environment);
    ::posix_spawn_file_actions_destroy(&actions);
    ::close(ends[0]);
    if (!server || !own || spawned != 0) return "setup failed";
    const auto broker = read_process_identity(pid);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    auto pipe = accept_verified_pipe_client(std::move(*server), *broker, deadline, nullptr);
    std::vector<std::byte> buffer(kResponsePacketMaxBytes);
    auto size = pipe ? pipe_read_until(*pipe, buffer, deadline) : std::unexpected(PipeError::IoFailed);
    if (!size) return "no ready packet";
    const auto ready = decode_ready_packet({reinterpret_cast<const char*>(buffer.data()), *size});
    wire.envelope.execution_deadline_monotonic_ms = ready->ready_at_monotonic_ms + wire.request.limits.timeout_ms;
    const std::string digest = sha256_text(*encode_execution_wire(wire));
    const PeerIdentity client = wire_peer_identity(*own), server_side = wire_peer_identity(*broker);
    RequestPacket request{
        {std::string(kBrokerIpcSchema), client, server_side, challenge_hex, digest,
         *compute_binding_digest(client, server_side, challenge, digest, wire.envelope.expires_at_monotonic_ms),
         wire.envelope.expires_at_monotonic_ms},
        wire};
    const std::string bytes = *encode_request_packet(request);
    if (!pipe_write_until(*pipe, std::as_bytes(std::span(bytes)), deadline)) return "request not sent";
    std::this_thread::sleep_for(300ms);
    const std::string control =
        encode_control_packet({std::string(kBrokerControlSchema), "sha256:" + std::string(64, '0'), true});
    if (!pipe_write_until(*pipe, std::as_bytes(std::span(control)), deadline)) return "control not sent";
    const auto response = pipe_read_until(*pipe, buffer, deadline);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::string(response ? "answered" : "no answer") + " " +
           std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  });
  EXPECT_EQ(text, "no answer 70");
}

TEST(MacroBrokerMode, OnlyTheSwitchAloneSelectsIt) {
  const std::vector<std::string> extra{std::string(kBrokerSwitch), "x"};
  EXPECT_EQ(macro_broker_main(extra), std::nullopt);
  EXPECT_EQ(macro_broker_main(std::span(extra).first(0)), std::nullopt);
  // The switch alone without the inherited secrets: a broker that fails before answering.
  EXPECT_EQ(macro_broker_main(std::span(extra).first(1)), kBrokerExitFailed);
}

TEST(MacroBrokerValues, LaunchSecretsReadBackExactlyAndRefuseAnythingElse) {
  const BrokerLaunchSecrets secrets{"pipe-a", std::string(64, 'c'), 4242, 18446744073709551615u};
  const auto text = encode_broker_launch_secrets(secrets);
  ASSERT_TRUE(text);
  EXPECT_EQ(decode_broker_launch_secrets(*text), secrets);
  EXPECT_FALSE(encode_broker_launch_secrets({"pipe\nb", "c", 1, 1}));
  EXPECT_FALSE(encode_broker_launch_secrets({"", "c", 1, 1}));
  for (const char* bad : {"p\nc\n1\n2", "p\nc\n1\n2\nextra\n", "p\nc\n-1\n2\n", "\nc\n1\n2\n",
                          "p\nc\n4294967296\n2\n", "p\nc\n1\n\n"}) {
    EXPECT_EQ(decode_broker_launch_secrets(bad), std::nullopt) << bad;
  }
}

TEST(MacroBrokerValues, DecimalsCodesAndDeadlines) {
  EXPECT_EQ(parse_unsigned_decimal("+42", UINT32_MAX), 42u);
  EXPECT_EQ(parse_unsigned_decimal("4294967295", UINT32_MAX), 4294967295u);
  for (const char* bad : {"-1", "", "+", "4294967296", "1 ", "0x10", "++1"}) {
    EXPECT_EQ(parse_unsigned_decimal(bad, UINT32_MAX), std::nullopt) << bad;
  }
  EXPECT_EQ(parse_unsigned_decimal("18446744073709551616", UINT64_MAX), std::nullopt);
  EXPECT_EQ(parse_broker_error_code("macro_process_timed_out"), MacroErrorCode::ProcessTimedOut);
  EXPECT_EQ(parse_broker_error_code("macro_job_cleanup_failed"), MacroErrorCode::JobCleanupFailed);
  EXPECT_EQ(parse_broker_error_code("macro_approval_rejected"), MacroErrorCode::ProcessUnavailable);
  EXPECT_EQ(parse_broker_error_code("nonsense"), MacroErrorCode::ProcessUnavailable);
  EXPECT_TRUE(deadline_from_monotonic_ms(tick_count_now_ms() + 1000));
  EXPECT_EQ(deadline_from_monotonic_ms(tick_count_now_ms() - 1000).error(), MacroErrorCode::AuthorizationInvalid);
  MacroBrokerHost host;
  auto expired = approved_wire(LaunchKind::SafePinned, "/bin/echo", {});
  expired.envelope.expires_at_monotonic_ms = tick_count_now_ms();
  EXPECT_EQ(host.spawn_macro_broker(peer_spec(), expired).error(), MacroErrorCode::AuthorizationInvalid);
  EXPECT_FALSE(host.broker_running());
}

}  // namespace
}  // namespace rararodar
