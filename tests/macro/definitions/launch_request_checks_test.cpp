/*
 * Runs the checks made before a process launch against tables of small changes. A request or
 * launch message is built valid, altered, and the resulting error code compared, with an empty
 * optional standing for acceptance. check_process_request sees the request alone, while
 * verify_launch_request also gets the envelope, the security policy and two clock readings. A
 * refusal says something about the altered field only while the unaltered baseline passes, which
 * is why both suites test that baseline too.
 */
#include "macro/definitions/launch_request_checks.h"

#include "macro/channel/broker_digest.h"
#include "macro/channel/process_request_bounds.h"

#include <gtest/gtest.h>

#include <functional>

namespace rararodar {
namespace {

using R = MacroErrorCode;

// Every value sits inside its bound, so that a case can break one rule at a time. The file id and
// the digest need a non-zero byte because all-zero ones are refused, and the empty third argument
// shows that an empty argument is accepted.
ProcessRequest valid_request() {
  ProcessRequest request;
  request.executable.final_path = "/usr/bin/tr";
  request.executable.volume_serial = 2049;
  request.executable.file_id[15] = std::byte{1};
  request.executable.sha256[0] = std::byte{1};
  request.arguments = {"a-z", "A-Z", ""};
  request.working_directory = "/tmp";
  request.limits = {10'000, 262'144, 262'144, 1 << 26, 10'000};
  request.allowed_exit_codes = {0};
  return request;
}

// Works on a fresh request per call, so changes from one case do not carry over into the next.
std::optional<R> refusal(const std::function<void(ProcessRequest&)>& change) {
  auto request = valid_request();
  change(request);
  auto result = check_process_request(request);
  if (result) return std::nullopt;
  return result.error();
}

TEST(ProcessRequestCheck, LimitsTable) {
  struct Case {
    const char* what;
    std::function<void(ProcessRequest&)> change;
    std::optional<R> expected;
  };
  // Nine arguments of 30,000 bytes make 270,000, over the total of 262,144, although their count
  // and single lengths are allowed. The timeout of 999 takes the CPU time down with it, because a
  // CPU time above the timeout is refused with the same code and would hide which rule fired. The
  // NUL case passes the length 3 explicitly, or the string would end after "a". The exit code loop
  // finds 0 already present and adds 1 to 64, which makes 65.
  const Case cases[] = {
      {"valid", [](auto&) {}, std::nullopt},
      {"64 arguments", [](auto& r) { r.arguments.assign(64, "x"); }, std::nullopt},
      {"65 arguments", [](auto& r) { r.arguments.assign(65, "x"); }, R::ProcessBoundaryInvalid},
      {"argument of 32,768 bytes", [](auto& r) { r.arguments = {std::string(32'768, 'a')}; }, std::nullopt},
      {"argument of 32,769 bytes", [](auto& r) { r.arguments = {std::string(32'769, 'a')}; }, R::ProcessBoundaryInvalid},
      {"arguments over 262,144 bytes in total", [](auto& r) { r.arguments.assign(9, std::string(30'000, 'a')); },
       R::ProcessBoundaryInvalid},
      {"NUL in an argument", [](auto& r) { r.arguments = {std::string("a\0b", 3)}; }, R::ProcessBoundaryInvalid},
      {"timeout 999", [](auto& r) { r.limits.timeout_ms = 999, r.limits.cpu_time_ms = 999; }, R::ProcessBoundaryInvalid},
      {"timeout 30001", [](auto& r) { r.limits.timeout_ms = 30'001; }, R::ProcessBoundaryInvalid},
      {"cpu time 0", [](auto& r) { r.limits.cpu_time_ms = 0; }, R::ProcessBoundaryInvalid},
      {"cpu time over the timeout", [](auto& r) { r.limits.cpu_time_ms = 10'001; }, R::ProcessBoundaryInvalid},
      {"no memory limit", [](auto& r) { r.limits.memory_bytes = 0; }, R::ProcessBoundaryInvalid},
      {"stdout over the limit", [](auto& r) { r.limits.stdout_bytes = 262'145; }, R::ProcessBoundaryInvalid},
      {"no exit codes", [](auto& r) { r.allowed_exit_codes.clear(); }, R::ProcessBoundaryInvalid},
      {"65 exit codes", [](auto& r) { for (int32_t code = 0; code < 65; ++code) r.allowed_exit_codes.insert(code); }, R::ProcessBoundaryInvalid},
      {"working folder with ..", [](auto& r) { r.working_directory = "/tmp/../etc"; }, R::ProcessBoundaryInvalid},
      {"relative working folder", [](auto& r) { r.working_directory = "tmp"; }, R::ProcessBoundaryInvalid},
      {"executable ending in a separator", [](auto& r) { r.executable.final_path = "/usr/bin/"; },
       R::ExecutableIdentityInvalid},
      {"executable with a . component", [](auto& r) { r.executable.final_path = "/usr/./bin/tr"; },
       R::ExecutableIdentityInvalid},
      {"all-zero digest", [](auto& r) { r.executable.sha256 = {}; }, R::ExecutableIdentityInvalid},
      {"all-zero file id", [](auto& r) { r.executable.file_id = {}; }, R::ExecutableIdentityInvalid},
      {"no volume", [](auto& r) { r.executable.volume_serial = 0; }, R::ExecutableIdentityInvalid},
  };
  for (const auto& c : cases) EXPECT_EQ(refusal(c.change), c.expected) << c.what;
}

class LaunchVerification : public ::testing::Test {
 protected:
  static constexpr uint64_t received = 1'000'000;
  // Hash, capability and policy are all derived from the same kind, so the parts agree for either
  // launch kind. The hash is taken once the request is filled in; a test that edits the request
  // afterwards leaves it stale.
  ExecutionWire launch(LaunchKind kind = LaunchKind::SafePinned) {
    ExecutionWire l;
    l.request = valid_request();
    l.envelope.protocol_version = 1;
    l.envelope.definition_hash = "sha256:" + std::string(64, 'a');
    l.envelope.request_hash = *canonical_request_digest(kind, l.request);
    l.envelope.capability = capability_of(kind);
    l.envelope.launch_kind = kind;
    l.envelope.consent_epoch[0] = std::byte{1};
    l.envelope.nonce[0] = std::byte{1};
    l.envelope.expires_at_monotonic_ms = received + 20'000;
    // The deadline has to equal the earlier of receipt plus timeout and expiry: here the smaller
    // of 10,000 and 20,000 ms after receipt.
    l.envelope.execution_deadline_monotonic_ms = received + 10'000;
    l.security = security_policy_for(kind);
    return l;
  }
  // The clock reading defaults to 5 ms after receipt, well before the expiry and deadline that
  // launch() sets.
  std::optional<R> verify(const ExecutionWire& l, uint64_t now = received + 5) {
    auto result = verify_launch_request(l, received, now);
    if (result) return std::nullopt;
    return result.error();
  }
};

TEST_F(LaunchVerification, AcceptsOnlyAnExactEnvelopeAndPolicy) {
  EXPECT_EQ(verify(launch()), std::nullopt);
  EXPECT_EQ(verify(launch(LaunchKind::AdvancedRun)), std::nullopt);

  struct Case {
    const char* what;
    std::function<void(ExecutionWire&)> change;
    R expected;
  };
  // The 65 arguments also make the request hash stale, yet the bounds code is expected, so the
  // bounds must be reported ahead of the hash mismatch. The remaining cases share one code, which
  // leaves the case text as the way to tell them apart.
  const Case cases[] = {
      {"expired", [](auto& l) { l.envelope.expires_at_monotonic_ms = received + 5; }, R::AuthorizationInvalid},
      {"deadline not the smaller bound", [](auto& l) { l.envelope.execution_deadline_monotonic_ms += 1; },
       R::AuthorizationInvalid},
      {"request out of bounds", [](auto& l) { l.request.arguments.assign(65, "x"); }, R::ProcessBoundaryInvalid},
      {"protocol 2", [](auto& l) { l.envelope.protocol_version = 2; }, R::AuthorizationInvalid},
      {"capability of another launch kind",
       [](auto& l) { l.envelope.capability = Capability::ProcessExecuteAdvanced; }, R::AuthorizationInvalid},
      {"upper-case definition hash", [](auto& l) { l.envelope.definition_hash = "sha256:" + std::string(64, 'A'); },
       R::AuthorizationInvalid},
      {"zero nonce", [](auto& l) { l.envelope.nonce = {}; }, R::AuthorizationInvalid},
      {"zero consent epoch", [](auto& l) { l.envelope.consent_epoch = {}; }, R::AuthorizationInvalid},
      {"request hash mismatch", [](auto& l) { l.envelope.request_hash = "sha256:" + std::string(64, 'c'); },
       R::AuthorizationInvalid},
      {"network allowed for a pinned launch", [](auto& l) { l.security.network_denied = false; }, R::AuthorizationInvalid},
      {"wider process limit", [](auto& l) { l.security.active_process_limit = 2; }, R::AuthorizationInvalid},
  };
  for (const auto& c : cases) {
    auto l = launch();
    c.change(l);
    EXPECT_EQ(verify(l), c.expected) << c.what;
  }
  // When the authorization expires at 4,000 ms, before the 10,000 ms timeout, the expiry is the
  // smaller bound and the deadline must follow it.
  auto short_window = launch();
  short_window.envelope.expires_at_monotonic_ms = received + 4'000;
  short_window.envelope.execution_deadline_monotonic_ms = received + 4'000;
  EXPECT_EQ(verify(short_window), std::nullopt);
}

}  // namespace
}  // namespace rararodar
