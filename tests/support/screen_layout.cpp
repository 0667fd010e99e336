// Parsing and comparing documentation-style screen layouts (see screen_layout.h).
#include "support/screen_layout.h"

#include <map>
#include <stdexcept>

#include "common/cp437.h"

namespace torva::test {
namespace {

std::vector<std::string_view> SplitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    lines.push_back(text.substr(0, nl));
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

// Index in a row's glyphs of screen column 1 (may be negative), from the header's first
// tens digit.
int ColumnOneIndex(std::string_view header) {
  for (size_t i = 0; i < header.size(); ++i)
    if (header[i] >= '1' && header[i] <= '9')
      return static_cast<int>(i) - ((header[i] - '0') * 10 - 1);
  throw std::invalid_argument("layout header without a column mark");
}

}  // namespace

std::vector<LayoutCell> ParseLayout(std::string_view layout, int rowOffset, int colOffset) {
  auto lines = SplitLines(layout);
  while (!lines.empty() && lines.front().find_first_not_of(' ') == std::string_view::npos)
    lines.erase(lines.begin());
  if (lines.empty()) throw std::invalid_argument("empty layout");
  const int one = ColumnOneIndex(lines.front());
  std::vector<LayoutCell> cells;
  for (size_t i = 1; i < lines.size(); ++i) {
    const std::string glyphs = common::Cp(lines[i]);
    if (glyphs.find_first_not_of(' ') == std::string::npos) continue;
    const int row = std::stoi(glyphs.substr(0, 4)) + rowOffset;
    for (size_t k = 5; k < glyphs.size(); ++k)
      cells.push_back(
          {row, static_cast<int>(k) - one + 1 + colOffset, static_cast<uint8_t>(glyphs[k])});
  }
  return cells;
}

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
