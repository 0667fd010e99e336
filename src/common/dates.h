/*
 * Item dates and ages.  An item's date is seconds since 1970-01-01 00:00 local time in a
 * 32-bit field; ages are whole hours, never negative.  The current time comes only from
 * the Clock the caller passes.
 *
 * Stamps are kept as the unsigned 32-bit field value and ages are taken with a wrapping
 * 32-bit subtraction, so ages stay right for items dated around 2038 as well.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/clock.h"

namespace torva::common {

// Gregorian rule.
bool IsLeapYear(int year);

// Days since 1970-01-01 (day 0) of a date; years before 1970 add no year lengths, and a
// month outside 1..12 counts at most the twelve months of the year.
int32_t ComputeMonth(int year, int month, int day);

// The current local date and time in the unit of an item's date field.
uint32_t Stamp(const common::Clock& clock);

// Age in hours of an item dated `date`, seen at the stamp `now` (half hours round to
// the even neighbour); 0 for items dated in the future.
int32_t FindAge(uint32_t date, uint32_t now);
int32_t FindAge(uint32_t date, const common::Clock& clock);

// An item date as ISO 8601 local time, "2026-12-23T14:17:30" (the field already counts
// local seconds, so no zone is applied).
std::string DateText(uint32_t date);
inline constexpr size_t kDateTextSize = 19;
// The same into 19 characters at `out` (no NUL), for output written in bulk.
void WriteDateText(uint32_t date, char* out);

}  // namespace torva::common
