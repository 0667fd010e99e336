/*
 * Dates and ages on the fake clock: the calendar arithmetic, the stamp of a given local
 * time, and ages with their rounding; a WWIV 5 board's UTC dates under several zones.
 */
#include "common/dates.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace torva::common {
namespace {

TEST(Dates, ComputeMonth) {
  struct Case {
    int y, m, d;
    int32_t days;
  };
  const Case cases[] = {
      {1970, 1, 1, 0},     {1970, 3, 1, 59},    {1972, 3, 1, 790},     {1972, 2, 29, 789},
      {2000, 3, 1, 11017}, {1970, 12, 31, 364}, {2037, 12, 31, 24836}, {2100, 3, 1, 47541},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComputeMonth(c.y, c.m, c.d), c.days) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(ComputeMonth(c.y, c.m, c.d), common::DaysFromCivil(c.y, c.m, c.d));
  }
}

TEST(Dates, IsLeapYear) {
  EXPECT_TRUE(IsLeapYear(1996));
  EXPECT_TRUE(IsLeapYear(2000));
  EXPECT_FALSE(IsLeapYear(1900));
  EXPECT_FALSE(IsLeapYear(1998));
  EXPECT_FALSE(IsLeapYear(2100));
}

TEST(Dates, StampOfLocalTime) {
  common::FakeClock clock;
  clock.SetLocal(1998, 1, 1, 0, 0, 0);
  EXPECT_EQ(Stamp(clock), 883612800u);
  clock.SetLocal(1998, 1, 1, 23, 59, 59.75);  // fractions are dropped
  EXPECT_EQ(Stamp(clock), 883612800u + 86399u);
  clock.SetLocal(2040, 6, 1, 12, 0, 0);  // past the signed 32-bit range
  EXPECT_EQ(Stamp(clock), static_cast<uint32_t>(common::DaysFromCivil(2040, 6, 1) * 86400 + 43200));
}

TEST(Dates, FindAge) {
  common::FakeClock clock;
  clock.SetLocal(2001, 5, 6, 7, 8, 9);
  const uint32_t now = Stamp(clock);
  EXPECT_EQ(FindAge(now, clock), 0);
  EXPECT_EQ(FindAge(now - 3599, clock), 1);
  EXPECT_EQ(FindAge(now + 3600, clock), 0);
  EXPECT_EQ(FindAge(now - 1800, now), 0);  // halves round to even
  EXPECT_EQ(FindAge(now - 5400, now), 2);
  EXPECT_EQ(FindAge(now - 9000, now), 2);
  EXPECT_EQ(FindAge(now - 1801, now), 1);
  EXPECT_EQ(FindAge(now - 48 * 3600, now), 48);
  EXPECT_EQ(FindAge(0, 0x80000100u), 0);  // wraps to a date in the future
}

// The local seconds of the field as they stand, across leap days and past 2038.
TEST(Dates, DateTextIsIso8601LocalTime) {
  const std::pair<uint32_t, const char*> cases[] = {
      {0, "1970-01-01T00:00:00"},           {951782400, "2000-02-29T00:00:00"},
      {1798102650, "2026-12-24T08:57:30"},  {2147483648u, "2038-01-19T03:14:08"},
      {4294967295u, "2106-02-07T06:28:15"},
  };
  for (const auto& [date, text] : cases) EXPECT_EQ(DateText(date), text) << date;
}

// Sets TZ for one test and puts the old zone back.
class ZoneScope {
 public:
  explicit ZoneScope(const char* zone) {
    if (const char* old = std::getenv("TZ")) old_ = old;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ZoneScope() {
    old_ ? ::setenv("TZ", old_->c_str(), 1) : ::unsetenv("TZ");
    ::tzset();
  }

 private:
  std::optional<std::string> old_;
};

// A WWIV 5 date is UTC: shown in the machine's zone, aged against UTC now; a DOS date is
// local already and stays as it is in every zone.
TEST(Dates, Wwiv5DatesAreUtcInEveryZone) {
  const uint32_t noonUtc = 1798200000u - 1798200000u % 86400 + 43200;  // 2026-12-25T12:00:00Z
  struct Case {
    const char* zone;
    const char* wwiv5Text;
  };
  const Case cases[] = {
      {"UTC0", "2026-12-25T12:00:00"},
      {"PST8PDT,M3.2.0,M11.1.0", "2026-12-25T04:00:00"},
      {"<+0530>-5:30", "2026-12-25T17:30:00"},
  };
  for (const auto& c : cases) {
    const ZoneScope zone(c.zone);
    EXPECT_EQ(DateText(noonUtc, BoardKind::Wwiv5), c.wwiv5Text) << c.zone;
    EXPECT_EQ(DateText(noonUtc, BoardKind::Dos), "2026-12-25T12:00:00") << c.zone;
    const RealClock clock;
    const auto utcNow = static_cast<uint32_t>(std::floor(clock.UnixSeconds()));
    EXPECT_EQ(FindAge(utcNow - 3 * 3600, clock, BoardKind::Wwiv5), 3) << c.zone;
  }
  // Summer time counts where the date falls, not where now is.
  const ZoneScope zone("PST8PDT,M3.2.0,M11.1.0");
  EXPECT_EQ(DateText(noonUtc - 170 * 86400, BoardKind::Wwiv5), "2026-07-08T05:00:00");
}

TEST(Dates, AgeAcrossTheSigned32BitLimit) {
  const uint32_t now = 0x80000000u + 7200;
  EXPECT_EQ(FindAge(0x7FFFFFFFu, now), 2);
}

}  // namespace
}  // namespace torva::common
