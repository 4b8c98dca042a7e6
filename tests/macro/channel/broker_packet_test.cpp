#include "common/hex.h"
#include "macro/channel/broker_digest.h"
#include "macro/channel/broker_packet.h"
#include "macro/channel/process_request_bounds.h"

#include <gtest/gtest.h>


namespace rararodar {
namespace {

template <size_t N>
std::array<std::byte, N> counting(uint8_t from) {
  std::array<std::byte, N> out{};
  for (size_t i = 0; i < N; ++i) out[i] = static_cast<std::byte>(from + i);
  return out;
}

ProcessRequest sample_request() {
  ProcessRequest request;
  request.executable = {"/usr/bin/tool", 7, counting<16>(0), counting<32>(32)};
  request.arguments = {"-n", "h\xC3\xA9"};
  request.working_directory = "/tmp";
  request.limits = {5000, 1024, 2048, 1 << 20, 4000};
  request.allowed_exit_codes = {3, -1, 0, 3};
  return request;
}

ExecutionWire sample_wire() {
  ExecutionWire wire;
  wire.request = sample_request();
  wire.envelope.definition_hash = "sha256:" + std::string(64, 'd');
  wire.envelope.request_hash = *canonical_request_digest(LaunchKind::AdvancedRun, wire.request);
  wire.envelope.capability = Capability::ProcessExecuteAdvanced;
  wire.envelope.launch_kind = LaunchKind::AdvancedRun;
  wire.envelope.consent_epoch = counting<16>(1);
  wire.envelope.nonce = counting<16>(50);
  wire.envelope.expires_at_monotonic_ms = 90000;
  wire.envelope.execution_deadline_monotonic_ms = 85000;
  wire.security = security_policy_for(LaunchKind::AdvancedRun);
  return wire;
}

PeerIdentity peer(uint32_t pid, std::string digest_byte) {
  std::string image = "sha256:";
  for (int i = 0; i < 32; ++i) image += digest_byte;
  return PeerIdentity{pid, pid + 10u, 3, "1000", image};
}

TEST(CanonicalRequestDigest, MatchesAnIndependentComputationAndTellsLaunchKindsApart) {
  const auto request = sample_request();
  EXPECT_EQ(*canonical_request_digest(LaunchKind::AdvancedRun, request),
            "sha256:069609064ef62d0309720f5d5f5fd85aef33e77684f449beb7d15bb8f7ca8eb0");
  EXPECT_NE(*canonical_request_digest(LaunchKind::SafePinned, request),
            *canonical_request_digest(LaunchKind::AdvancedRun, request));
  auto reordered = request;
  reordered.arguments = {"h\xC3\xA9", "-n"};
  EXPECT_NE(*canonical_request_digest(LaunchKind::AdvancedRun, reordered),
            *canonical_request_digest(LaunchKind::AdvancedRun, request));
}

TEST(BrokerPackets, RoundTripAndStableEncoding) {
  RequestPacket request{{std::string(kBrokerIpcSchema), peer(10, "11"), peer(11, "22"), std::string(64, 'a'),
                         "sha256:" + std::string(64, '3'), "sha256:" + std::string(64, '4'), 90000},
                        sample_wire()};
  const auto bytes = encode_request_packet(request);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes->find(' '), std::string::npos);
  EXPECT_NE(bytes->find("\"allowed_exit_codes\":[-1,0,3]"), std::string::npos);
  const auto decoded = decode_request_packet(*bytes);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(*decoded, request);
  EXPECT_EQ(*encode_execution_wire(decoded->execution), *encode_execution_wire(request.execution));

  ProcessExecutionReceipt receipt;
  receipt.stdout_data = {std::byte{0}, std::byte{255}};
  receipt.stdout_bytes = 2;
  receipt.exit_code = -1;
  const ResponsePacket response{std::string(kBrokerResponseSchema), "sha256:x", receipt, std::nullopt};
  const std::string response_bytes = encode_response_packet(response);
  EXPECT_NE(response_bytes.find("\"stdout\":[0,255]"), std::string::npos);
  EXPECT_NE(response_bytes.find("\"exit_code\":-1"), std::string::npos);
  EXPECT_EQ(*decode_response_packet(response_bytes), response);

  const ReadyPacket ready{std::string(kBrokerReadySchema), std::string(64, 'f'), 18446744073709551615ULL};
  EXPECT_EQ(*decode_ready_packet(encode_ready_packet(ready)), ready);
  const ControlPacket control{std::string(kBrokerControlSchema), "sha256:y", true};
  EXPECT_EQ(*decode_control_packet(encode_control_packet(control)), control);

