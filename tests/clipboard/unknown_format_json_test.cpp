/*
 * Checks how the summary of an unknown clipboard format is written as JSON, read back and put into
 * one line of text. The reader is strict and gives a summary or an error text, so accepted and
 * refused inputs sit in two tables. The describing function takes the same kind of JSON but falls
 * back to defaults where the reader would refuse.
 */
#include "clipboard/unknown_format_json.h"

#include <gtest/gtest.h>

namespace rararodar {
namespace {

using nlohmann::json;

// std::byte has no implicit conversion from int, so each value is cast; values must stay within 0
// to 255, as the cast drops higher bits.
std::vector<std::byte> bytes_of(std::initializer_list<int> values) {
  std::vector<std::byte> bytes;
  for (int v : values) bytes.push_back(static_cast<std::byte>(v));
  return bytes;
}

// An absent member is written as null and keeps its key. nlohmann::json sorts object keys, which
// is why bytes comes first in the text.
TEST(UnknownFormatJson, WritesAllFourKeysWithNulls) {
  EXPECT_EQ(unknown_format_to_json({49161, std::nullopt, std::nullopt, std::nullopt}).dump(),
            R"({"bytes":null,"estimated_bytes":null,"format_id":49161,"name":null})");
  // The bytes 1, 2, 255 split into the six-bit values 0, 16, 11 and 63, which Base64 writes as
  // AQL/.
  EXPECT_EQ(unknown_format_to_json({7, "format-7", 3, bytes_of({1, 2, 255})}).dump(),
            R"({"bytes":"AQL/","estimated_bytes":3,"format_id":7,"name":"format-7"})");
}

TEST(UnknownFormatJson, ReadsEveryAcceptedForm) {
  struct Case {
    const char* text;
    UnknownFormatSummary expected;
  };
  // The object form may omit or null the optional members and carry extra keys; the array form has
  // four entries in the order id, name, estimate, bytes. 4294967295 and 18446744073709551615 are
  // the largest 32-bit and 64-bit unsigned values.
  const std::vector<Case> cases = {
      {R"({"name":"X","format_id":5,"extra":[1,2]})", {5, "X", std::nullopt, std::nullopt}},
      {R"({"format_id":5,"name":null,"estimated_bytes":null,"bytes":null})", {5, std::nullopt, std::nullopt, std::nullopt}},
      {R"({"format_id":4294967295,"bytes":"AQL/"})", {4294967295u, std::nullopt, std::nullopt, bytes_of({1, 2, 255})}},
      {R"({"format_id":1,"bytes":[0,128,255],"estimated_bytes":18446744073709551615})",
       {1, std::nullopt, UINT64_MAX, bytes_of({0, 128, 255})}},
      {R"({"format_id":1,"bytes":""})", {1, std::nullopt, std::nullopt, std::vector<std::byte>{}}},
      {R"([5,"X",9,"AA=="])", {5, "X", 9, bytes_of({0})}},
      {R"([5,null,null,null])", {5, std::nullopt, std::nullopt, std::nullopt}},
  };
  for (const auto& c : cases) {
    auto summary = unknown_format_from_json(json::parse(c.text));
    ASSERT_TRUE(summary.has_value()) << c.text << ": " << summary.error();
    EXPECT_EQ(*summary, c.expected) << c.text;
  }
}

TEST(UnknownFormatJson, RoundTrips) {
  // Zero, line-end bytes and a value above 127 would show up any step that treats the bytes as
  // text.
  const UnknownFormatSummary summary{0xC0FE, "text/x-custom", 12, bytes_of({0, 10, 13, 200})};
  EXPECT_EQ(unknown_format_from_json(unknown_format_to_json(summary)), summary);
}

TEST(UnknownFormatJson, RefusesWithTheReaderMessages) {
  struct Case {
    const char* text;
    const char* message;  // a part of the error text
  };
  // Limits are missed by one: 4294967296 is one over 32 bits and 256 one over a byte. Too short
  // and too long arrays give different messages. "AQL" is not a multiple of four characters, and
  // "-" is outside the standard Base64 alphabet.
  const std::vector<Case> cases = {
      {R"({"name":"X"})", "missing field `format_id`"},
      {R"([5,"X",9])", "invalid length 3, expected struct UnknownFormatSummary with 4 elements"},
      {R"([5,"X",9,null,1])", "fewer elements in array"},
      {R"("PNG")", "expected struct UnknownFormatSummary"},
      {"12", "expected struct UnknownFormatSummary"},
      {"null", "expected struct UnknownFormatSummary"},
      {"true", "expected struct UnknownFormatSummary"},
      {R"({"format_id":4294967296})", "u32"},
      {R"({"format_id":-1})", "u32"},
      {R"({"format_id":1.5})", "u32"},
      {R"({"format_id":"5"})", "u32"},
      {R"({"format_id":1,"estimated_bytes":-2})", "u64"},
      {R"({"format_id":1,"name":5})", "string"},
      {R"({"format_id":1,"bytes":{"a":1}})", "data did not match any variant of untagged enum EncodedBytes"},
      {R"({"format_id":1,"bytes":[1,256]})", "data did not match any variant of untagged enum EncodedBytes"},
      {R"({"format_id":1,"bytes":[1,-1]})", "data did not match any variant of untagged enum EncodedBytes"},
      {R"({"format_id":1,"bytes":true})", "data did not match any variant of untagged enum EncodedBytes"},
      {R"({"format_id":1,"bytes":"AQL"})", "Base64"},
      {R"({"format_id":1,"bytes":"A-=="})", "Base64"},
  };
  for (const auto& c : cases) {
    auto summary = unknown_format_from_json(json::parse(c.text));
    ASSERT_FALSE(summary.has_value()) << c.text;
    EXPECT_NE(summary.error().find(c.message), std::string::npos) << c.text << " gave " << summary.error();
  }
}

TEST(DescribeUnknownFormat, Table) {
  struct Case {
    const char* text;
    const char* line;
  };
  // A usable estimated_bytes wins, so 42 is shown although the text holds 3 bytes. Otherwise the
  // size comes from the Base64 length without subtracting padding: 8 characters give 8 / 4 * 3 =
  // 6, while decoding would give 5. Bytes in list form count as 0.
  const std::vector<Case> cases = {
      {R"({"format_id":49161,"bytes":"AAAA"})", "Unknown (format 49161, 3 bytes)"},
      {R"({"format_id":13,"name":"format-13","estimated_bytes":42,"bytes":"AAAA"})", "format-13 (format 13, 42 bytes)"},
      {R"({"format_id":-5,"name":7,"estimated_bytes":-1,"bytes":"AAAAAAA="})", "Unknown (format 0, 6 bytes)"},
      {R"({"name":"PNG","estimated_bytes":1.5,"bytes":[1,2,3]})", "PNG (format 0, 0 bytes)"},
      {"[1,2]", "Unknown (format 0, 0 bytes)"},
      {"null", "Unknown (format 0, 0 bytes)"},
  };
  for (const auto& c : cases) EXPECT_EQ(describe_unknown_format(json::parse(c.text)), c.line) << c.text;
}

}  // namespace
}  // namespace rararodar
