/*
 * Checks the two JSON records of the single-instance hand-over: the endpoint, which names the
 * owner process and its pipe, and the request sent to that owner. An endpoint passes three
 * separate steps: parsing looks at the keys and number ranges, is_valid_resident_endpoint at the
 * format of the values, and endpoint_matches_identity at whether they describe a given process. A
 * request has its values checked while it is parsed. Most tests take one good record and change a
 * single thing, so that a refusal has one cause.
 */
#include "resident/resident_endpoint.h"
#include "resident/resident_request.h"

#include <gtest/gtest.h>

#include <functional>

namespace rararodar {
namespace {

const std::string kUserHash = "40510175845988F13F6162ED8526F0B09F73384467FA855E1E79B44A56562A58";  // SHA-256 "1000"

// The two fill bytes differ so that swapped hashes would show, and 0x0c also shows that a small
// byte keeps its leading zero: it is written as "0C".
ProcessIdentity sample_identity() {
  ProcessIdentity identity;
  identity.process_id = 4242;
  identity.creation_time_100ns = 123456789;
  identity.session_id = 7;
  identity.user_sid = "1000";
  identity.image_path_sha256.fill(std::byte{0xab});
  identity.image_sha256.fill(std::byte{0x0c});
  return identity;
}

// Repeats a unit of several characters, which the std::string count constructor can't do:
// repeated("AB", 32) gives 64 digits.
std::string repeated(std::string_view unit, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += unit;
  return out;
}

// The pipe digits mix both cases on purpose, so a reader or writer that changed their case would
// fail the round trip.
Endpoint sample_endpoint() {
  return new_resident_endpoint(std::string(kResidentPipePrefix) + "0123456789abcdef0123456789ABCDEF", sample_identity());
}

TEST(ResidentEndpoint, WritesCompactJsonInFieldOrderAndReadsItBack) {
  const Endpoint endpoint = sample_endpoint();
  const std::string json = write_resident_endpoint(endpoint);
  // Compared as text, so key order, spacing and the upper-case hashes are all fixed. In JSON each
  // backslash of the pipe name is doubled.
  EXPECT_EQ(json, R"({"version":1,"pipe_name":"\\\\.\\pipe\\Rararodar.Native.0123456789abcdef0123456789ABCDEF",)"
                  R"("owner_process_id":4242,"owner_started_utc_ticks":123456789,"owner_session_id":7,)"
                  R"("owner_user_identity":")" +
                      kUserHash + R"(","owner_executable_identity":")" + repeated("AB", 32) + ":" +
                      repeated("0C", 32) + R"("})");
  // Counted without the JSON escapes: a prefix of 26 characters and 32 hex digits.
  EXPECT_EQ(endpoint.pipe_name.size(), 58u);
  EXPECT_EQ(parse_resident_endpoint(json), endpoint);
  EXPECT_TRUE(is_valid_resident_endpoint(endpoint));
  EXPECT_TRUE(endpoint_matches_identity(endpoint, sample_identity()));
}