  auto bad_path = request;
  bad_path.execution.request.working_directory = "/tmp/\xFF";
  EXPECT_FALSE(encode_request_packet(bad_path));
}

TEST(BrokerPackets, ReceivedFormDoesNotChangeTheRequestDigest) {
  const ExecutionWire wire = sample_wire();
  std::string text = *encode_execution_wire(wire);
  const std::string expected = sha256_text(text);
  // Another member order at the top, white space, an escaped letter and a skipped key inside the envelope.
  const size_t envelope = text.find(",\"envelope\":");
  const size_t security = text.find(",\"security\":");
  std::string request_part = text.substr(1, envelope - 1);
  std::string envelope_part = text.substr(envelope + 1, security - envelope - 1);
  std::string security_part = text.substr(security + 1, text.size() - security - 2);
  envelope_part.insert(envelope_part.find('{') + 1, "\"later\":[[[{}]]],");
  security_part.replace(security_part.find("\"token\""), 7, "\"\\u0074oken\"");
  const std::string rewritten = "{ " + security_part + " ,\n" + envelope_part + "," + request_part + "}";
  const std::string packet_text = "{\"execution\":" + rewritten + ",\"auth\":{\"schema\":\"s\",\"client\":" +
                                  [] { std::string o; append_peer_identity(o, peer(1, "00")); return o; }() +
                                  ",\"broker\":" + [] { std::string o; append_peer_identity(o, peer(2, "00")); return o; }() +
                                  ",\"challengeHex\":\"c\",\"canonicalRequestSha256\":\"d\",\"bindingSha256\":\"b\","
                                  "\"expiresAtMonotonicMs\":1}}";
  const auto decoded = decode_request_packet(packet_text);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(sha256_text(*encode_execution_wire(decoded->execution)), expected);
}

TEST(BrokerPackets, DecodersRefuseWhatTheRulesRefuse) {
  const std::string ready_head = R"({"schema":"s","challengeHex":"c","readyAtMonotonicMs":)";
  struct Case {
    std::string text;
    bool accepted;
  };
  const Case ready_cases[] = {
      {ready_head + "1}", true},
      {" " + ready_head + "1}\n", true},
      {ready_head + "1,\"x\":1}", false},
      {R"({"Schema":"s","challengeHex":"c","readyAtMonotonicMs":1})", false},
      {ready_head + "1.0}", false},
      {ready_head + "1e3}", false},
      {ready_head + "-0}", false},
      {ready_head + "\"1\"}", false},
      {ready_head + "null}", false},
      {ready_head + "01}", false},
      {ready_head + "18446744073709551615}", true},
      {ready_head + "18446744073709551616}", false},
      {ready_head + "1} {}", false},
      {"\xEF\xBB\xBF" + ready_head + "1}", false},
      {"", false},
      {R"(["s","c",1])", true},
      {R"(["s","c"])", false},
      {R"(["s","c",1,2])", false},
      {R"({"schema":"s","schema":"s","challengeHex":"c","readyAtMonotonicMs":1})", false},
      {R"({"schema":"s\ud800","challengeHex":"c","readyAtMonotonicMs":1})", false},
      {"{\"schema\":\"a\x01\",\"challengeHex\":\"c\",\"readyAtMonotonicMs\":1}", false},
      {R"({"schema":"s","challengeHex":"c","readyAtMonotonicMs":1,})", false},
  };
  for (const auto& c : ready_cases) EXPECT_EQ(decode_ready_packet(c.text).has_value(), c.accepted) << c.text;

  const Case control_cases[] = {
      {R"(["s","d",true])", true},
      {R"({"schema":"s","canonicalRequestSha256":"d","cancel":1})", false},
      {R"({"schema":"s","canonicalRequestSha256":"d","cancel":"true"})", false},
  };
  for (const auto& c : control_cases) EXPECT_EQ(decode_control_packet(c.text).has_value(), c.accepted) << c.text;

  const auto both_absent = decode_response_packet(R"({"schema":"s","canonicalRequestSha256":"d"})");
  ASSERT_TRUE(both_absent);
  EXPECT_FALSE(both_absent->receipt || both_absent->error_code);
}

TEST(BrokerPackets, NestedRecordsSkipUnknownKeysButTheRestRefuse) {
  RequestPacket request{{std::string(kBrokerIpcSchema), peer(10, "11"), peer(11, "22"), "c", "d", "b", 1},
                        sample_wire()};
  const std::string good = *encode_request_packet(request);
  auto with = [&](std::string_view after, std::string_view insert) {
    std::string text = good;
    text.insert(text.find(after) + after.size(), insert);
    return text;
  };
  std::string deep = "\"deep\":";
  for (int i = 0; i < 10000; ++i) deep += '[';
  for (int i = 0; i < 10000; ++i) deep += ']';
  deep += ',';
  struct Case {
    const char* name;
    std::string text;
    bool accepted;
  };
  const Case cases[] = {
      {"unknown key in the executable", with("\"executable\":{", "\"x\":1,"), true},
      {"unknown key twice in the envelope", with("\"envelope\":{", "\"x\":1,\"x\":{\"y\":[]},"), true},
      {"deeply nested unknown value in the policy", with("\"security\":{", deep), true},
      {"capitalised limit key leaves the real one missing",
       [&] {
         std::string text = good;
         text.replace(text.find("\"timeout_ms\""), 12, "\"Timeout_ms\"");
         return text;
       }(),
       false},
      {"unknown key at the top of the execution", with("\"execution\":{", "\"x\":1,"), false},
      {"unknown key in the frame", with("\"auth\":{", "\"x\":1,"), false},
      {"unknown key in a peer", with("\"client\":{", "\"x\":1,"), false},
      {"declared key twice", with("\"envelope\":{", "\"nonce\":[],"), false},
      {"file id of 15 bytes",
       [&] {
         std::string text = good;
         text.replace(text.find("\"file_id\":[0,"), 13, "\"file_id\":[");
         return text;
       }(),
       false},
      {"exit code above i32",
       [&] {
         std::string text = good;
         text.replace(text.find("[-1,0,3]"), 8, "[2147483648]");
         return text;
       }(),
       false},
      {"unknown capability",
       [&] {
         std::string text = good;
         text.replace(text.find("\"ProcessExecuteAdvanced\""), 24, "\"SafePinned\"");
         return text;
       }(),
       false},
      {"capability in object form",
       [&] {
         std::string text = good;
         text.replace(text.find("\"ProcessExecuteAdvanced\""), 24, "{\"ProcessExecuteAdvanced\":null}");
         return text;
       }(),
       true},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_request_packet(c.text).has_value(), c.accepted) << c.name;
}

TEST(AuthenticatedRequestFrame, VerificationWalksEveryCheck) {
  const auto client = peer(10, "11");
  const auto broker = peer(11, "22");
  const auto challenge = counting<32>(100);
  const std::string digest = "sha256:" + std::string(64, '3');
  const auto binding = compute_binding_digest(client, broker, challenge, digest, 90000);
  ASSERT_TRUE(binding);
  EXPECT_EQ(*binding, "sha256:c72bb6195c46028f2ec29eeabe87f70a986160c880686d6569b3a4a70329d343");
  const AuthenticatedRequestFrame good{std::string(kBrokerIpcSchema), client, broker,
                                       hex_encode_lower(challenge),  digest, *binding, 90000};
  const uint64_t now = 70000;
  EXPECT_TRUE(verify_authenticated_request_frame(good, client, broker, challenge, digest, now));

  auto upper_challenge = good;
  for (auto& c : upper_challenge.challenge_hex) c = static_cast<char>(std::toupper(c));
  EXPECT_TRUE(verify_authenticated_request_frame(upper_challenge, client, broker, challenge, digest, now));

  EXPECT_FALSE(verify_authenticated_request_frame(good, client, broker, challenge, digest, 90000));
  EXPECT_FALSE(verify_authenticated_request_frame(good, client, broker, challenge, digest, 59999));
  EXPECT_TRUE(verify_authenticated_request_frame(good, client, broker, challenge, digest, 60000));
  EXPECT_FALSE(verify_authenticated_request_frame(good, broker, client, challenge, digest, now));
  auto other_binding = good;
  other_binding.binding_sha256.back() = '0';
  EXPECT_FALSE(verify_authenticated_request_frame(other_binding, client, broker, challenge, digest, now));
  auto other_challenge = counting<32>(1);
  EXPECT_FALSE(verify_authenticated_request_frame(good, client, broker, other_challenge, digest, now));
  EXPECT_FALSE(verify_authenticated_request_frame(good, client, broker, challenge, "sha256:" + std::string(64, 'A'), now));
  EXPECT_FALSE(compute_binding_digest(client, broker, challenge, "sha256:xyz", 1));
}

TEST(ChallengeHex, DecodesSixtyFourDigitsThatAreNotAllZero) {
  EXPECT_TRUE(decode_challenge_hex(std::string(64, 'A')));
  EXPECT_TRUE(decode_challenge_hex(std::string(64, 'a')));
  EXPECT_FALSE(decode_challenge_hex(std::string(63, 'a')));
  EXPECT_FALSE(decode_challenge_hex(std::string(65, 'a')));
  EXPECT_FALSE(decode_challenge_hex(std::string(63, 'a') + "g"));
  EXPECT_FALSE(decode_challenge_hex(std::string(64, '0')));
  EXPECT_TRUE(is_sha256_text("sha256:" + std::string(64, 'F')));
  EXPECT_FALSE(is_sha256_text("sha256:" + std::string(63, 'f')));
}

TEST(ResponseOutput, TheKeptOutputAlwaysFitsTheResponseReader) {
  ProcessExecutionReceipt receipt;
  ResponsePacket packet{std::string(kBrokerResponseSchema), "sha256:" + std::string(64, 'a'), receipt, std::nullopt};
  const std::vector<std::byte> output(262144, std::byte{255});
  const size_t kept = receipt_output_that_fits(packet, output);
  EXPECT_LT(kept, output.size());
  packet.receipt->stdout_data.assign(output.begin(), output.begin() + static_cast<std::ptrdiff_t>(kept));
  packet.receipt->stdout_bytes = kept;
  EXPECT_LE(encode_response_packet(packet).size(), kResponsePacketMaxBytes);
  EXPECT_GT(encode_response_packet(packet).size(), kResponsePacketMaxBytes - 30);
  packet.receipt->stdout_data.clear();
  const std::vector<std::byte> small(1000, std::byte{7});
  EXPECT_EQ(receipt_output_that_fits(packet, small), small.size());
}

TEST(SecurityPolicy, EachLaunchKindHasItsOwn) {
  const auto safe = security_policy_for(LaunchKind::SafePinned);
  const auto advanced = security_policy_for(LaunchKind::AdvancedRun);
  EXPECT_EQ(safe.token, TokenMode::LessPrivilegedAppContainer);
  EXPECT_TRUE(safe.network_denied);
  EXPECT_EQ(safe.active_process_limit, 1u);
  EXPECT_EQ(advanced.token, TokenMode::CurrentUserNonElevated);
  EXPECT_FALSE(advanced.network_denied);
  EXPECT_EQ(advanced.active_process_limit, 32u);
  EXPECT_EQ(capability_of(LaunchKind::AdvancedOpen), Capability::ProcessOpenAdvanced);
}

TEST(ProcessRequestBounds, TheFirstFailingGroupDecides) {
  using Change = void (*)(ProcessRequest&);
  struct Case {
    const char* name;
    Change change;
    std::optional<MacroErrorCode> expected;
  };
  constexpr auto identity = MacroErrorCode::ExecutableIdentityInvalid;
  constexpr auto boundary = MacroErrorCode::ProcessBoundaryInvalid;
  const Case cases[] = {
      {"as built", [](ProcessRequest&) {}, std::nullopt},
      {"relative executable", [](ProcessRequest& r) { r.executable.final_path = "bin/tool"; }, identity},
      {"executable through ..", [](ProcessRequest& r) { r.executable.final_path = "/usr/../bin/tool"; }, identity},
      {"executable folder", [](ProcessRequest& r) { r.executable.final_path = "/usr/bin/"; }, identity},
      {"zero file id", [](ProcessRequest& r) { r.executable.file_id = {}; }, identity},
      {"zero volume and too many arguments",
       [](ProcessRequest& r) {
         r.executable.volume_serial = 0;
         r.arguments.assign(65, "a");
       },
       identity},
      {"65 arguments", [](ProcessRequest& r) { r.arguments.assign(65, "a"); }, boundary},
      {"argument with NUL", [](ProcessRequest& r) { r.arguments = {std::string("a\0b", 3)}; }, boundary},
      {"working folder with .", [](ProcessRequest& r) { r.working_directory = "/tmp/./x"; }, boundary},
      {"timeout 999", [](ProcessRequest& r) { r.limits.timeout_ms = 999; }, boundary},
      {"processor time above the timeout", [](ProcessRequest& r) { r.limits.cpu_time_ms = 5001; }, boundary},
      {"stdout above the limit", [](ProcessRequest& r) { r.limits.stdout_bytes = 262145; }, boundary},
      {"no exit codes", [](ProcessRequest& r) { r.allowed_exit_codes.clear(); }, boundary},
  };
  for (const auto& c : cases) {
    ProcessRequest request = sample_request();
    c.change(request);
    const auto checked = check_process_request(request);
    if (c.expected) {
      ASSERT_FALSE(checked) << c.name;
      EXPECT_EQ(checked.error(), *c.expected) << c.name;
    } else {
      EXPECT_TRUE(checked) << c.name;
    }
  }
}

TEST(WirePeerIdentity, CarriesTheContentDigestAsText) {
  ProcessIdentity identity;
  identity.process_id = 12;
  identity.creation_time_100ns = 34;
  identity.session_id = 5;
  identity.user_sid = "1000";
  identity.image_sha256 = counting<32>(0xA0);
  const PeerIdentity wire = wire_peer_identity(identity);
  EXPECT_EQ(wire.process_id, 12u);
  EXPECT_EQ(wire.user_sid, "1000");
  EXPECT_EQ(wire.image_sha256, "sha256:" + hex_encode_lower(identity.image_sha256));
  EXPECT_TRUE(is_sha256_text(wire.image_sha256));
}

}  // namespace
}  // namespace rararodar
