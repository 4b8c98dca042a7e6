#include "transform/json_text_format.h"

#include "common/json.h"

#include "transform/oracle_process.h"
#include "transform/text_result_printer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace rararodar {
namespace {

TextResult fails(const char* code) { return std::unexpected(std::string(code)); }

// Binary mode keeps the bytes as stored. A fixture that cannot be opened gives an empty string,
// which the formatter refuses.
std::string read_fixture(const char* name) {
  std::ifstream file(std::string(RARARODAR_TEST_FIXTURES) + "/transform/" + name, std::ios::binary);
  std::stringstream content;
  content << file.rdbuf();
  return content.str();
}

std::string nested_arrays(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonFormat, WritesSortedPrettyForm) {
  // Keys sort by their bytes: the empty key, then B (0x42), a (0x61), b (0x62) and last the
  // accented letter, which starts with 0xC3. For a repeated key the last value wins.
  const std::pair<std::string, TextResult> cases[] = {
      {R"({"b":1,"a":[]})", "{\n  \"a\": [],\n  \"b\": 1\n}"},
      {"  [1,2]  ", "[\n  1,\n  2\n]"},
      {"\xE3\x80\x80{}\xC2\xA0\n", "{}"},
      {R"({"a":1,"a":{"x":[]}})", "{\n  \"a\": {\n    \"x\": []\n  }\n}"},
      {R"({"b":1,"B":2,"\u00e9":3,"a":4,"":5})",
       "{\n  \"\": 5,\n  \"B\": 2,\n  \"a\": 4,\n  \"b\": 1,\n  \"\xC3\xA9\": 3\n}"},
      {R"([[1,[2]],{"k":null,"t":true,"f":false}])",
       "[\n  [\n    1,\n    [\n      2\n    ]\n  ],\n  {\n    \"f\": false,\n    \"k\": null,\n    \"t\": true\n  }\n]"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(format_json_text(input), expected) << input;
}

TEST(JsonFormat, WritesIntegersExactlyAndOtherNumbersShortest) {
  // Integers stay exact from -2^63 to 2^64 - 1; one step outside they become doubles. Doubles are
  // written plainly from 1e-5 to just below 1e16 and with an exponent beyond that. An empty
  // expectation marks a refused number.
  const std::pair<std::string, std::string> cases[] = {
      {"1e2", "100.0"},
      {"1.50", "1.5"},
      {"0.001", "0.001"},
      {"1e-5", "0.00001"},
      {"1e-6", "1e-6"},
      {"1.5e-7", "1.5e-7"},
      {"1e16", "1e16"},
      {"9999999999999998.0", "9999999999999998.0"},
      {"12345678901234567890123", "1.2345678901234568e22"},
      {"18446744073709551615", "18446744073709551615"},
      {"18446744073709551616", "1.8446744073709552e19"},
      {"-9223372036854775808", "-9223372036854775808"},
      {"-9223372036854775809", "-9.223372036854776e18"},
      {"0.1", "0.1"},
      {"-2.5E+3", "-2500.0"},
      {"5e-324", "5e-324"},
      {"00", ""},
  };
  for (const auto& [number, written] : cases) {
    const TextResult expected =
        written.empty() ? fails("invalid_json") : TextResult("[\n  " + written + "\n]");
    EXPECT_EQ(format_json_text("[" + number + "]"), expected) << number;
  }
}

TEST(JsonFormat, WritesStringsWithMinimalEscapes) {
  // The slash and 0x7F come out raw, since JSON does not demand an escape for them, and the two
  // surrogate escapes merge into one four-byte character.
  EXPECT_EQ(format_json_text(R"(["\u00e9\/\u0001\u007f\b\f\n\r\t\"\\\ud83d\ude00"])"),
            "[\n  \"\xC3\xA9/\\u0001\x7F\\b\\f\\n\\r\\t\\\"\\\\\xF0\x9F\x98\x80\"\n]");
}

TEST(JsonFormat, RefusesWhatIsNotOneObjectOrArray) {
  // 1e400 is too large for a double. The no-break space is accepted around a document but not
  // inside the braces.
  const std::string refused[] = {
      "", "   ", "42", "\"x\"", "null", "[1] [2]", "{} x", "[1,", "{\"a\":1,}", "[1,]", "{'a':1}",
      "[1e400]", "[-1e400]", "[\"\\ud800\"]", "[\"\x01\"]", "{ \xC2\xA0}", "[NaN]", "x[1]",
      // The parser stops at a NUL byte as at the end of a C string; what follows must not be dropped.
      std::string("[1]\0]", 5), std::string("{\"a\":1}\0 }", 11),
  };
  for (const auto& input : refused) {
    EXPECT_EQ(format_json_text(input), fails("invalid_json")) << input;
    EXPECT_FALSE(is_json_text(input)) << input;
  }
  EXPECT_TRUE(is_json_text(" {\"a\": [1, 2]} "));
}

TEST(JsonFormat, LimitsNestingTo127) {
  EXPECT_TRUE(format_json_text(nested_arrays(127)).has_value());
  EXPECT_EQ(format_json_text(nested_arrays(128)), fails("invalid_json"));
  // 4 << 20 is 4194304 open brackets; the depth limit has to refuse them early, because recursing
  // that deep could exhaust the stack.
  EXPECT_EQ(format_json_text(std::string(4 << 20, '[') + "]"), fails("invalid_json"));
  EXPECT_EQ(format_json_text("[" + std::string(4 << 20, '{') + "]"), fails("invalid_json"));
}

TEST(JsonFormat, AnyValueFormatterAcceptsScalars) {
  EXPECT_EQ(format_any_json_value(" \"x\" "), "\"x\"");
  EXPECT_EQ(format_any_json_value("12"), "12");
  EXPECT_EQ(format_any_json_value("word"), std::nullopt);
  // The length 6 takes in the NUL and the x. A parser that stopped at the NUL would see the valid
  // number 11e1.
  EXPECT_EQ(format_any_json_value(std::string_view("11e1\0x", 6)), std::nullopt);
  EXPECT_EQ(format_any_json_value("\xC2\xA0{}"), std::nullopt);  // only JSON white space around the value
}

// The shared reader and writer give the reference form: the formatter's own tree must agree with them on
// every document, accepted or refused.
TEST(JsonFormat, AgreesWithTheSharedReaderAndWriter) {
  const auto reference = [](std::string_view text) -> TextResult {
    JsonReadOptions options;
    // Sets the reader's size cap to the document's own size, so the cap itself refuses none of
    // them.
    options.max_bytes = text.size();
    const auto value = read_json(text, options);
    if (!value) return fails("invalid_json");
    return write_json_pretty(*value);
  };
  const std::string documents[] = {
      read_fixture("json_mixed.json"),
      R"({"a":{"a":{"a":[{"b":1,"a":2,"b":3}]}},"":[[],[{}]],"\u0000":"\u001f"})",
      R"([{"k":1,"k":[1,2],"k":{"x":true}},{"z":0,"y":-0,"x":-0.0}])",
      R"({"\u00e9":1,"e":2,"E":3,"\ud83d\ude00":4,"\u007f":5})",
      nested_arrays(127),
      nested_arrays(128),
      "[1,2",
      "{\"a\" 1}",
      "[1]\xEF\xBB\xBF",
  };
  for (const auto& document : documents) {
    EXPECT_EQ(format_json_text(document), reference(document)) << document;
  }
  EXPECT_EQ(format_any_json_value("\xEF\xBB\xBF" "1"), std::nullopt);  // a byte order mark is no white space
}

// Python's json module decides whether the pretty form means the same as the input. Integers beyond
// 64 bits are read as doubles on both sides, as the formatter does.
TEST(JsonFormat, KeepsTheMeaningPythonReads) {
  if (!test::oracle_available("python3")) GTEST_SKIP() << "python3 not installed";
  const std::string input = read_fixture("json_mixed.json");
  const auto formatted = format_json_text(input);
  ASSERT_TRUE(formatted.has_value()) << formatted.error();
  // Goes between single quotes on a shell command line, so the script must not contain one.
  // Python's == treats 1, 1.0 and True as equal; comparing the dumps as well tells them apart.
  const std::string script = R"PY(
import json, sys
def number(text):
    value = int(text)
    return value if -2**63 <= value < 2**64 else float(value)
original, formatted = sys.stdin.read().split("\x00")
a = json.loads(original, parse_int=number)
b = json.loads(formatted, parse_int=number)
print("same" if a == b and json.dumps(a, sort_keys=True) == json.dumps(b, sort_keys=True) else "different")
)PY";
  // The NUL separates the two documents and the script unpacks exactly two parts, so neither may
  // hold a raw NUL.
  const auto verdict = test::run_oracle("python3 -c '" + script + "'", input + '\0' + *formatted);
  ASSERT_TRUE(verdict.has_value());
  EXPECT_EQ(*verdict, "same\n");
}

}  // namespace
}  // namespace rararodar
