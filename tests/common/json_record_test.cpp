/*
 * Exercises a typed JSON reader that works directly on text and a writer that appends to a string.
 * Sample records declare their fields in a table; the reader fills the declared members as it
 * meets their keys, and the writer emits keys in the order of the calls. Errors carry a kind and
 * the path of the field concerned, and the tests compare both. The lower-level reader is then
 * tested on its own for strings, skipping, nesting limits and numbers, and the writer is compared
 * with the functions that write nlohmann values.
 */
#include "common/json_record.h"
#include "common/json_writing.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace rararodar {
namespace {

// A nested record with one required and one optional key; strict keeps its false when the key is
// absent.
struct Limits {
  uint64_t timeout_ms = 0;
  bool strict = false;
  bool operator==(const Limits&) const = default;
};

// Covers the field shapes the tables have to handle: text, number, list, list of records, optional
// and floating point.
struct Job {
  std::string name;
  int32_t priority = 0;
  std::vector<std::string> tags;
  std::vector<Limits> limits;
  std::optional<std::string> note;
  double weight = 0;
  bool operator==(const Job&) const = default;
};

// Each record's field table, once for reading and once for writing, key for key.
JsonRecordResult<void> read_json_value(JsonRecordReader& reader, Limits& limits) {
  JsonRecordMap map(reader, "Limits");
  // field only registers where a value goes; the members are filled when read() runs. All
  // declarations therefore come before it, and limits must outlive the map.
  map.field("timeoutMs", limits.timeout_ms).field("strict", limits.strict, FieldPresence::Optional);
  return map.read();
}

// Together with the reading overload above, this lets a std::vector<Limits> be passed as an
// ordinary field. Key names and order must match between the two.
void write_json_value(std::string& out, const Limits& limits) {
  JsonObjectWriter(out).field("timeoutMs", limits.timeout_ms).field("strict", limits.strict).close();
}

JsonRecordResult<Job> read_job(std::string_view text, UndeclaredKeys undeclared = UndeclaredKeys::Refused) {
  return read_whole_json<Job>(text, [&](JsonRecordReader& reader) -> JsonRecordResult<Job> {
    Job job;
    JsonRecordMap map(reader, "Job");
    map.field("name", job.name)
        .field("priority", job.priority)
        .field("tags", job.tags)
        .field("limits", job.limits)
        .field("note", job.note, FieldPresence::Optional)
        .field("weight", job.weight, FieldPresence::Optional)
        .undeclared_keys(undeclared);
    // map.read() carries no value, so its error is wrapped again to fit the JsonRecordResult<Job>
    // returned here.
    if (auto read = map.read(); !read) return std::unexpected(read.error());
    return job;
  });
}

std::string write_job(const Job& job) {
  std::string out;
  // The order of these calls is the order of the keys in the output, which a test below compares
  // byte for byte. An empty note is written as null, not left out.
  JsonObjectWriter(out)
      .field("name", job.name)
      .field("priority", job.priority)
      .field("tags", job.tags)
      .field("limits", job.limits)
      .field("note", job.note)
      .field("weight", job.weight)
      .close();
  return out;
}

// Each text has one fault, and both the error kind and the path must point to it. Indexes in paths
// count from zero, so the 3 in ["x",3] is tags[1]. A fault of the document as a whole has an empty
// path.
TEST(JsonRecordMap, ErrorsNameTheKindAndTheFieldPath) {
  struct Case {
    std::string_view text;
    JsonRecordErrorKind kind;
    std::string_view path;
  };
  // A record may also come as an array in declaration order: three entries are too few, and seven
  // are more than the six fields. For the same reason [["1"]] fails at limits[0].timeoutMs, its
  // first field. 2147483648 is a number of the right type but one over the 32-bit maximum, hence
  // InvalidValue. Keys match by case, and "Name" is reported as unknown before the absence of
  // "name" is noticed.
  const Case cases[] = {
      {R"({"priority":1,"tags":[],"limits":[]})", JsonRecordErrorKind::MissingField, "name"},
      {R"({"name":7,"priority":1,"tags":[],"limits":[]})", JsonRecordErrorKind::InvalidType, "name"},
      {R"({"name":"a","priority":2147483648,"tags":[],"limits":[]})", JsonRecordErrorKind::InvalidValue, "priority"},
      {R"({"name":"a","priority":1,"tags":["x",3],"limits":[]})", JsonRecordErrorKind::InvalidType, "tags[1]"},
      {R"({"name":"a","priority":1,"tags":[],"limits":[],"colour":"red"})", JsonRecordErrorKind::UnknownField,
       "colour"},
      {R"({"Name":"a","priority":1,"tags":[],"limits":[]})", JsonRecordErrorKind::UnknownField, "Name"},
      {R"({"name":"a","name":"b","priority":1,"tags":[],"limits":[]})", JsonRecordErrorKind::DuplicateField, "name"},
      {R"({"name":"a","priority":1,"tags":[],"limits":[{"timeoutMs":1},{"strict":true}]})",
       JsonRecordErrorKind::MissingField, "limits[1].timeoutMs"},
      {R"({"name":"a","priority":1,"tags":[],"limits":[{"timeoutMs":-1}]})", JsonRecordErrorKind::InvalidValue,
       "limits[0].timeoutMs"},
      {R"({"name":"a","priority":1,"tags":[],"limits":[{"timeoutMs":1,"x":0}]})", JsonRecordErrorKind::UnknownField,
       "limits[0].x"},
      {R"({"name":"a","priority":1,"tags":[],"limits":[["1"]]})", JsonRecordErrorKind::InvalidType,
       "limits[0].timeoutMs"},
      {R"({"name":"a","priority":1,"tags":[],"limits":[],"note":5})", JsonRecordErrorKind::InvalidType, "note"},
      {R"({"name":"a","priority":1,"tags":[],"limits":[],"weight":1e999})", JsonRecordErrorKind::InvalidValue,
       "weight"},
      {R"(["a",1,[]])", JsonRecordErrorKind::InvalidLength, ""},
      {R"(["a",1,[],[],null,1,2])", JsonRecordErrorKind::TrailingCharacters, ""},
      {R"("a")", JsonRecordErrorKind::InvalidType, ""},
      {R"({"name":"a","priority":1,"tags":[],"limits":[]} x)", JsonRecordErrorKind::TrailingCharacters, ""},
      {R"({"name":"a","priority":1,"tags":[],"limits":[)", JsonRecordErrorKind::UnexpectedEnd, "limits[0]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto job = read_job(c.text);
    // error() may be asked for only when there is no value, so the test stops here if the text was
    // accepted.
    ASSERT_FALSE(job.has_value());
    EXPECT_EQ(job.error().kind, c.kind) << job.error().message;
    EXPECT_EQ(job.error().path, c.path);
  }
}

TEST(JsonRecordMap, SkipsUndeclaredKeysOnlyWhenAskedAndTakesNullForAnAbsentOptional) {
  const std::string_view text =
      R"({"extra":{"deep":[[1]]},"name":"a","priority":-3,"tags":[],"limits":[],"note":null})";
  // The same text is read twice, so the policy for undeclared keys alone decides the outcome.
  EXPECT_EQ(read_job(text).error().kind, JsonRecordErrorKind::UnknownField);
  auto job = read_job(text, UndeclaredKeys::Skipped);
  ASSERT_TRUE(job.has_value()) << describe(job.error());
  // The keys after the skipped nested value must still be read correctly.
  EXPECT_EQ(job->priority, -3);
  EXPECT_FALSE(job->note.has_value());
  // Keys are matched as their escapes read.
  EXPECT_TRUE(read_job(R"({"\u006eame":"a","priority":1,"tags":[],"limits":[]})").has_value());
}

TEST(JsonRecordMap, AnOptionalOrNullFieldTreatsNullAsAbsentAndAnyKeepsTheNestingLimit) {
  auto read = [](std::string_view text, size_t depth) {
    // Starting from true tells a null that leaves the member alone from one that resets it to
    // false.
    bool flag = true;
    JsonRecordReader reader(text, depth);
    JsonRecordMap map(reader, "Part");
    map.field("flag", flag, FieldPresence::OptionalOrNull).any("meta", FieldPresence::OptionalOrNull);
    auto result = map.read();
    // Any error becomes nullopt, which keeps refusal distinct from a flag read as false.
    return result ? std::optional<bool>(flag) : std::nullopt;
  };
  EXPECT_EQ(read(R"({"flag":null,"meta":null})", 127), true);
  EXPECT_EQ(read(R"({"flag":false,"meta":{"a":[]}})", 127), false);
  // The record's own braces count as a level: the object and two arrays make 3, which the limit
  // allows. The next text has a third array and so 4 levels.
  EXPECT_EQ(read(R"({"meta":[[]]})", 3), true);
  EXPECT_EQ(read(R"({"meta":[[[]]]})", 3), std::nullopt);
}

TEST(JsonRecordMap, WhatTheWriterWritesReadsBackAndWritesTheSameBytes) {
  // The job collects edge values: quotes, a line end and non-ASCII text, an empty string, a lone
  // backslash and the extremes of both integer types. The smallest 32-bit value is computed
  // because 2147483648 does not fit an int.
  const Job job{.name = "\"quoted\"\n日本",
                .priority = -2147483647 - 1,
                .tags = {"a", "", "\\"},
                .limits = {{.timeout_ms = 18446744073709551615ULL, .strict = true}, {.timeout_ms = 0}},
                .note = std::nullopt,
                .weight = 3};
  const std::string text = write_job(job);
  // The weight 3 is written as 3.0, so it still reads as floating point, and the non-ASCII text
  // stays as it is instead of being escaped.
  EXPECT_EQ(text, R"({"name":"\"quoted\"\n日本","priority":-2147483648,"tags":["a","","\\"],)"
                  R"("limits":[{"timeoutMs":18446744073709551615,"strict":true},{"timeoutMs":0,"strict":false}],)"
                  R"("note":null,"weight":3.0})");
  auto read = read_job(text);
  ASSERT_TRUE(read.has_value()) << describe(read.error());
  EXPECT_EQ(*read, job);
  // Writing the record again checks that nothing in the text depends on how the record was first
  // built.
  EXPECT_EQ(write_job(*read), text);
}

TEST(JsonRecordMap, AMapKeepsTheLaterOfARepeatedKeyAndASetEachValueOnce) {
  struct Codes {
    std::map<std::string, std::string> headers;
    std::set<int32_t> exit_codes;
  };
  auto read = [](std::string_view text) {
    return read_whole_json<Codes>(text, [](JsonRecordReader& reader) {
      // read_mapped_record takes care of the record and the read; the callback only declares which
      // key fills which member.
      return read_mapped_record<Codes>(reader, "Codes", [](JsonRecordMap& map, Codes& codes) {
        map.field("headers", codes.headers).field("exitCodes", codes.exit_codes);
      });
    });
  };
  // The later "3" wins for b, and the repeated 2 is kept once. This differs from a repeated key of
  // a record, which is refused as a duplicate.
  auto codes = read(R"({"headers":{"b":"1","a":"2","b":"3"},"exitCodes":[2,-1,2,0]})");
  ASSERT_TRUE(codes.has_value()) << describe(codes.error());
  EXPECT_EQ(codes->headers, (std::map<std::string, std::string>{{"a", "2"}, {"b", "3"}}));
  EXPECT_EQ(codes->exit_codes, (std::set<int32_t>{-1, 0, 2}));
  std::string written;
  JsonObjectWriter(written).field("headers", codes->headers).field("exitCodes", codes->exit_codes).close();
  // std::map and std::set iterate in sorted order, so the output no longer shows the order of the
  // input.
  EXPECT_EQ(written, R"({"headers":{"a":"2","b":"3"},"exitCodes":[-1,0,2]})");

  // A bad value inside a map is located by its key, as headers.a, while a fault in the map's own
  // syntax or type stops at headers. -0 is refused for an integer field, and 2147483648 is one
  // over the maximum.
  const std::pair<std::string_view, std::string_view> refused[] = {
      {R"({"headers":{"a":1},"exitCodes":[]})", "headers.a"},
      {R"({"headers":{"a":"1",},"exitCodes":[]})", "headers"},
      {R"({"headers":["a"],"exitCodes":[]})", "headers"},
      {R"({"headers":{},"exitCodes":[-0]})", "exitCodes[0]"},
      {R"({"headers":{},"exitCodes":[2147483648]})", "exitCodes[0]"},
  };
  for (const auto& [text, path] : refused) {
    SCOPED_TRACE(text);
    auto bad = read(text);
    ASSERT_FALSE(bad.has_value());
    EXPECT_EQ(bad.error().path, path);
  }
}

// Treats the whole text as a single JSON string, so the string rules can be tested without a
// record around it.
JsonRecordResult<std::string> read_string_document(std::string_view text) {
  return read_whole_json<std::string>(text, [](JsonRecordReader& reader) { return reader.read_string(); });
}

TEST(JsonObjectWriter, BothLayoutsWriteWhatTheValueWritersWrite) {
  // One record of every shape, written through the field table and, for comparison, as a JSON value.
  const std::vector<Limits> limits = {{0, true}, {UINT64_MAX, false}};
  // std::string compares bytes as unsigned values, so the key starting with a comes before the one
  // starting with C3, whatever their order here.
  const std::map<std::string, std::optional<int32_t>> codes = {{"\xC3\xA9", -7}, {"a\"b", std::nullopt}};
  // Taking the writer as a parameter lets the same calls run once for each layout.
  auto fields = [&](JsonObjectWriter& writer) {
    writer.field("text", std::string_view("tab\t \\ \x01 \xE2\x9C\x93"))
        .field("none", std::optional<std::string>())
        .field("weights", std::vector<double>{0.5, 1e16, -0.0})
        .records("limits", limits,
                 [](JsonObjectWriter& record, const Limits& l) {
                   record.field("timeoutMs", l.timeout_ms).field("strict", l.strict);
                 })
        .records("noLimits", std::vector<Limits>{}, [](JsonObjectWriter&, const Limits&) {})
        .field("codes", codes)
        .field("noCodes", std::map<std::string, int32_t>{})
        .field("tags", std::set<std::string, std::less<>>{"b", "a"})
        .object("nested", [](JsonObjectWriter& nested) { nested.object("empty", [](JsonObjectWriter&) {}); });
  };
  // ordered_json keeps keys as inserted, whereas plain json would sort them and could not match
  // the writer. Empty containers are named outright because bare braces do not tell an array from
  // an object.
  nlohmann::ordered_json value = {
      {"text", "tab\t \\ \x01 \xE2\x9C\x93"},
      {"none", nullptr},
      {"weights", {0.5, 1e16, -0.0}},
      {"limits", {{{"timeoutMs", 0}, {"strict", true}}, {{"timeoutMs", UINT64_MAX}, {"strict", false}}}},
      {"noLimits", nlohmann::ordered_json::array()},
      {"codes", {{"a\"b", nullptr}, {"\xC3\xA9", -7}}},
      {"noCodes", nlohmann::ordered_json::object()},
      {"tags", {"a", "b"}},
      {"nested", {{"empty", nlohmann::ordered_json::object()}}},
  };
  const std::string pretty =
      "{\n"
      "  \"text\": \"tab\\t \\\\ \\u0001 \xE2\x9C\x93\",\n"
      "  \"none\": null,\n"
      "  \"weights\": [\n    0.5,\n    1e16,\n    -0.0\n  ],\n"
      "  \"limits\": [\n"
      "    {\n      \"timeoutMs\": 0,\n      \"strict\": true\n    },\n"
      "    {\n      \"timeoutMs\": 18446744073709551615,\n      \"strict\": false\n    }\n"
      "  ],\n"
      "  \"noLimits\": [],\n"
      "  \"codes\": {\n    \"a\\\"b\": null,\n    \"\xC3\xA9\": -7\n  },\n"
      "  \"noCodes\": {},\n"
      "  \"tags\": [\n    \"a\",\n    \"b\"\n  ],\n"
      "  \"nested\": {\n    \"empty\": {}\n  }\n"
      "}";
  // The compact text is derived from the pretty one by deleting line ends, pairs of spaces and the
  // space after a key's colon. This holds only while no string in the sample contains two spaces
  // in a row or a quote, colon and space together.
  std::string compact = pretty;
  for (const auto* spacing : {"\n", "  "}) {
    for (auto at = compact.find(spacing); at != std::string::npos; at = compact.find(spacing)) {
      compact.erase(at, std::string_view(spacing).size());
    }
  }
  // at + 2 is the space behind the quote and the colon. Once it is gone the match no longer exists
  // at that spot, so searching on from at moves forward.
  for (auto at = compact.find("\": "); at != std::string::npos; at = compact.find("\": ", at)) compact.erase(at + 2, 1);
  for (const JsonLayout layout : {JsonLayout{}, pretty_json}) {
    std::string out;
    JsonObjectWriter writer(out, layout);
    fields(writer);
    // The closing brace is written here, so out is complete only after this call.
    writer.close();
    EXPECT_EQ(out, layout.pretty ? pretty : compact);
    // The writers for nlohmann values must give the same bytes as the field table in both layouts.
    EXPECT_EQ(layout.pretty ? write_json_pretty(value) : write_json_compact(value), out);
  }
  std::string empty;
  JsonObjectWriter(empty, pretty_json).close();
  EXPECT_EQ(empty, "{}");
}

TEST(JsonRecordReader, StringsAreUnescapedAndCheckedAsUtf8) {
  // A surrogate pair becomes one character: D83D gives 3D * 400 = F400 in hex, DE00 adds 200, and
  // with the offset 10000 the result is 1F600, four bytes in UTF-8.
  const std::pair<std::string_view, std::string_view> accepted[] = {
      {R"("a\"b\\c\/d\b\f\n\r\t")", "a\"b\\c/d\b\f\n\r\t"},
      {R"("\u00e9\u65E5")", "é日"},
      {R"("\ud83d\ude00")", "\xF0\x9F\x98\x80"},
      {"\"日本\"", "日本"},
  };
  for (const auto& [text, expected] : accepted) {
    SCOPED_TRACE(text);
    auto value = read_string_document(text);
    ASSERT_TRUE(value.has_value()) << value.error().message;
    EXPECT_EQ(*value, expected);
  }
  const std::string_view refused[] = {
      R"("\ud83d")", R"("\ude00")",      R"("\ud83dx")", R"("\x")",   "\"a\nb\"",
      "\"\xC3(\"",   "\"\xED\xA0\x80\"", R"("abc)",      R"("\u12")",
  };
  for (std::string_view text : refused) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(read_string_document(text).has_value());
  }
}

