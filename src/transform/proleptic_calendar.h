#pragma once

#include <cstdint>

namespace rararodar {

// Proleptic Gregorian calendar on 64-bit day counts; year 0 is 1 BC.
struct CivilDate {
  int64_t year;
  unsigned month;  // 1..12
  unsigned day;    // 1..31
};

inline constexpr int64_t kEarliestCalendarYear = -262144;
inline constexpr int64_t kLatestCalendarYear = 262143;

// Days since 1970-01-01.
int64_t days_from_civil(const CivilDate& date);
CivilDate civil_from_days(int64_t days);
bool is_leap_year(int64_t year);
unsigned days_in_month(int64_t year, unsigned month);

}  // namespace rararodar
