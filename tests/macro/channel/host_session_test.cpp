#include "macro/channel/host_session.h"
#include "macro/channel/run_snapshot.h"
#include "macro_test_support.h"

#include <gtest/gtest.h>

#include <limits>

namespace rararodar {
namespace {

using test::counting_secret;
using test::kLaunchId;
using V = HostCallRefusal;
const HostCallAuthorization accepted;
HostCallAuthorization refused(HostCallRefusal why) { return std::unexpected(why); }

HostCallAuthorization allow_all(const HostBinding&, std::string_view) { return {}; }

class AuthorizeHostCall : public ::testing::Test {
 protected:
  HostRpcSession session = *new_host_rpc_session(counting_secret(), kLaunchId, 9, test::sample_binding());

  HostCallFrame call(uint64_t call_id, HostOperation op = test::text_operation(HostOperationKind::ClipReadText, ""),
                     HostBinding binding = test::sample_binding()) {
    return *build_host_call_frame(counting_secret(), kLaunchId, 9, call_id, std::move(binding), std::move(op));
  }
  HostCallAuthorization authorize(const HostCallFrame& frame, uint64_t now = 1000, bool cancelled = false,
                    const HostApiCheck& check = allow_all) {
    return authorize_host_call(session, frame, now, cancelled, check);
  }
};

TEST_F(AuthorizeHostCall, AcceptsTheSequenceAndRefusesReplayAndGaps) {
  EXPECT_EQ(authorize(call(2)), refused(V::OutOfSequence));
  EXPECT_EQ(session.next_call_id, 1u);
  const auto first = call(1);
  EXPECT_EQ(authorize(first), accepted);
  EXPECT_EQ(session.next_call_id, 2u);
  EXPECT_EQ(authorize(first), refused(V::OutOfSequence));
  EXPECT_EQ(authorize(call(3)), refused(V::OutOfSequence));
  EXPECT_EQ(authorize(call(2)), accepted);
}

TEST_F(AuthorizeHostCall, EachRefusalHasItsCodeAndLeavesTheSessionAlone) {
  auto bad_mac = call(1);
  bad_mac.mac.back() = bad_mac.mac.back() == '0' ? '1' : '0';
  auto bad_mac_and_sequence = call(5);
  bad_mac_and_sequence.mac = bad_mac.mac;
  auto other_request = *build_host_call_frame(counting_secret(), kLaunchId, 8, 1, test::sample_binding(),
                                              test::text_operation(HostOperationKind::ClipReadText, ""));
  auto over_limit = call(1);
  over_limit.operation = test::text_operation(HostOperationKind::ClipWriteText, std::string(262145, 'a'));
  over_limit.mac = host_call_mac(counting_secret(), over_limit);
  HostBinding wider = test::sample_binding();
  wider.declared_capabilities.insert("FileWrite");
  HostBinding later = test::sample_binding(60000);
  HostOperation write_file = test::text_operation(HostOperationKind::FsWriteText, "/p");
  write_file.second_text = "body";

  struct Case {
    const char* name;
    HostCallFrame frame;
    uint64_t now;
    bool cancelled;
    V expected;
  };
  const Case cases[] = {
      {"cancelled", call(1), 1000, true, V::Cancelled},
      {"deadline equal to now", call(1), 5000, false, V::OutOfSequence},
      {"wrong MAC", bad_mac, 1000, false, V::MacMismatch},
      {"wrong MAC and call id", bad_mac_and_sequence, 1000, false, V::OutOfSequence},
      {"another request", other_request, 1000, false, V::OutOfSequence},
      {"arguments over the limit", over_limit, 1000, false, V::ArgumentsRefused},
      {"binding that declares more than the run's", call(1, write_file, wider), 1000, false, V::OutOfSequence},
      {"binding with a later deadline", call(1, test::text_operation(HostOperationKind::ClipReadText, ""), later),
       1000, false, V::OutOfSequence},
      {"undeclared capability", call(1, write_file), 1000, false, V::CapabilityMissing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(authorize(c.frame, c.now, c.cancelled), refused(c.expected)) << c.name;
    EXPECT_EQ(session.next_call_id, 1u) << c.name;
  }
  EXPECT_EQ(authorize(call(1), 4999), accepted);
}

TEST_F(AuthorizeHostCall, CapabilityNamesAreExact) {
  HostBinding lower_case = test::sample_binding();
  lower_case.declared_capabilities = {"clipboardRead"};
  session.binding = lower_case;
  EXPECT_EQ(authorize(call(1, test::text_operation(HostOperationKind::ClipReadText, ""), lower_case)),
            refused(V::CapabilityMissing));
}

TEST_F(AuthorizeHostCall, HostApiNamesAreJudgedOnlyByTheRunsCheck) {
  HostOperation join;
  join.kind = HostOperationKind::PathJoin;
  join.texts = {"a"};
  EXPECT_EQ(authorize(call(1, join), 1000, false, unapproved_run_host_api_check), accepted);
  EXPECT_EQ(authorize(call(2), 1000, false, unapproved_run_host_api_check), refused(V::CapabilityMissing));
  auto refuse = [](const HostBinding&, std::string_view name) -> HostCallAuthorization {
    if (name == "path.join") return std::unexpected(HostCallRefusal::MacMismatch);
    return {};
  };
  EXPECT_EQ(authorize(call(2, join), 1000, false, refuse), refused(V::MacMismatch));
}

TEST(AuthorizeHostCallLimits, TheLastCallIdCannotBeFollowed) {
  auto session = *new_host_rpc_session(counting_secret(), kLaunchId, 1, test::sample_binding());
  const uint64_t last = std::numeric_limits<uint64_t>::max();
  session.next_call_id = last;
  const auto frame = *build_host_call_frame(counting_secret(), kLaunchId, 1, last, test::sample_binding(),
                                            test::text_operation(HostOperationKind::ClipReadText, ""));
  EXPECT_EQ(authorize_host_call(session, frame, 0, false, allow_all), refused(V::OutOfSequence));
  EXPECT_FALSE(new_host_rpc_session(counting_secret(), kLaunchId, 0, test::sample_binding()));
  EXPECT_FALSE(new_host_rpc_session(counting_secret(), kLaunchId.substr(2), 1, test::sample_binding()));
}

TEST(DecodeSecretHex, AcceptsEitherCaseAndRefusesZeroAndWrongLengths) {
  const std::string lower = "00112233445566778899aabbccddeeff00112233445566778899aabbccddeeff";
  std::string upper = lower;
  for (auto& c : upper) c = static_cast<char>(std::toupper(c));
  const auto a = decode_secret_hex(lower);
  const auto b = decode_secret_hex(upper);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->bytes, b->bytes);
  EXPECT_EQ(a->bytes[31], std::byte{0xff});
  EXPECT_FALSE(decode_secret_hex(std::string(64, '0')));
  EXPECT_FALSE(decode_secret_hex(lower.substr(1)));
  EXPECT_FALSE(decode_secret_hex(lower + "0"));
  EXPECT_FALSE(decode_secret_hex(lower.substr(1) + "g"));
}

TEST(RunSnapshot, LimitsAndOutputChoice) {
  EXPECT_FALSE(new_macro_run_snapshot("", {"text", "html", "image", "filepaths", "x"}, std::nullopt, {}));
  EXPECT_FALSE(new_macro_run_snapshot("", {}, std::nullopt, std::vector<std::string>(1025, "p")));
  EXPECT_FALSE(new_macro_run_snapshot("", {}, std::nullopt, {std::string("a\0b", 3)}));
  EXPECT_TRUE(new_macro_run_snapshot("", {}, std::string(262144, 'h'), {}));
  EXPECT_FALSE(new_macro_run_snapshot("", {}, std::string(262145, 'h'), {}));
  EXPECT_TRUE(new_text_input_snapshot("").formats.empty());
  EXPECT_EQ(new_text_input_snapshot("x").formats, std::vector<std::string>{"text"});

  auto written = new_text_input_snapshot("input");
  written.text = "written";
  written.text_written = true;
  EXPECT_EQ(run_output_text(written, std::string("script")), "written");
  EXPECT_EQ(run_output_text(new_text_input_snapshot("input"), std::string("script")), "script");
  EXPECT_EQ(run_output_text(new_text_input_snapshot("input"), std::nullopt), "input");
}

}  // namespace
}  // namespace rararodar
