/*
 * Converts between calendar dates and day counts from 1970-01-01 using integer arithmetic alone.
 * Both directions split time into 400-year eras, so negative years work like positive ones.
 */
#include "transform/proleptic_calendar.h"

namespace rararodar {
namespace {

// C++ division rounds toward zero; eras need rounding down. For -1 and 400 this gives -1, not 0,
// so the year of era becomes 399 and never negative.
int64_t floor_div(int64_t a, int64_t b) { return a / b - (a % b != 0 && (a < 0) != (b < 0) ? 1 : 0); }

}  // namespace

// Era-based conversion: 400-year eras of 146097 days, years starting in March.
int64_t days_from_civil(const CivilDate& date) {
  // January and February belong to the previous year, which puts the leap day last.
  const int64_t year = date.month <= 2 ? date.year - 1 : date.year;
  const int64_t era = floor_div(year, 400);
  const int64_t year_of_era = year - era * 400;
  const int64_t month = date.month;
  // March 1 gives 0 and April 1 gives (153 + 2) / 5 = 31.
  const int64_t day_of_year = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + date.day - 1;
  const int64_t day_of_era = year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

CivilDate civil_from_days(int64_t days) {
  days += 719468;
  const int64_t era = floor_div(days, 146097);
  const int64_t day_of_era = days - era * 146097;
  // Takes out leap days before dividing: the era's last day, 146096, becomes 145999 and gives year
  // 399, not 400.
  const int64_t year_of_era = (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const int64_t day_of_year = day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t month_index = (5 * day_of_year + 2) / 153;
  const auto day = static_cast<unsigned>(day_of_year - (153 * month_index + 2) / 5 + 1);
  const auto month = static_cast<unsigned>(month_index < 10 ? month_index + 3 : month_index - 9);
  const int64_t year = year_of_era + era * 400 + (month <= 2 ? 1 : 0);
  return {year, month, day};
}

bool is_leap_year(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

unsigned days_in_month(int64_t year, unsigned month) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && is_leap_year(year)) return 29;
  // The month must be 1 to 12, as it indexes the table directly.
  return kDays[month - 1];
}

}  // namespace rararodar
