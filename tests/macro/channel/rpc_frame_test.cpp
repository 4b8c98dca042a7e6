/*
 * Pins down the frames exchanged over the macro host channel: first the HMAC beneath them, then
 * the handshake, the host call and the host response. Golden values fix the exact bytes and MACs,
 * so a change in member order, escaping or schema text fails here. For calls and responses,
 * building, serializing, parsing and verifying are tested as separate steps: the parser judges
 * shape and size, while verification judges the MAC and, for responses, the expected ids. The last
 * test covers the size limits on host values, which count encoded bytes.
 */
#include "common/digest.h"
#include "common/hex.h"
#include "macro/channel/rpc_frame.h"
#include "macro_test_support.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

using test::counting_secret;
using test::kLaunchId;

// Dereferences the decode result unchecked, so pass well-formed hex constants only.
std::vector<std::byte> bytes_of_hex(std::string_view hex) { return *hex_decode(hex); }

TEST(HmacSha256, MatchesTheStandardVectors) {
  struct Vector {
    std::string key_hex;
    std::string data_hex;
    std::string mac_hex;
  };
  // Two hex digits make one byte, so this is a key of 131 bytes of 0xaa. It exceeds SHA-256's
  // 64-byte block, which makes HMAC hash the key first; the shorter keys below do not reach that
  // path.
  const std::string aa131(131 * 2, 'a');
  std::string cd50;
  for (int i = 0; i < 50; ++i) cd50 += "cd";
  // Keys and data are hex text. For example, forty 'a' digits decode to 20 key bytes of 0xaa, and
  // a hundred 'd' digits to 50 data bytes of 0xdd.
  const Vector vectors[] = {
      {"0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b0b", "4869205468657265",
       "b0344c61d8db38535ca8afceaf0bf12b881dc200c9833da726e9376c2e32cff7"},
      {"4a656665", "7768617420646f2079612077616e7420666f72206e6f7468696e673f",
       "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843"},
      {std::string(40, 'a'), std::string(100, 'd'),
       "773ea91e36800e46854db8ebd09181a72959098b3ef8c122d9635514ced565fe"},
      {"0102030405060708090a0b0c0d0e0f10111213141516171819", cd50,
       "82558a389a443c0ea4cc819899f2083a85f0faa3e578f8077a2e3ff46729665b"},
      {aa131,
       "54657374205573696e67204c6172676572205468616e20426c6f636b2d53697a65204b6579202d2048617368204b6579204669727374",
       "60e431591ee0b67f0d8a26aacbf5b77f8e0bc6213728c5140546040f0ee37f54"},
  };
  for (const auto& v : vectors) {
    SCOPED_TRACE(v.mac_hex);
    const auto key = bytes_of_hex(v.key_hex);
    const auto data = bytes_of_hex(v.data_hex);
    EXPECT_EQ(hex_encode_lower(hmac_sha256(key, data)), v.mac_hex);
  }
}

TEST(HandshakeFrame, GoldenCompactBytesAreExactlyTheFixedSize) {
  const auto frame = build_handshake_frame(counting_secret(), kLaunchId, HostRole::Worker);
  ASSERT_TRUE(frame);
  const std::string bytes = serialize_handshake_frame(*frame);
  // The sum is 11 for the opening up to the schema text, 27 for that text, 14 + 64 for the launch
  // id, 10 + 6 for the role, 9 + 71 for the MAC and 2 to close. "Worker" and "Parent" both have
  // six letters, so the role does not alter the size.
  EXPECT_EQ(bytes.size(), 214u);
  EXPECT_EQ(bytes, "{\"schema\":\"rararodar-macro-host-rpc-v1\",\"launchId\":\"" + kLaunchId +
                       "\",\"role\":\"Worker\",\"mac\":\"sha256:"
                       "3405f723be902f9ea0004cc7b7d14ef901ebc4b641d420a550f94db2c12ae390\"}");
  const auto parent = build_handshake_frame(counting_secret(), kLaunchId, HostRole::Parent);
  ASSERT_TRUE(parent);
  // Secret and launch id are the same as above, so the different MAC shows that the role is part
  // of what is authenticated.
  EXPECT_EQ(parent->mac, "sha256:471addca1b20b85abf148b2ab00512dedbc533c892f6268cba2d82409a17c3c7");
}