TEST(JsonRecordReader, SkippingChecksSyntaxAndOnlyTheDepthLimitedSkipCountsNesting) {
  // The first text is 100,000 levels deep and must be accepted, so the plain skip may neither
  // count levels nor run out of stack. The refused ones break the grammar in small ways: trailing
  // commas, a leading zero, a missing fraction, a missing separator.
  const std::pair<std::string, bool> cases[] = {
      {std::string(100'000, '[') + std::string(100'000, ']'), true},
      {R"({"a":[1,-2.5e+3,true,false,null,"s",{}],"b":{"c":[]}})", true},
      {"[1,]", false},
      {R"({"a":1,})", false},
      {R"({"a" 1})", false},
      {R"({1:2})", false},
      {"[01]", false},
      {"[1.]", false},
      {"[-]", false},
      {"[tru]", false},
      {"[1 2]", false},
      {"[", false},
  };
  for (const auto& [text, accepted] : cases) {
    // The trace is cut to 40 characters because the first text is 200,000 long.
    SCOPED_TRACE(text.substr(0, 40));
    JsonRecordReader reader(text);
    auto skipped = reader.skip_value();
    // finish() is reached only after a successful skip and checks that nothing follows the value.
    EXPECT_EQ(skipped.has_value() && reader.finish().has_value(), accepted);
  }
  // Two levels fit a limit of 2; the third array in the next text exceeds it and gives TooDeep,
  // not a syntax error.
  JsonRecordReader within("[[]]", 2);
  EXPECT_TRUE(within.skip_value_within_depth().has_value());
  JsonRecordReader beyond("[[[]]]", 2);
  auto refused = beyond.skip_value_within_depth();
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, JsonRecordErrorKind::TooDeep);
  // A value taken whole is checked as the depth-limited skip checks it, and given as written.
  JsonRecordReader taken(R"( {"a": [1, "\u0078"]} ,)", 2);
  auto text = taken.read_value_text();
  ASSERT_TRUE(text.has_value()) << text.error().message;
  EXPECT_EQ(*text, R"({"a": [1, "\u0078"]})");
  // The reader now stands behind the value, and peek passes over the space to the comma.
  EXPECT_EQ(taken.peek(), ',');
  EXPECT_EQ(JsonRecordReader("[[[]]]", 2).read_value_text().error().kind, JsonRecordErrorKind::TooDeep);
  // Escapes are checked even though the text is returned undecoded.
  EXPECT_EQ(JsonRecordReader(R"({"a":"\x"})").read_value_text().error().kind, JsonRecordErrorKind::Syntax);
}

