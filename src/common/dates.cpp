/*
 * Calendar arithmetic of item dates, as WWIV counts them.  A DOS board's dates are local
 * seconds and need no zone; a WWIV 5 board's are UTC and meet the zone only here.
 */
#include "common/dates.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <ctime>

namespace torva::common {
namespace {

constexpr std::array<int, 12> kMonthLengths = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

}  // namespace

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int32_t ComputeMonth(int year, int month, int day) {
  int32_t days = 0;
  for (int y = 1970; y < year; ++y) days += IsLeapYear(y) ? 366 : 365;
  for (int m = 1; m < std::min(month, 13); ++m) days += kMonthLengths[m - 1];
  if (IsLeapYear(year) && month > 2) ++days;
  return days + day - 1;
}

uint32_t Stamp(const common::Clock& clock, BoardKind kind) {
  if (kind == BoardKind::Wwiv5) return static_cast<uint32_t>(std::floor(clock.UnixSeconds()));
  // One reading of the clock, so the date and the time of day belong together.
  const common::LocalTime now = clock.Local();
  const int64_t days = ComputeMonth(now.year, now.month, now.day);
  const int64_t seconds = now.hour * 3600 + now.minute * 60 + now.second;
  return static_cast<uint32_t>(days * 86400 + seconds);
}

uint32_t LocalDate(uint32_t date, BoardKind kind) {
  if (kind == BoardKind::Dos) return date;
  const time_t utc = static_cast<time_t>(date);
  struct tm tm {};
  if (!localtime_r(&utc, &tm)) return date;
  const int64_t days = DaysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
  const int64_t seconds = int64_t{tm.tm_hour} * 3600 + int64_t{tm.tm_min} * 60 + tm.tm_sec;
  return static_cast<uint32_t>(days * 86400 + seconds);
}

int32_t FindAge(uint32_t date, uint32_t now) {
  const auto difference = static_cast<int32_t>(now - date);
  if (difference <= 0) return 0;
  // Whole hours, an exact half going to the even neighbour; in integers, as the scan asks
  // this of every item.
  const int32_t hours = difference / 3600, rest = difference % 3600;
  return hours + (rest > 1800 || (rest == 1800 && hours % 2 != 0) ? 1 : 0);
}

int32_t FindAge(uint32_t date, const common::Clock& clock, BoardKind kind) {
  return FindAge(date, Stamp(clock, kind));
}

void WriteDateText(uint32_t date, char* out) {
  // Civil date of a day number (days since 1970-01-01), by eras of 400 years.
  const int64_t days = date / 86400;
  const int64_t z = days + 719468;
  const int64_t era = z / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const auto day = static_cast<uint32_t>(doy - (153 * mp + 2) / 5 + 1);
  const auto month = static_cast<uint32_t>(mp < 10 ? mp + 3 : mp - 9);
  const auto year = static_cast<uint32_t>(yoe + era * 400 + (month <= 2 ? 1 : 0));
  const uint32_t second = date % 86400;
  auto two = [](char* at, uint32_t v) {
    at[0] = static_cast<char>('0' + v / 10 % 10);
    at[1] = static_cast<char>('0' + v % 10);
  };
  two(out, year / 100);
  two(out + 2, year % 100);
  out[4] = '-';
  two(out + 5, month);
  out[7] = '-';
  two(out + 8, day);
  out[10] = 'T';
  two(out + 11, second / 3600);
  out[13] = ':';
  two(out + 14, second / 60 % 60);
  out[16] = ':';
  two(out + 17, second % 60);
}

int32_t UtcOffset(uint32_t date, BoardKind kind) {
  struct tm tm {};
  if (kind == BoardKind::Wwiv5) {
    const time_t utc = static_cast<time_t>(date);
    if (!localtime_r(&utc, &tm)) return 0;
    return static_cast<int32_t>(tm.tm_gmtoff);
  }
  // A wall-clock time: the zone's rules say which offset held then.
  const time_t wall = static_cast<time_t>(date);
  if (!gmtime_r(&wall, &tm)) return 0;
  tm.tm_isdst = -1;
  if (mktime(&tm) == static_cast<time_t>(-1)) return 0;
  return static_cast<int32_t>(tm.tm_gmtoff);
}

void WriteOffsetText(int32_t seconds, char* out) {
  out[0] = seconds < 0 ? '-' : '+';
  const int32_t minutes = std::abs(seconds) / 60;
  const int32_t h = minutes / 60 % 100, m = minutes % 60;
  out[1] = static_cast<char>('0' + h / 10);
  out[2] = static_cast<char>('0' + h % 10);
  out[3] = ':';
  out[4] = static_cast<char>('0' + m / 10);
  out[5] = static_cast<char>('0' + m % 10);
}

std::string DateText(uint32_t date) {
  std::string out(kDateTextSize, '0');
  WriteDateText(date, out.data());
  return out;
}

}  // namespace torva::common