TEST(HandshakeFrame, VerificationRefusesTamperedFrames) {
  const auto secret = counting_secret();
  const HandshakeFrame good = *build_handshake_frame(secret, kLaunchId, HostRole::Worker);
  EXPECT_TRUE(verify_handshake_frame(good, secret, kLaunchId, HostRole::Worker));

  HandshakeFrame last_digit = good;
  // Picks a digit that differs from the present one; a fixed replacement could equal it and leave
  // the frame untouched.
  last_digit.mac.back() = last_digit.mac.back() == '0' ? '1' : '0';
  HandshakeFrame upper = good;
  // Starts at 7 to skip the "sha256:" prefix. The digits keep their numeric value, so a refusal
  // shows that the MAC must match in its lower-case text form.
  for (size_t i = 7; i < upper.mac.size(); ++i) upper.mac[i] = static_cast<char>(std::toupper(upper.mac[i]));
  HandshakeFrame short_mac = good;
  short_mac.mac.pop_back();
  HandshakeFrame other_schema = good;
  // The MAC is left as it was, so this frame differs from the good one in its schema text alone.
  other_schema.schema.back() = '2';
  for (const auto* frame : {&last_digit, &upper, &short_mac, &other_schema}) {
    EXPECT_EQ(verify_handshake_frame(*frame, secret, kLaunchId, HostRole::Worker).error(), FrameCheckError::Refused);
  }
  // A correct MAC for its own role never passes as the other end's frame.
  EXPECT_EQ(verify_handshake_frame(good, secret, kLaunchId, HostRole::Parent).error(), FrameCheckError::Refused);
  // Launch ids compare byte for byte: an upper-case id builds but does not verify against the lower-case one.
  std::string upper_id = kLaunchId;
  for (auto& c : upper_id) c = static_cast<char>(std::toupper(c));
  const auto upper_frame = build_handshake_frame(secret, upper_id, HostRole::Worker);
  ASSERT_TRUE(upper_frame);
  EXPECT_EQ(verify_handshake_frame(*upper_frame, secret, kLaunchId, HostRole::Worker).error(), FrameCheckError::Refused);
  // Dropping one character leaves 63 digits, which is too short. The next case restores the length
  // to 64 with a character that is not hex, so length and alphabet are each tested alone.
  EXPECT_FALSE(build_handshake_frame(secret, kLaunchId.substr(1), HostRole::Worker));
  EXPECT_FALSE(build_handshake_frame(secret, kLaunchId.substr(1) + "g", HostRole::Worker));
}

// Builds the call whose MAC is pinned below. The capabilities are given out of order and with a
// duplicate, and the text holds a quote, a newline, a control character, a two-byte UTF-8 letter
// and a slash, so that sorting and each kind of escaping affect the MAC. Changing any of these
// values means a new golden MAC.
HostCallFrame golden_call() {
  HostBinding binding;
  binding.deadline_monotonic_ms = 5000;
  binding.definition_hash = "sha256:";
  for (int i = 0; i < 32; ++i) binding.definition_hash += "ab";
  for (int i = 0; i < 16; ++i) binding.consent_epoch += "cd";
  binding.declared_capabilities = {"ClipboardWrite", "AiTextGeneration", "ClipboardWrite"};
  auto op = test::text_operation(HostOperationKind::ClipWriteText, "a\"b\n\x01\xC3\xA9/");
  return *build_host_call_frame(counting_secret(), kLaunchId, 1, 1, binding, op);
}

TEST(HostCallFrame, MacIsOverTheCompactJsonWithMinimalEscaping) {
  const HostCallFrame frame = golden_call();
  EXPECT_EQ(frame.mac, "sha256:760e583732121b5a7e734b0661db92c3acda8bd9bbdb2ec84201631223f6e67e");
  const std::string json = serialize_host_call_frame(frame);
  // Three names went in. The output is sorted and ClipboardWrite appears once.
  EXPECT_NE(json.find(R"("declaredCapabilities":["AiTextGeneration","ClipboardWrite"])"), std::string::npos);
  EXPECT_NE(json.find("{\"clipWriteText\":{\"text\":\"a\\\"b\\n\\u0001\xC3\xA9/\"}}"), std::string::npos);
}

TEST(HostCallFrame, ReceivedFormDoesNotMatterBecauseTheMacIsRebuiltFromValues) {
  const auto secret = counting_secret();
  const HostCallFrame frame = golden_call();
  const std::string reordered =
      " {\"mac\" : \"" + frame.mac + "\",\n\t\"operation\":{\"clipWriteText\":{\"text\":\"a\\\"b\\n\\u0001\\u00e9\\/\"}},"
      "\"binding\":{\"deadlineMonotonicMs\":5000,\"declaredCapabilities\":[\"ClipboardWrite\",\"AiTextGeneration\","
      "\"ClipboardWrite\"],\"consentEpoch\":\"" + frame.binding.consent_epoch + "\",\"definitionHash\":\"" +
      frame.binding.definition_hash + "\"},\"callId\":1,\"requestId\":1,\"launchId\":\"" + kLaunchId +
      "\",\"\\u0073chema\":\"rararodar-macro-host-rpc-v1\"}\r\n";
  const auto parsed = parse_host_call_frame(reordered);
  ASSERT_TRUE(parsed);
  EXPECT_TRUE(verify_host_call_mac(*parsed, secret));
  EXPECT_EQ(parsed->binding, frame.binding);

  // Alters the parsed value and keeps the old MAC, which shows that the operation's text is
  // covered.
  auto tampered = *parsed;
  tampered.operation.text += "x";
  EXPECT_EQ(verify_host_call_mac(tampered, secret).error(), FrameCheckError::Refused);
}

