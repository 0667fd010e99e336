/*
 * Turns the system time, or a number set by a test, into calendar dates and times of day. Both
 * clocks build their LocalTime the same way: LocalEpochSeconds gives local seconds, and FromEpoch
 * splits them by integer arithmetic that knows no time zone. The real clock applies the zone
 * through localtime_r, and DaysFromCivil packs the resulting fields back into seconds. The fake
 * clock keeps one number behind a mutex, so one thread can move it while another reads it.
 */
#include "common/clock.h"

#include <chrono>
#include <cmath>
#include <ctime>
#include <thread>

namespace torva::common {

// Counts years from March, so that a leap day comes last and January and February belong to the
// year before. For 1970-01-01, y is 1969, era 4, yoe 369, doy 306 and doe 135080; 4 * 146097 +
// 135080 - 719468 is 0.
int64_t DaysFromCivil(int y, int m, int d) {
  y -= m <= 2 ? 1 : 0;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

namespace {

LocalTime FromEpoch(int64_t secs) {
  // Rounds down before 1970 too: -1 gives day -1 and rem 86399, which is 23:59:59 on 31 December
  // 1969.
  int64_t days = secs >= 0 ? secs / 86400 : -((-secs + 86399) / 86400);
  int64_t rem = secs - days * 86400;
  // civil_from_days
  days += 719468;
  const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const int64_t doe = days - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  LocalTime t;
  t.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  t.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  t.year = static_cast<int>(yoe + era * 400 + (t.month <= 2 ? 1 : 0));
  t.hour = static_cast<int>(rem / 3600);
  t.minute = static_cast<int>(rem / 60 % 60);
  t.second = static_cast<int>(rem % 60);
  return t;
}

}  // namespace

double RealClock::UnixSeconds() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

LocalTime RealClock::Local() const {
  return FromEpoch(LocalEpochSeconds());
}

int64_t RealClock::LocalEpochSeconds() const {
  const time_t now = static_cast<time_t>(std::floor(UnixSeconds()));
  struct tm tm {};
  localtime_r(&now, &tm);
  return DaysFromCivil(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday) * 86400 + tm.tm_hour * 3600 +
         tm.tm_min * 60 + tm.tm_sec;
}

double RealClock::SecondsSinceMidnight() const {
  const double now = UnixSeconds();
  const time_t whole = static_cast<time_t>(std::floor(now));
  struct tm tm {};
  localtime_r(&whole, &tm);
  return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec + (now - std::floor(now));
}

void RealClock::Sleep(double seconds) {
  if (seconds > 0) std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

FakeClock::FakeClock(double localEpochSeconds) : now_(localEpochSeconds) {}

void FakeClock::Set(double s) {
  std::lock_guard lock(mu_);
  now_ = s;
}

void FakeClock::SetLocal(int year, int month, int day, int hour, int minute, double second) {
  // Set takes the lock; locking mu_ here as well would lock a non-recursive mutex twice.
  Set(static_cast<double>(DaysFromCivil(year, month, day) * 86400 + hour * 3600 + minute * 60) +
      second);
}

void FakeClock::Advance(double seconds) {
  std::lock_guard lock(mu_);
  now_ += seconds;
}

double FakeClock::UnixSeconds() const {
  std::lock_guard lock(mu_);
  return now_;
}

LocalTime FakeClock::Local() const {
  return FromEpoch(LocalEpochSeconds());
}

int64_t FakeClock::LocalEpochSeconds() const {
  std::lock_guard lock(mu_);
  return static_cast<int64_t>(std::floor(now_));
}

double FakeClock::SecondsSinceMidnight() const {
  std::lock_guard lock(mu_);
  const double day = std::floor(now_ / 86400.0) * 86400.0;
  return now_ - day;
}

void FakeClock::Sleep(double seconds) {
  if (seconds > 0) Advance(seconds);
}

}  // namespace torva::common
