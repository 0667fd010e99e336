// Comparing a screen with the cells a test expects (see screen_layout.h).
#include "support/screen_layout.h"

#include <map>

#include "common/cp437.h"

namespace torva::test {

// Collects the wanted and actual characters of each row side by side, then prints the rows where
// at least one cell differs. Characters are joined in the order the cells are given, so list a row
// from left to right; skipped columns leave no gap in the output.
std::string LayoutDiff(const screen::Screen& screen, const std::vector<LayoutCell>& cells) {
  std::map<int, std::pair<std::string, std::string>> rows;  // row -> expected, actual
  std::map<int, bool> bad;
  for (const LayoutCell& c : cells) {
    const uint8_t actual = screen.At(c.row, c.col).ch;
    auto& [expected, got] = rows[c.row];
    expected += static_cast<char>(c.ch);
    got += static_cast<char>(actual);
    if (actual != c.ch) bad[c.row] = true;
  }
  std::string out;
  for (const auto& [row, texts] : rows) {
    if (!bad.count(row)) continue;
    out += "row " + std::to_string(row) + "\n  want |" + common::ToUtf8(texts.first, true) +
           "|\n  have |" + common::ToUtf8(texts.second, true) + "|\n";
  }
  return out;
}

}  // namespace torva::test
