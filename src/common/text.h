/*
 * Small text helpers shared by every part that reads WWIV's files or user input.
 * Texts are CP437 byte strings; nothing here allocates more than its result or looks
 * outside its argument.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace torva::common {

// A fixed-width field: the text up to its first NUL, trailing blanks dropped.
std::string CFix(std::string_view text);
std::string CFix(std::span<const uint8_t> field);

// A 16-bit field between its signed and unsigned reading: with toUnsigned, values below
// 0 get 65536 added; without, values above 32767 get 65536 taken off.
int32_t IFix(int32_t value, bool toUnsigned);

// The line without heart codes (byte 3 + digit) and pipe codes ("|00".."|23",
// "|B0".."|B7"); with userColours also without WWIV 5's user colour codes ("|#" + digit).
std::string NoColor(std::string_view line, bool userColours = false);
// The same in place.
void StripColor(std::string& line, bool userColours = false);

// Every tab becomes exactly one blank.
std::string NoTabs(std::string_view line);

// The text with a..z made upper case; every other byte, CP437 letters too, unchanged.
std::string Upper(std::string_view text);

// The text without the blanks at both ends.
std::string_view Trim(std::string_view text);

// Digits with at most one "." once blanks at both ends are trimmed; "." alone counts.
bool IsNum(std::string_view text);

// A file name made into DOS 8.3 form; a directory part up to the last "\" (or "/") is
// kept as it is.
std::string FAdjust(std::string_view name);

}  // namespace torva::common
