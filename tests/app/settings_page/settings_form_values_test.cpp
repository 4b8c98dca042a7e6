#include <gtest/gtest.h>

#include "app/settings_form/settings_form_values.h"

namespace rararodar {
namespace {

TEST(SettingsFormValues, IntegerRule) {
  struct Case {
    const char* text;
    std::optional<int64_t> value;
  } cases[] = {
      {"100", 100},   {"+100", 100}, {"-5", -5},  {" 42\u3000", 42}, {"9223372036854775807", INT64_MAX},
      {"-9223372036854775808", INT64_MIN}, {"9223372036854775808", std::nullopt}, {"", std::nullopt},
      {"+", std::nullopt}, {"-", std::nullopt}, {"1e3", std::nullopt}, {"+-1", std::nullopt}, {"1 2", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_form_integer(c.text), c.value) << c.text;
}

TEST(SettingsFormValues, DurationRoundTripsEveryStoredMillisecond) {
  for (uint64_t ms : {100ull, 999ull, 1000ull, 1500ull, 1999ull, 5000ull, 30000ull, 123456ull, 600000ull}) {
    EXPECT_EQ(parse_duration_seconds(duration_seconds_text(ms)), ms) << ms;
  }
  EXPECT_EQ(duration_seconds_text(5000), "5");
  EXPECT_EQ(duration_seconds_text(1500), "1.5");
  EXPECT_EQ(duration_seconds_text(999), "0.999");
  EXPECT_EQ(parse_duration_seconds("30"), 30000u);
  EXPECT_EQ(parse_duration_seconds(" +2.25 "), 2250u);
  for (const char* bad : {"", ".", "1.", ".5", "1.2345", "-1", "1,5", "abc", "1e3"}) {
    EXPECT_EQ(parse_duration_seconds(bad), std::nullopt) << bad;
  }
}

}  // namespace
}  // namespace rararodar
