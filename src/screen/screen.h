/*
 * Screen: the in-memory character screen everything draws into, 80 columns by
 * rows() rows of cells, each a CP437 byte and a PC attribute byte (foreground in bits
 * 0..3, background in bits 4..6, blink in bit 7).  Rows and columns count from 1.
 * The terminal backend renders it; tests read it back.  Nothing from a packet ever
 * reaches the real terminal except through these cells.
 *
 * Writing at the cursor (Write) wraps at column 80; moving to a new line from the last
 * row of the text area (rows 1 .. textRows()) scrolls the text area up by one row, so
 * the bottom row never scrolls while a text area is set.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace torva::screen {

inline constexpr int kColumns = 80;

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 7;
  friend bool operator==(const Cell&, const Cell&) = default;
};

// Attribute byte from a colour pair: foreground 0..15 (+16 blink), background 0..7.
constexpr uint8_t Attr(int fore, int back) {
  return static_cast<uint8_t>((fore & 15) | ((back & 7) << 4) | ((fore & 16) ? 128 : 0));
}

class Screen {
 public:
  explicit Screen(int rows = 25);

  int rows() const { return rows_; }
  // Changes the row count (linesInEffect); the content is cleared.
  void SetRows(int rows);

  const Cell& At(int row, int col) const;
  void Put(int row, int col, uint8_t ch, uint8_t attr);
  void PutText(int row, int col, std::string_view cp437, uint8_t attr);
  void Fill(int row, int col, int count, uint8_t ch, uint8_t attr);
  void Clear(uint8_t attr = 7);
  // Puts back the cells, cursor and colours of a copy taken before a screen drawn over
  // this one; its version moves on, so the terminal draws it again.
  void Restore(const Screen& saved);

  // Cursor and current colours of text output.
  int cursorRow() const { return cursorRow_; }
  int cursorCol() const { return cursorCol_; }
  void MoveCursor(int row, int col);
  bool cursorVisible() const { return cursorVisible_; }
  void ShowCursor(bool visible) { cursorVisible_ = visible; }
  uint8_t attr() const { return attr_; }
  void SetAttr(uint8_t attr) { attr_ = attr; }
  void SetColor(int fore, int back) { attr_ = Attr(fore, back); }

  // Rows that scroll when output moves past the last one; rows() when unset.
  int textRows() const { return textRows_; }
  void SetTextRows(int rows);

  // Writes at the cursor in the current attribute with wrap and scrolling; CR and LF
  // move the cursor (CR to column 1, LF down a row).
  void Write(std::string_view cp437);
  void NewLine();
  void ScrollTextArea();
  // Called with the screen just before its text area scrolls (row 1 is about to go), for
  // output that keeps what scrolls away, such as torva-pkt's rendering of an item.
  void SetScrollSink(std::function<void(const Screen&)> sink) { scrollSink_ = std::move(sink); }

  // The text of a row (CP437 bytes) and the rows as UTF-8 text, for tests and diffs.
  std::string RowText(int row) const;
  std::string RowUtf8(int row) const;

  // Bumped on every change (a write of the same cell is none), so the backend can
  // tell when to present again.
  uint64_t version() const { return version_; }

 private:
  int rows_;
  int textRows_;
  std::vector<Cell> cells_;
  int cursorRow_ = 1, cursorCol_ = 1;
  bool cursorVisible_ = true;
  uint8_t attr_ = 7;
  uint64_t version_ = 0;
  std::function<void(const Screen&)> scrollSink_;
};

// Rows first..last as lines for the normal screen after the full screen has ended
// (the final screen): UTF-8, or with `utf8` false ASCII stand-ins (AsciiFallback).
// With `colour`, each run of cells starts with an SGR sequence in the PC colours and
// every line ends by resetting them.  Control codes are drawn as their glyphs, so
// nothing in a cell can act on the terminal.  Trailing blanks on black are left off.
std::string RowsToAnsi(const Screen& screen, int first, int last, bool colour, bool utf8 = true);

// A printable ASCII stand-in for a CP437 byte, for output in a locale without UTF-8.
char AsciiFallback(uint8_t cp437);

}  // namespace torva::screen