TEST(ResidentEndpoint, ParseRefusesAnythingButTheSevenKeys) {
  const std::string good = write_resident_endpoint(sample_endpoint());
  // Changes the first match only. If `from` is not in the text, find gives npos and replace
  // throws, so a case can't quietly test the unchanged record.
  auto with = [&](std::string_view from, std::string_view to) {
    std::string text = good;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  // The number cases sit just outside their fields: 256 is one more than 8 bits hold, and
  // 4294967296 one more than 32 bits hold.
  const std::string cases[] = {
      with("{", R"({"comment":"x",)"),                                        // extra key
      with(R"("owner_session_id":7,)", ""),                                   // missing key
      with(R"("owner_session_id":7,)", R"("owner_session_id":7,"owner_session_id":7,)"),  // repeated key
      with(R"("version":1)", R"("version":256)"),                             // out of its 8 bits
      with(R"("owner_process_id":4242)", R"("owner_process_id":4294967296)"),
      with(R"("owner_process_id":4242)", R"("owner_process_id":-1)"),
      with(R"("owner_session_id":7)", R"("owner_session_id":"7")"),
      good + "x",
      good + "{}",
      "",
  };
  for (const auto& text : cases) EXPECT_FALSE(parse_resident_endpoint(text).has_value()) << text;
  // White space after the object is accepted, unlike the "x" and "{}" above.
  EXPECT_TRUE(parse_resident_endpoint(good + " \n").has_value());
  // Parsing lets another version through; the format check is what refuses it, as the table below
  // shows.
  EXPECT_TRUE(parse_resident_endpoint(with(R"("version":1)", R"("version":2)")).has_value());
}

TEST(ResidentEndpoint, FormatCheckTable) {
  struct Case {
    const char* name;
    std::function<void(Endpoint&)> change;
    bool valid;
  };
  const std::string prefix(kResidentPipePrefix);
  // Wrong values keep the right length where they can, so that length isn't what fails them:
  // "Nativx" is as long as "Native", and both misplaced colons leave 129 characters, 64 digits on
  // each side and the colon being the right form.
  const Case cases[] = {
      {"as made", [](Endpoint&) {}, true},
      {"upper-case pipe digits", [&](Endpoint& e) { e.pipe_name = prefix + std::string(32, 'F'); }, true},
      {"pipe name of 57", [&](Endpoint& e) { e.pipe_name = prefix + std::string(31, 'a'); }, false},
      {"pipe name of 59", [&](Endpoint& e) { e.pipe_name = prefix + std::string(33, 'a'); }, false},
      {"other prefix", [](Endpoint& e) { e.pipe_name = "\\\\.\\pipe\\Rararodar.Nativx." + std::string(32, 'a'); }, false},
      {"non-hex pipe digit", [&](Endpoint& e) { e.pipe_name = prefix + std::string(31, 'a') + "g"; }, false},
      {"version 2", [](Endpoint& e) { e.version = 2; }, false},
      {"process id 0", [](Endpoint& e) { e.owner_process_id = 0; }, false},
      {"start 0", [](Endpoint& e) { e.owner_started_utc_ticks = 0; }, false},
      {"session 0", [](Endpoint& e) { e.owner_session_id = 0; }, true},
      {"lower-case user hash", [](Endpoint& e) { e.owner_user_identity = std::string(64, 'a'); }, true},
      {"user hash of 63", [](Endpoint& e) { e.owner_user_identity.pop_back(); }, false},
      {"colon one early",
       [](Endpoint& e) { e.owner_executable_identity = std::string(63, 'A') + ":" + std::string(65, 'A'); }, false},
      {"colon one late",
       [](Endpoint& e) { e.owner_executable_identity = std::string(65, 'A') + ":" + std::string(63, 'A'); }, false},
      {"executable of 130", [](Endpoint& e) { e.owner_executable_identity += "A"; }, false},
  };
  for (const auto& c : cases) {
    // A fresh record for each case, so that changes don't add up.
    Endpoint endpoint = sample_endpoint();
    c.change(endpoint);
    EXPECT_EQ(is_valid_resident_endpoint(endpoint), c.valid) << c.name;
  }
}

TEST(ResidentEndpoint, MatchesOnlyTheIdentityItNamesByteForByte) {
  const ProcessIdentity self = sample_identity();
  Endpoint lower = sample_endpoint();
  // Still valid, since the format check takes hex digits of either case, but no longer equal to
  // the upper-case hash made from the identity.
  for (char& c : lower.owner_user_identity) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  EXPECT_TRUE(is_valid_resident_endpoint(lower));
  EXPECT_FALSE(endpoint_matches_identity(lower, self));
  ProcessIdentity later = self;
  // The same process id with another start time is another process, as the system uses ids again.
  later.creation_time_100ns += 1;
  EXPECT_FALSE(endpoint_matches_identity(sample_endpoint(), later));
  ProcessIdentity rebuilt = self;
  // Changes the second hash of the executable identity alone; the path hash before the colon stays
  // equal.
  rebuilt.image_sha256[0] = std::byte{1};
  EXPECT_FALSE(endpoint_matches_identity(sample_endpoint(), rebuilt));
}

TEST(ResidentRequest, TokenIsThirtyTwoLowerCaseHexDigitsAndFresh) {
  auto a = new_pipe_token();
  auto b = new_pipe_token();
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->size(), 32u);
  EXPECT_EQ(a->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*a, *b);
}

TEST(ResidentRequest, ParseTable) {
  const ResidentRequest good{1, "show", std::string(32, 'a'), 10, 20};
  const std::string json = *write_resident_request(good);
  EXPECT_EQ(json, R"({"version":1,"action":"show","nonce":")" + std::string(32, 'a') +
                      R"(","owner_process_id":10,"owner_started_utc_ticks":20})");
  EXPECT_EQ(parse_resident_request(json), good);
  // The run of 32 letters 'a' occurs only in the nonce, so replacing it leaves the other fields
  // alone.
  auto with = [&](std::string_view from, std::string_view to) {
    std::string text = json;
    text.replace(text.find(from), from.size(), to);
    return text;
  };
  struct Case {
    std::string text;
    bool accepted;
  };
  // The nonce is taken at 32 and 64 hex digits and refused at 31 and 65. The padded cases find the
  // size limit: the record has 123 characters, so 389 spaces bring it to the 512 still accepted,
  // and one more is refused although the JSON itself is unchanged.
  const Case cases[] = {
      {with(std::string(32, 'a'), std::string(32, 'A')), true},  // parses; the server compares it
      {with(std::string(32, 'a'), std::string(64, 'a')), true},
      {with(std::string(32, 'a'), std::string(31, 'a')), false},
      {with(std::string(32, 'a'), std::string(65, 'a')), false},
      {with(std::string(32, 'a'), std::string(31, 'a') + "z"), false},
      {with(R"("show")", R"("hide")"), false},
      {with(R"("version":1)", R"("version":2)"), false},
      {with("{", R"({"extra":0,)"), false},
      {with(R"("owner_process_id":10)", R"("owner_process_id":0)"), false},
      {with(R"("owner_started_utc_ticks":20)", R"("owner_started_utc_ticks":0)"), false},
      {json + std::string(512 - json.size(), ' '), true},
      {json + std::string(513 - json.size(), ' '), false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_resident_request(c.text).has_value(), c.accepted) << c.text;
  ResidentRequest huge = good;
  // The action alone is longer than the 512 characters the parser takes, so the writer must give
  // nothing rather than a text no reader accepts.
  huge.action = std::string(600, 'x');
  EXPECT_FALSE(write_resident_request(huge).has_value());
}

}  // namespace
}  // namespace rararodar