TEST(HostCallFrame, ParserRefusesMalformedMessages) {
  const std::string good = serialize_host_call_frame(golden_call());
  ASSERT_TRUE(parse_host_call_frame(good));
  // Cuts at the MAC, the last member, and puts back the closing brace, so the text stays valid
  // JSON and fails for the missing member.
  const std::string without_mac = good.substr(0, good.find(",\"mac\"")) + "}";
  const std::string eighth_member = good.substr(0, good.size() - 1) + ",\"extra\":1}";
  // The repeated callId has the same value as the first, so the repetition alone is enough for a
  // refusal.
  const std::string repeated = good.substr(0, good.size() - 1) + ",\"callId\":1}";
  // Also covers text after the frame, be it a second object or a stray letter, and a UTF-8 byte
  // order mark in front of it.
  const std::string cases[] = {"", without_mac, eighth_member, repeated, good + " {}", good + "x",
                               "\xEF\xBB\xBF" + good, std::string(393217, ' ')};
  for (const auto& message : cases) {
    SCOPED_TRACE(message.substr(0, 60));
    EXPECT_FALSE(parse_host_call_frame(message));
  }
  // Padding up to the limit is still one frame.
  EXPECT_TRUE(parse_host_call_frame(good + std::string(kHostFrameMaxBytes - good.size(), ' ')));
}

TEST(HostCallFrame, BuilderRefusesInvalidInput) {
  const auto secret = counting_secret();
  const auto op = test::text_operation(HostOperationKind::ClipWriteText, "x");
  // Neither of the two call numbers may be zero; each is tried with the other one valid.
  EXPECT_FALSE(build_host_call_frame(secret, kLaunchId, 0, 1, test::sample_binding(), op));
  EXPECT_FALSE(build_host_call_frame(secret, kLaunchId, 1, 0, test::sample_binding(), op));
  EXPECT_FALSE(build_host_call_frame(secret, "abc", 1, 1, test::sample_binding(), op));
  // The limit on a text is 262144 encoded bytes. The first text is one byte over. The second has
  // only 131073 characters, but each quote is written as two bytes, giving 262146.
  EXPECT_FALSE(build_host_call_frame(secret, kLaunchId, 1, 1, test::sample_binding(),
                                     test::text_operation(HostOperationKind::ClipWriteText, std::string(262145, 'a'))));
  EXPECT_FALSE(build_host_call_frame(secret, kLaunchId, 1, 1, test::sample_binding(),
                                     test::text_operation(HostOperationKind::ClipWriteText, std::string(131073, '"'))));
  // Arguments within their own limits whose frame would still be too long for the host to read.
  HostOperation join;
  join.kind = HostOperationKind::PathJoin;
  join.texts = std::vector<std::string>(2, std::string(262144, 's'));
  EXPECT_FALSE(build_host_call_frame(secret, kLaunchId, 1, 1, test::sample_binding(), join));
  // With one text left the frame fits, and it must then also parse: what the builder returns has
  // to be readable at the other end.
  join.texts.pop_back();
  const auto fits = build_host_call_frame(secret, kLaunchId, 1, 1, test::sample_binding(), join);
  ASSERT_TRUE(fits);
  EXPECT_TRUE(parse_host_call_frame(serialize_host_call_frame(*fits)));
}

TEST(HostResponseFrame, RoundTripsAndVerifiesOnlyTheExpectedCall) {
  const auto secret = counting_secret();
  HostValue value{HostValueKind::TextArray, {}, {"one", "t\xC3\xA9o"}, false};
  const auto frame = build_host_response_frame(secret, kLaunchId, 7, 3, value);
  ASSERT_TRUE(frame);
  const auto parsed = parse_host_response_frame(serialize_host_response_frame(*frame));
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->value, value);
  EXPECT_TRUE(verify_host_response_frame(*parsed, secret, kLaunchId, 7, 3));
  // A valid frame for call 3 of request 7 must not answer another call. Each number is changed on
  // its own, so both have to be compared.
  EXPECT_EQ(verify_host_response_frame(*parsed, secret, kLaunchId, 7, 4).error(), FrameCheckError::Refused);
  EXPECT_EQ(verify_host_response_frame(*parsed, secret, kLaunchId, 8, 3).error(), FrameCheckError::Refused);

  // An error code is refused even under a MAC that covers it.
  auto with_error = *parsed;
  with_error.error_code = "boom";
  // Without a recomputed MAC the frame would be refused as tampered, and the error code check
  // would go untested.
  with_error.mac = host_response_mac(secret, with_error.schema, kLaunchId, 7, 3, with_error.value, with_error.error_code);
  EXPECT_EQ(verify_host_response_frame(with_error, secret, kLaunchId, 7, 3).error(), FrameCheckError::Refused);

  // A response may carry no value at all, and that still builds and verifies.
  const auto no_value = build_host_response_frame(secret, kLaunchId, 7, 3, std::nullopt);
  ASSERT_TRUE(no_value);
  EXPECT_TRUE(verify_host_response_frame(*no_value, secret, kLaunchId, 7, 3));
  EXPECT_FALSE(build_host_response_frame(secret, kLaunchId, 0, 3, std::nullopt));
}

