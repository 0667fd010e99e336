// Comparing a Screen with the characters a test expects, cell by cell, and printing the
// rows that differ.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "screen/screen.h"

namespace torva::test {

struct LayoutCell {
  int row, col;
  uint8_t ch;  // CP437
};

// Empty when every given cell matches the screen's character; otherwise one line per
// differing row with the expected and the actual text.
std::string LayoutDiff(const screen::Screen& screen, const std::vector<LayoutCell>& cells);

}  // namespace torva::test