TEST(JsonRecordReader, NumbersAreTypedAsTheFieldAsks) {
  // Each read gives its value or the kind of its error.
  using U64 = std::variant<uint64_t, JsonRecordErrorKind>;
  using I32 = std::variant<int32_t, JsonRecordErrorKind>;
  // The same text is read as both integer types, since one number can suit one of them and fail
  // for the other.
  struct Case {
    std::string_view text;
    U64 as_u64;
    I32 as_i32;
  };
  constexpr auto type = JsonRecordErrorKind::InvalidType;
  constexpr auto value = JsonRecordErrorKind::InvalidValue;
  // InvalidType means the text is no integer the reader can hold; InvalidValue means it is one,
  // but out of range for the field. So 18446744073709551615 is InvalidValue as a 32-bit number,
  // while one more is InvalidType for both. 1.0 and 1e3 are refused despite their whole values,
  // and so is -0.
  const Case cases[] = {
      {"0", U64(0u), I32(0)},
      {"18446744073709551615", U64(18446744073709551615u), I32(value)},
      {"18446744073709551616", U64(type), I32(type)},
      {"2147483648", U64(2147483648u), I32(value)},
      {"-1", U64(value), I32(-1)},
      {"-2147483648", U64(value), I32(-2147483647 - 1)},
      {"-2147483649", U64(value), I32(value)},
      {"-0", U64(type), I32(type)},
      {"1.0", U64(type), I32(type)},
      {"1e3", U64(type), I32(type)},
      {"\"1\"", U64(type), I32(type)},
  };
  // Puts value or error kind into one variant, so a single comparison covers success and failure.
  auto outcome = []<typename T>(const JsonRecordResult<T>& read) -> std::variant<T, JsonRecordErrorKind> {
    if (read) return *read;
    return read.error().kind;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A read moves the reader's position, so each one starts with a fresh reader.
    EXPECT_EQ(outcome(JsonRecordReader(c.text).read_u64()), c.as_u64);
    EXPECT_EQ(outcome(JsonRecordReader(c.text).read_i32()), c.as_i32);
  }
  // A number too large for a double is refused, while one too small is rounded to 0. Whole numbers
  // are accepted for a floating-point field.
  const std::pair<std::string_view, std::optional<double>> doubles[] = {
      {"1e400", std::nullopt}, {"1e-400", 0.0}, {"-7", -7.0}, {"2.5E+2", 250.0}, {"true", std::nullopt},
  };
  for (const auto& [text, expected] : doubles) {
    SCOPED_TRACE(text);
    JsonRecordReader reader(text);
    auto value = reader.read_f64();
    EXPECT_EQ(value ? std::optional<double>(*value) : std::nullopt, expected);
  }
}

}  // namespace
}  // namespace rararodar