TEST(HostResponseFrame, ReaderAcceptsOptionalMembersAndValueBeforeKind) {
  // The schema, launch id and MAC are dummies that could not verify. The parser accepts them
  // because it looks at structure only, so a parsed frame must still be verified before use.
  const std::string head = "{\"schema\":\"s\",\"launchId\":\"l\",\"requestId\":1,\"callId\":2,\"mac\":\"m\"";
  auto bare = parse_host_response_frame(head + "}");
  ASSERT_TRUE(bare);
  EXPECT_FALSE(bare->value);
  EXPECT_FALSE(bare->error_code);
  // The type of "value" depends on "kind", so a reader that meets the value first has to hold it
  // until the kind is known.
  auto value_first = parse_host_response_frame(head + ",\"value\":{\"value\":true,\"kind\":\"bool\"}}");
  ASSERT_TRUE(value_first);
  EXPECT_TRUE(value_first->value->flag);
  // In turn: an error code that is not text, a value whose type contradicts its kind, a kind
  // without a value, and an unknown member inside the value.
  const std::string refused[] = {
      head + ",\"errorCode\":5}",
      head + ",\"value\":{\"kind\":\"bool\",\"value\":\"true\"}}",
      head + ",\"value\":{\"kind\":\"bool\"}}",
      head + ",\"value\":{\"kind\":\"text\",\"value\":\"a\",\"x\":1}}",
  };
  for (const auto& message : refused) EXPECT_FALSE(parse_host_response_frame(message)) << message;
  // Arrays give the members by position: schema, launch id, request id, call id, value, error
  // code, MAC. The nested value is an array too, and null stands for no error code.
  auto array_form = parse_host_response_frame("[\"s\",\"l\",1,2,[\"text\",\"hi\"],null,\"m\"]");
  ASSERT_TRUE(array_form);
  EXPECT_EQ(array_form->value->text, "hi");
}

TEST(HostValueLimits, CountEncodedBytesAndNul) {
  // Limits count the text as the frame carries it: a quote takes two bytes, a control character six.
  EXPECT_TRUE(host_value_within_limits(HostValue{HostValueKind::Text, std::string(131072, '"'), {}, false}));
  // 131072 quotes encode to exactly 262144 bytes and pass; one more makes 262146. In the next
  // line, 43691 control characters at six bytes each also come to 262146.
  EXPECT_FALSE(host_value_within_limits(HostValue{HostValueKind::Text, std::string(131073, '"'), {}, false}));
  EXPECT_FALSE(host_value_within_limits(HostValue{HostValueKind::Text, std::string(43691, '\x01'), {}, false}));
  auto text = [](size_t n) { return HostValue{HostValueKind::Text, std::string(n, 'a'), {}, false}; };
  auto texts = [](std::vector<std::string> list) { return HostValue{HostValueKind::TextArray, {}, std::move(list), false}; };
  EXPECT_TRUE(host_value_within_limits(text(262144)));
  EXPECT_FALSE(host_value_within_limits(text(262145)));
  // The explicit length 3 keeps the NUL inside the string; without it the text would end after
  // "a". A NUL is refused however short the text is.
  EXPECT_FALSE(host_value_within_limits(HostValue{HostValueKind::Text, std::string("a\0b", 3), {}, false}));
  // A list may hold 1024 items. These are tiny, so the count decides here and not the size.
  EXPECT_TRUE(host_value_within_limits(texts(std::vector<std::string>(1024, "x"))));
  EXPECT_FALSE(host_value_within_limits(texts(std::vector<std::string>(1025, "x"))));
  // The items of a list share one budget of 262144 bytes. In the second case each item is well
  // within the limit for a single text, but 131072 + 131073 is one byte over.
  EXPECT_TRUE(host_value_within_limits(texts({std::string(131072, 'a'), std::string(131072, 'b')})));
  EXPECT_FALSE(host_value_within_limits(texts({std::string(131072, 'a'), std::string(131073, 'b')})));
}

}  // namespace
}  // namespace rararodar
