// Reading screen layouts written the way the program's documentation draws them: a
// header line that marks every tenth column with its tens digit, then one line per
// screen row, "NN  " and the row's cells as CP437 glyphs in UTF-8.  Tests compare such
// a layout with the Screen cell by cell and print the rows that differ.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "screen/screen.h"

namespace torva::test {

struct LayoutCell {
  int row, col;
  uint8_t ch;  // CP437
};

// The cells a layout gives (every character after the row label, blanks included).
// `rowOffset` and `colOffset` move the layout on the screen (for boxes drawn relative
// to their own corner).
std::vector<LayoutCell> ParseLayout(std::string_view layout, int rowOffset = 0, int colOffset = 0);

// Empty when every layout cell matches the screen's character; otherwise one line per
// differing row with the expected and the actual text.
std::string LayoutDiff(const screen::Screen& screen, const std::vector<LayoutCell>& cells);

}  // namespace torva::test
