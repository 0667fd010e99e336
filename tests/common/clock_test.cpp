/*
 * Moves a FakeClock over midnight with Sleep alone, checking that date and seconds roll over
 * together, and pins DaysFromCivil to day 0 at 1970-01-01.
 */
#include "common/clock.h"

#include <gtest/gtest.h>

namespace torva::common {
namespace {

TEST(FakeClock, KeepsLocalTimeAndMovesOnlyWhenTold) {
  FakeClock clock;
  clock.SetLocal(1998, 3, 14, 23, 59, 58.5);
  EXPECT_DOUBLE_EQ(clock.SecondsSinceMidnight(), 86398.5);
  // 86398.5 + 2 is 86400.5, one full day and the 0.5 seconds expected below.
  clock.Sleep(2.0);  // across midnight, no real time
  const LocalTime t = clock.Local();
  EXPECT_EQ(t.year, 1998);
  EXPECT_EQ(t.month, 3);
  EXPECT_EQ(t.day, 15);
  EXPECT_EQ(t.hour, 0);
  EXPECT_EQ(t.second, 0);
  EXPECT_DOUBLE_EQ(clock.SecondsSinceMidnight(), 0.5);
}

TEST(Clock, DaysFromCivil) {
  EXPECT_EQ(DaysFromCivil(1970, 1, 1), 0);
  // 30 years of 365 days, 7 leap days, then 31 + 29 days make 11017.
  EXPECT_EQ(DaysFromCivil(2000, 3, 1), 11017);
  EXPECT_EQ(DaysFromCivil(1969, 12, 31), -1);
}

}  // namespace
}  // namespace torva::common
