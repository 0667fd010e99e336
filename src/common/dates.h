/*
 * Item dates and ages.  An item's date is seconds since 1970-01-01 00:00 in a 32-bit
 * field: local wall-clock time on a DOS board, UTC on a WWIV 5 board (WWIV 5 stamps with
 * time()).  Ages are whole hours, never negative, taken against the current time in the
 * board's unit; dates are shown in the machine's local time.  The current time comes
 * only from the Clock the caller passes.
 *
 * Stamps are kept as the unsigned 32-bit field value and ages are taken with a wrapping
 * 32-bit subtraction, so ages stay right for items dated around 2038 as well.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "common/board_kind.h"
#include "common/clock.h"

namespace torva::common {

// Gregorian rule.
bool IsLeapYear(int year);

// Days since 1970-01-01 (day 0) of a date; years before 1970 add no year lengths, and a
// month outside 1..12 counts at most the twelve months of the year.
int32_t ComputeMonth(int year, int month, int day);

// The current time in the unit of an item's date field on a board of this kind.
uint32_t Stamp(const common::Clock& clock, BoardKind kind);
inline uint32_t Stamp(const common::Clock& clock) {  // a DOS board's
  return Stamp(clock, BoardKind::Dos);
}

// An item date as local wall-clock seconds since 1970, the unit DateText shows.
uint32_t LocalDate(uint32_t date, BoardKind kind);

// Age in hours of an item dated `date`, seen at the stamp `now` (half hours round to
// the even neighbour); 0 for items dated in the future.
int32_t FindAge(uint32_t date, uint32_t now);
int32_t FindAge(uint32_t date, const common::Clock& clock, BoardKind kind);
inline int32_t FindAge(uint32_t date, const common::Clock& clock) {  // a DOS board's
  return FindAge(date, clock, BoardKind::Dos);
}

// Local wall-clock seconds as ISO 8601, "2026-12-23T14:17:30" (no zone is applied).
std::string DateText(uint32_t localDate);
// An item date of a board of this kind in the machine's local time.
inline std::string DateText(uint32_t date, BoardKind kind) {
  return DateText(LocalDate(date, kind));
}
inline constexpr size_t kDateTextSize = 19;
// DateText into 19 characters at `out` (no NUL), for output written in bulk.
void WriteDateText(uint32_t localDate, char* out);

// The machine's offset from UTC, in seconds east, at an item date of a board of this kind
// (a UTC instant on a WWIV 5 board, a local wall-clock time on a DOS board).
int32_t UtcOffset(uint32_t date, BoardKind kind);
// An offset as ISO 8601 writes it, "+01:00" or "-05:30", into 6 characters at `out`.
inline constexpr size_t kOffsetTextSize = 6;
void WriteOffsetText(int32_t seconds, char* out);

}  // namespace torva::common
