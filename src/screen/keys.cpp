/*
 * Turns letters, mouse clicks and cursor moves into key texts and back. ClickKey and ClickOf share
 * one four-byte layout, so a change to either needs the same change in the other. CursorOrWheel
 * tests the two wheel codes first and leaves the rest to CursorOf.
 */
#include "screen/keys.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace torva::screen::keys {

// A letter's code is its row's first code plus its place in that row: 'd' is third in the second
// row, so 30 + 2 = 32. Anything but a letter gives an empty string.
std::string Alt(char letter) {
  static constexpr std::string_view rows[] = {"QWERTYUIOP", "ASDFGHJKL", "ZXCVBNM"};
  static constexpr int first[] = {16, 30, 44};
  const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
  for (int r = 0; r < 3; ++r) {
    const auto at = rows[r].find(up);
    if (at != std::string_view::npos) return Ext(first[r] + static_cast<int>(at));
  }
  return {};
}

std::optional<Cursor> CursorOf(const std::string& key) {
  struct Row {
    Cursor cursor;
    char digit;
    int ext;
  };
  static constexpr Row kRows[] = {
      {Cursor::End, '1', 79},  {Cursor::Down, '2', 80},  {Cursor::PgDn, '3', 81},
      {Cursor::Left, '4', 75}, {Cursor::Right, '6', 77}, {Cursor::Home, '7', 71},
      {Cursor::Up, '8', 72},   {Cursor::PgUp, '9', 73},
  };
  // Typed digits match as well, so "8" gives Up; "0" and "5" give nullopt.
  for (const Row& row : kRows)
    if (key == std::string(1, row.digit) || IsExt(key, row.ext)) return row.cursor;
  return std::nullopt;
}

namespace {
constexpr int kClickCode = 0xF3;
constexpr int kDoubleClickCode = 0xF4;
}  // namespace

std::string ClickKey(const Click& c) {
  std::string key = Ext(c.doubled ? kDoubleClickCode : kClickCode);
  // Each coordinate must fit one byte, so column 300 is stored as 255.
  key += static_cast<char>(std::clamp(c.row, 1, 255));
  key += static_cast<char>(std::clamp(c.col, 1, 255));
  return key;
}

std::optional<Click> ClickOf(const std::string& key) {
  if (key.size() != 4 || key[0] != '\0') return std::nullopt;
  const auto code = static_cast<unsigned char>(key[1]);
  if (code != kClickCode && code != kDoubleClickCode) return std::nullopt;
  return Click{static_cast<unsigned char>(key[2]), static_cast<unsigned char>(key[3]),
               code == kDoubleClickCode};
}

bool IsMouse(const std::string& key) {
  return key == kWheelUp || key == kWheelDown || ClickOf(key).has_value();
}

std::optional<Cursor> CursorOrWheel(const std::string& key) {
  if (key == kWheelUp) return Cursor::Up;
  if (key == kWheelDown) return Cursor::Down;
  return CursorOf(key);
}

}  // namespace torva::screen::keys
