#include "screen/screen.h"

#include <algorithm>

#include "common/cp437.h"

namespace torva::screen {

Screen::Screen(int rows)
    : rows_(rows), textRows_(rows), cells_(static_cast<size_t>(rows) * kColumns) {}

// The text area goes back to the full height, so a later scroll can't reach past the resized
// cells.
void Screen::SetRows(int rows) {
  rows_ = std::max(1, rows);
  textRows_ = rows_;
  cells_.assign(static_cast<size_t>(rows_) * kColumns, Cell{' ', attr_});
  cursorRow_ = cursorCol_ = 1;
  ++version_;
}

// Off the grid this yields a shared blank cell that outlives the call; a reference to a real cell
// is void once SetRows reallocates.
const Cell& Screen::At(int row, int col) const {
  static const Cell outside{};
  if (row < 1 || row > rows_ || col < 1 || col > kColumns) return outside;
  return cells_[static_cast<size_t>(row - 1) * kColumns + (col - 1)];
}

void Screen::Put(int row, int col, uint8_t ch, uint8_t attr) {
  if (row < 1 || row > rows_ || col < 1 || col > kColumns) return;
  Cell& cell = cells_[static_cast<size_t>(row - 1) * kColumns + (col - 1)];
  // An unchanged cell keeps the version, so a clock redrawn each slice costs nothing.
  if (cell == Cell{ch, attr}) return;
  cell = Cell{ch, attr};
  ++version_;
}

void Screen::PutText(int row, int col, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    Put(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
}

void Screen::Fill(int row, int col, int count, uint8_t ch, uint8_t attr) {
  for (int i = 0; i < count; ++i) Put(row, col + i, ch, attr);
}

void Screen::Clear(uint8_t attr) {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attr});
  cursorRow_ = cursorCol_ = 1;
  ++version_;
}

void Screen::Restore(const Screen& saved) {
  const uint64_t version = std::max(version_, saved.version_) + 1;
  auto sink = std::move(scrollSink_);
  *this = saved;
  scrollSink_ = std::move(sink);
  version_ = version;
}

void Screen::MoveCursor(int row, int col) {
  row = std::clamp(row, 1, rows_);
  col = std::clamp(col, 1, kColumns);
  if (row == cursorRow_ && col == cursorCol_) return;
  cursorRow_ = row;
  cursorCol_ = col;
  ++version_;
}

void Screen::SetTextRows(int rows) {
  textRows_ = std::clamp(rows, 1, rows_);
}

void Screen::ScrollTextArea() {
  // The sink must run before the move, while row 1 is still there to be read.
  if (scrollSink_) scrollSink_(*this);
  const auto width = static_cast<size_t>(kColumns);
  // With 24 text rows, cells 80..1919 move to 0..1839 and 1840..1919 are blanked; row 25 stays.
  std::move(cells_.begin() + width, cells_.begin() + textRows_ * width, cells_.begin());
  std::fill(cells_.begin() + (textRows_ - 1) * width, cells_.begin() + textRows_ * width,
            Cell{' ', attr_});
  ++version_;
}

// Below the text area the cursor steps down without scrolling, and on the last row only its column
// changes.
void Screen::NewLine() {
  cursorCol_ = 1;
  if (cursorRow_ == textRows_) {
    ScrollTextArea();
  } else if (cursorRow_ < rows_) {
    ++cursorRow_;
  }
  ++version_;
}

void Screen::Write(std::string_view text) {
  for (char c : text) {
    if (c == '\r') {
      cursorCol_ = 1;
    } else if (c == '\n') {
      const int col = cursorCol_;
      NewLine();
      cursorCol_ = col;
    } else {
      // Wrapping is delayed: after column 80 the cursor rests at 81, so a full row scrolls nothing
      // until another character comes.
      if (cursorCol_ > kColumns) NewLine();
      Put(cursorRow_, cursorCol_, static_cast<uint8_t>(c), attr_);
      ++cursorCol_;
    }
  }
}

std::string Screen::RowText(int row) const {
  std::string s;
  for (int c = 1; c <= kColumns; ++c) s.push_back(static_cast<char>(At(row, c).ch));
  return s;
}

std::string Screen::RowUtf8(int row) const {
  return common::ToUtf8(RowText(row), true);
}

namespace {

// SGR for a PC attribute: the PC's colour order is blue-green-red, ANSI's red-green-blue.
std::string Sgr(uint8_t attr) {
  static constexpr char kAnsi[] = "04261537";
  // The leading 0 drops bold and blink left from the previous run; 0x1E gives 0;33;44;1.
  std::string s = "\x1b[0;3";
  s += kAnsi[attr & 7];
  s += ";4";
  s += kAnsi[(attr >> 4) & 7];
  if (attr & 8) s += ";1";
  if (attr & 128) s += ";5";
  return s + "m";
}

// Returns 0 for a blank row; blanks on a coloured background count as shown.
int LastShown(const Screen& screen, int row) {
  int last = kColumns;
  while (last > 0) {
    const Cell& c = screen.At(row, last);
    if ((c.ch != ' ' && c.ch != 0 && c.ch != 255) || (c.attr & 0x70) != 0) break;
    --last;
  }
  return last;
}

}  // namespace

char AsciiFallback(uint8_t b) {
  return common::AsciiStandIn(b);
}

std::string RowsToAnsi(const Screen& screen, int first, int last, bool colour, bool utf8) {
  std::string out;
  for (int row = std::max(1, first); row <= std::min(last, screen.rows()); ++row) {
    // No attribute byte equals -1, so each row's first cell emits its colours again after the
    // reset.
    int attr = -1;
    const int end = LastShown(screen, row);
    for (int col = 1; col <= end; ++col) {
      const Cell& c = screen.At(row, col);
      if (colour && c.attr != attr) out += Sgr(c.attr);
      attr = c.attr;
      if (!utf8) {
        out += AsciiFallback(c.ch);
      } else {
        out += common::EncodeUtf8(common::Cp437ToUnicode(c.ch == 0 ? ' ' : c.ch));
      }
    }
    if (colour && end > 0) out += "\x1b[0m";
    out += '\n';
  }
  return out;
}

}  // namespace torva::screen
