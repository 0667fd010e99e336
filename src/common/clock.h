/*
 * Clock: the only source of time.  Every wait and every time stamp goes through it, so
 * that tests run on a FakeClock where a 300-second wait takes no real time.
 *
 * The program's model is DOS's: local time of day in seconds since midnight (with
 * fractions), and the local calendar date.
 */
#pragma once

#include <cstdint>
#include <mutex>

namespace torva::common {

struct LocalTime {
  int year = 1970, month = 1, day = 1;  // month and day from 1
  int hour = 0, minute = 0, second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Seconds since 1970-01-01 00:00 UTC.
  virtual double UnixSeconds() const = 0;
  // The local time of UnixSeconds(); the fake clock treats its time as local time.
  virtual LocalTime Local() const = 0;
  // Local time of day in seconds since midnight, with fractions.
  virtual double SecondsSinceMidnight() const = 0;
  // Seconds since 1970-01-01 00:00 local time, as WWIV stamps its items.
  virtual int64_t LocalEpochSeconds() const = 0;
  // Blocks for the given time (the fake clock just advances).
  virtual void Sleep(double seconds) = 0;
};

class RealClock final : public Clock {
 public:
  double UnixSeconds() const override;
  LocalTime Local() const override;
  double SecondsSinceMidnight() const override;
  int64_t LocalEpochSeconds() const override;
  void Sleep(double seconds) override;
};

// A clock that only moves when told to.  Its time is taken as local time, so a test that
// sets 23:59:58 sees that time of day whatever the machine's time zone.
class FakeClock final : public Clock {
 public:
  explicit FakeClock(double localEpochSeconds = 946684800.0);  // 2000-01-01 00:00
  void Set(double localEpochSeconds);
  void SetLocal(int year, int month, int day, int hour, int minute, double second);
  void Advance(double seconds);
  double UnixSeconds() const override;
  LocalTime Local() const override;
  double SecondsSinceMidnight() const override;
  int64_t LocalEpochSeconds() const override;
  void Sleep(double seconds) override;

 private:
  mutable std::mutex mu_;
  double now_;
};

// Days since 1970-01-01 of a calendar date (proleptic Gregorian).
int64_t DaysFromCivil(int year, int month, int day);

}  // namespace torva::common
