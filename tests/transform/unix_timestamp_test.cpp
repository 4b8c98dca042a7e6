/*
 * Checks the conversion in both directions: a whole number becomes a local date and time at a
 * given offset, and an RFC 3339 text becomes seconds and milliseconds. Fixed tables cover
 * rounding, range and refusals, and random samples are compared with the installed date program.
 * The last test checks the day arithmetic beneath it, which works on a calendar extended both ways
 * without gaps.
 */
#include "transform/unix_timestamp.h"

#include "transform/oracle_process.h"
#include "transform/proleptic_calendar.h"
#include "transform/text_result_printer.h"

#include <gtest/gtest.h>

#include <random>

namespace rararodar {
namespace {

// Error side of a result, so a row can expect a code in place of a text.
TextResult fails(const char* code) { return std::unexpected(std::string(code)); }

constexpr int64_t kNineHours = 9 * 3600;

// Numbers above 30000000000 count as milliseconds: 30000000001 is 30000000 seconds and falls in
// 1970, while one less is read as seconds and falls in 2920. Negative numbers in the table are
// seconds. Fractions of a second are dropped, and the year before 0000 is written "-0001".
TEST(UnixTimestamp, FormatsSecondsAndMillisecondsAtTheFixedOffset) {
  const std::tuple<std::string, int64_t, TextResult> cases[] = {
      {"1700000000", kNineHours, "2023-11-15 07:13:20"},
      {"1700000000000", kNineHours, "2023-11-15 07:13:20"},
      {"1700000000999", kNineHours, "2023-11-15 07:13:20"},
      {"30000000001", kNineHours, "1970-12-14 14:20:00"},
      {"30000000000", 0, "2920-08-30 05:20:00"},
      {"0", kNineHours, "1970-01-01 09:00:00"},
      {" +0\n", -3600, "1969-12-31 23:00:00"},
      {"-1", 0, "1969-12-31 23:59:59"},
      {"-62135596800", 0, "0001-01-01 00:00:00"},
      {"-62135596801", 0, "0000-12-31 23:59:59"},
      {"-62167219201", 0, "-0001-12-31 23:59:59"},
      {"253402300800000", 0, "10000-01-01 00:00:00"},
      {"951782400", 0, "2000-02-29 00:00:00"},
      {"0", 86399, "1970-01-01 23:59:59"},
      {"0", -86399, "1969-12-31 00:00:01"},
      
  };
  for (const auto& [input, offset, expected] : cases) {
    EXPECT_EQ(convert_unix_timestamp(input, offset), expected) << input << " at " << offset;
  }
}

// The limit applies to the local time, so an offset of one second is enough to push either end out
// of range.
TEST(UnixTimestamp, KeepsToTheCalendarRange) {
  const int64_t earliest = days_from_civil({-262144, 1, 1}) * 86400;
  // The start of the day after the last one, less a second, is 23:59:59 on the last day.
  const int64_t latest = (days_from_civil({262143, 12, 31}) + 1) * 86400 - 1;
  EXPECT_EQ(convert_unix_timestamp(std::to_string(earliest), 0), "-262144-01-01 00:00:00");
  EXPECT_EQ(convert_unix_timestamp(std::to_string(earliest - 1), 0), fails("timestamp_out_of_range"));
  EXPECT_EQ(convert_unix_timestamp(std::to_string(earliest), -1), fails("timestamp_out_of_range"));
  // Values above 30000000000 are milliseconds, so the last years are reached only that way.
  EXPECT_EQ(convert_unix_timestamp(std::to_string(latest * 1000 + 999), 0), "262143-12-31 23:59:59");
  EXPECT_EQ(convert_unix_timestamp(std::to_string((latest + 1) * 1000), 0), fails("timestamp_out_of_range"));
  EXPECT_EQ(convert_unix_timestamp(std::to_string(latest * 1000), 1), fails("timestamp_out_of_range"));
  // The extremes of the 64-bit type parse as numbers and must end in a range error, not an
  // overflow.
  EXPECT_EQ(convert_unix_timestamp("9223372036854775807", 0), fails("timestamp_out_of_range"));
  EXPECT_EQ(convert_unix_timestamp("-9223372036854775808", 0), fails("timestamp_out_of_range"));
}

// The text has its own offset, so the nine hours passed in have no effect. Digits past
// milliseconds are cut: .1239 gives 123. Half a second before 1970 rounds down to -1 second but
// stays exact at -500 milliseconds. A leap second counts as the first second of the next minute.
TEST(UnixTimestamp, ReadsRfc3339DateTimes) {
  const std::pair<std::string, TextResult> cases[] = {
      {"2023-11-14T22:13:20Z", "1700000000 (Seconds)\n1700000000000 (Milliseconds)"},
      {"2024-01-01 09:00:00+09:00", "1704067200 (Seconds)\n1704067200000 (Milliseconds)"},
      {"2024-01-01t00:00:00.1239z", "1704067200 (Seconds)\n1704067200123 (Milliseconds)"},
      {"1969-12-31T23:59:59.5Z", "-1 (Seconds)\n-500 (Milliseconds)"},
      {"1970-01-01T00:00:00-00:30", "1800 (Seconds)\n1800000 (Milliseconds)"},
      {"2016-12-31T23:59:60Z", "1483228800 (Seconds)\n1483228800000 (Milliseconds)"},
      {"0000-01-01T00:00:00Z", "-62167219200 (Seconds)\n-62167219200000 (Milliseconds)"},
      {"2024-02-29T00:00:00+23:59", "1709078460 (Seconds)\n1709078460000 (Milliseconds)"},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(convert_unix_timestamp(input, kNineHours), expected) << input;
}

// A number of twenty nines does not fit in 64 bits and is refused as text, not as out of range. A
// date and time needs an offset with a colon, and second 61 is refused though 60 is accepted.
TEST(UnixTimestamp, RefusesOtherTexts) {
  const std::string refused[] = {
      "",   "  ",   "+",  "-",   "1e5", "0x10", "12 34", "99999999999999999999", "--1", "+-1",
      "2024-01-01T00:00:00", "2024-01-01T00:00:00+0900", "2024-01-01T00:00:00+09", "2024-01-01T00:00:00Zx",
      "2023-02-29T00:00:00Z", "2024-13-01T00:00:00Z", "2024-01-01T24:00:00Z", "2024-01-01T00:60:00Z",
      "2024-01-01T00:00:61Z", "2024-01-01T00:00:00.Z", "2024-01-01_00:00:00Z", "24-01-01T00:00:00Z",
      "2024-01-01T00:00:00+24:00", "2024-1-01T00:00:00Z",
  };
  for (const auto& input : refused) EXPECT_EQ(convert_unix_timestamp(input, 0), fails("invalid_datetime")) << input;
  // The text is valid here, so only the offset can be the cause.
  EXPECT_EQ(convert_unix_timestamp("0", 86400), fails("invalid_local_offset"));
  EXPECT_EQ(convert_unix_timestamp("0", -86400), fails("invalid_local_offset"));
}

TEST(UnixTimestamp, AgreesWithGnuDate) {
  if (!test::oracle_available("date")) GTEST_SKIP() << "date not installed";
  std::mt19937_64 random(11);
  std::uniform_int_distribution<int64_t> seconds(-62135596800, 253402300799);  // years 1 to 9999
  std::uniform_int_distribution<int64_t> offset(-86399, 86399);
  // All samples go into one script, so a single shell serves 200 dates and prints them in sample
  // order.
  std::string script;
  std::vector<std::pair<int64_t, int64_t>> samples;
  for (int i = 0; i < 200; ++i) {
    samples.emplace_back(seconds(random), offset(random));
    // A larger value would be taken as milliseconds. A tenth of the highest sample, 25340230079,
    // is below the limit.
    if (samples.back().first > kLargestUnixSeconds) samples.back().first /= 10;
    // The offset is added to the instant and the sum printed as UTC, which gives the local time
    // without a time zone.
    script += "date -u -d @" + std::to_string(samples.back().first + samples.back().second) + " '+%Y-%m-%d %H:%M:%S'\n";
  }
  const auto expected = test::run_oracle("sh", script);
  ASSERT_TRUE(expected.has_value());
  std::string actual;
  for (const auto& [value, local_offset] : samples) {
    const auto text = convert_unix_timestamp(std::to_string(value), local_offset);
    ASSERT_TRUE(text.has_value()) << value;
    actual += *text + "\n";
  }
  EXPECT_EQ(actual, *expected);
}

// Steps of 997 days cover the whole range in about 192,000 dates, without visiting each day.
// ASSERT stops at the first wrong one.
TEST(ProlepticCalendar, DayCountsRoundTripAcrossTheRange) {
  for (int64_t days = days_from_civil({-262144, 1, 1}); days <= days_from_civil({262143, 12, 31}); days += 997) {
    const CivilDate date = civil_from_days(days);
    ASSERT_EQ(days_from_civil(date), days);
    ASSERT_GE(date.day, 1u);
    ASSERT_LE(date.day, days_in_month(date.year, date.month));
  }
  EXPECT_EQ(days_from_civil({1970, 1, 1}), 0);
  // 2000 is divisible by 400 and has a 29 February, so two days lie between; 1900 is not, and has
  // one.
  EXPECT_EQ(days_from_civil({2000, 3, 1}) - days_from_civil({2000, 2, 28}), 2);
  EXPECT_EQ(days_from_civil({1900, 3, 1}) - days_from_civil({1900, 2, 28}), 1);
}

}  // namespace
}  // namespace rararodar
