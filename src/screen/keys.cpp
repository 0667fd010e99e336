#include "screen/keys.h"

#include <cctype>
#include <string_view>

namespace torva::screen::keys {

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
  for (const Row& row : kRows)
    if (key == std::string(1, row.digit) || IsExt(key, row.ext)) return row.cursor;
  return std::nullopt;
}

}  // namespace torva::screen::keys
