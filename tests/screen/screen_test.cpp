// The cell grid: wrap, the text area's scrolling, and the final-screen export.
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "common/cp437.h"

namespace torva::screen {
namespace {

TEST(Screen, WriteWrapsAtColumn80) {
  Screen s;
  s.SetColor(14, 1);
  s.MoveCursor(3, 1);
  s.Write(std::string(100, 'x'));
  EXPECT_EQ(s.RowText(3), std::string(80, 'x'));
  EXPECT_EQ(s.RowText(4).substr(0, 21), std::string(20, 'x') + " ");
  EXPECT_EQ(s.At(4, 20).attr, Attr(14, 1));
  EXPECT_EQ(s.cursorRow(), 4);
  EXPECT_EQ(s.cursorCol(), 21);
}

TEST(Screen, TextAreaScrollsAndTheBottomRowStays) {
  Screen s;
  s.SetTextRows(24);
  s.PutText(25, 1, "status", 0x70);
  s.PutText(1, 1, "first", 7);
  s.PutText(2, 1, "second", 7);
  s.MoveCursor(24, 1);
  s.Write("last\r\nnew");
  EXPECT_EQ(s.RowText(1).substr(0, 6), "second");
  EXPECT_EQ(s.RowText(23).substr(0, 4), "last");
  EXPECT_EQ(s.RowText(24).substr(0, 4), "new ");
  EXPECT_EQ(s.RowText(25).substr(0, 6), "status");
  EXPECT_EQ(s.At(25, 1).attr, 0x70);
}

TEST(Screen, LineFeedKeepsTheColumnAndOutsideCellsAreIgnored) {
  Screen s;
  s.MoveCursor(1, 5);
  s.Write("ab\ncd");
  EXPECT_EQ(s.RowText(2).substr(6, 2), "cd");
  const uint64_t v = s.version();
  s.Put(0, 1, 'x', 7);
  s.Put(1, 81, 'x', 7);
  s.Put(26, 1, 'x', 7);
  EXPECT_EQ(s.version(), v);
  EXPECT_EQ(s.At(99, 99), Cell{});
}

TEST(Screen, SetRowsResizesAndClears) {
  Screen s;
  s.PutText(1, 1, "x", 7);
  s.SetRows(50);
  EXPECT_EQ(s.rows(), 50);
  EXPECT_EQ(s.textRows(), 50);
  EXPECT_EQ(s.At(1, 1).ch, ' ');
  s.PutText(50, 80, "y", 7);
  EXPECT_EQ(s.At(50, 80).ch, 'y');
}

TEST(Screen, RowsToAnsiKeepsTheFinalScreenReadable) {
  Screen s;
  s.PutText(1, 1, common::Cp("╔═■"), Attr(15, 1));
  s.PutText(1, 4, "\x1b[2J\x03", Attr(4, 0));  // escape bytes become glyphs
  s.PutText(3, 1, "end", Attr(7 + 16, 0));
  const std::string plain = RowsToAnsi(s, 1, 3, false);
  EXPECT_EQ(plain, "╔═■←[2J♥\n\nend\n");
  const std::string coloured = RowsToAnsi(s, 1, 1, true);
  EXPECT_EQ(coloured, "\x1b[0;37;44;1m╔═■\x1b[0;31;40m←[2J♥\x1b[0m\n");
  EXPECT_EQ(RowsToAnsi(s, 3, 3, true), "\x1b[0;37;40;5mend\x1b[0m\n");
  // A row of blue blanks is kept, since its colour is what it shows.
  s.Fill(2, 1, 3, ' ', Attr(7, 1));
  EXPECT_EQ(RowsToAnsi(s, 2, 2, false), "   \n");
}

}  // namespace
}  // namespace torva::screen
