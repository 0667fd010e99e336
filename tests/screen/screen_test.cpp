// The cell grid: wrap, the text area's scrolling, the final-screen export, and how
// cells look on a curses terminal.
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/cp437.h"
#include "screen/ncurses_glyphs.h"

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
  // A NUL cell is a blank.
  s.Put(2, 2, 0, Attr(7, 1));
  EXPECT_EQ(RowsToAnsi(s, 2, 2, false), "   \n");
  // Without UTF-8 only ASCII reaches the terminal.
  EXPECT_EQ(RowsToAnsi(s, 1, 1, false, false), "+=*<[2J*\n");
  EXPECT_EQ(RowsToAnsi(s, 1, 1, true, false), "\x1b[0;37;44;1m+=*\x1b[0;31;40m<[2J*\x1b[0m\n");
}

}  // namespace
}  // namespace torva::screen

// How cells look on a curses terminal (the pure half of the ncurses backend).
namespace torva::screen::glyphs {
namespace {

TEST(TerminalLook, PcColourOrderBecomesCursesOrder) {
  const int expected[8] = {0, 4, 2, 6, 1, 5, 3, 7};  // black blue green cyan red magenta brown grey
  for (int pc = 0; pc < 8; ++pc) EXPECT_EQ(CursesColor(pc), expected[pc]) << pc;
  EXPECT_EQ(ChooseModel(true, 256, 65536), ColorModel::kSixteen);
  EXPECT_EQ(ChooseModel(true, 16, 256), ColorModel::kSixteen);
  EXPECT_EQ(ChooseModel(true, 8, 64), ColorModel::kEight);
  EXPECT_EQ(ChooseModel(true, 16, 64), ColorModel::kEight);
  EXPECT_EQ(ChooseModel(false, 8, 64), ColorModel::kNone);
}

// Every attribute byte gets a pair whose colours are its own, in each model.
TEST(TerminalLook, EveryAttributeHasItsOwnPair) {
  struct Model {
    ColorModel model;
    int pairs;
  };
  for (const Model m : {Model{ColorModel::kSixteen, 256}, Model{ColorModel::kEight, 64},
                        Model{ColorModel::kEight, 256}}) {
    for (int attr = 0; attr < 256; ++attr) {
      const CellLook look = LookOf(static_cast<uint8_t>(attr), m.model, m.pairs);
      const bool bright = (attr & 8) != 0;
      const int fore = CursesColor(attr & 7) + (m.model == ColorModel::kSixteen && bright ? 8 : 0);
      const int back = CursesColor((attr >> 4) & 7);
      EXPECT_EQ(look.blink, (attr & 128) != 0);
      EXPECT_EQ(look.bold, m.model == ColorModel::kEight && bright);
      ASSERT_LE(look.pair, PairCount(m.model, m.pairs)) << attr;
      if (look.pair == 0) {  // the terminal's pair 0, set to grey on black
        EXPECT_EQ(m.pairs, 64);
        EXPECT_EQ(fore, 7);
        EXPECT_EQ(back, 0);
        continue;
      }
      const PairColors c = ColorsOfPair(look.pair, m.model, m.pairs);
      EXPECT_EQ(c.fore, fore) << attr;
      EXPECT_EQ(c.back, back) << attr;
    }
  }
  const CellLook mono = LookOf(Attr(15, 1), ColorModel::kNone, 0);
  EXPECT_TRUE(mono.bold);
  EXPECT_TRUE(mono.reverse);
}

TEST(TerminalLook, AsciiFallbackForEveryByte) {
  for (int b = 0; b < 256; ++b) {
    const Fallback f = AsciiGlyph(static_cast<uint8_t>(b));
    if (f.acs) {
      EXPECT_NE(std::string_view("`afgjklmnqtuvwxyz{}~,+.-0").find(f.ch), std::string_view::npos)
          << b;
    } else {
      EXPECT_TRUE(f.ch >= 32 && f.ch < 127) << b;
    }
    if (b >= 32 && b < 127) {
      EXPECT_EQ(f.ch, b) << b;
    }
  }
  const struct {
    uint8_t cp437;
    char ch;
  } boxes[] = {{0xC9, 'l'}, {0xBB, 'k'}, {0xC8, 'm'}, {0xBC, 'j'}, {0xCD, 'q'}, {0xBA, 'x'},
               {0xC5, 'n'}, {0xC3, 't'}, {0xB4, 'u'}, {0xC2, 'w'}, {0xC1, 'v'}, {0xB1, 'a'}};
  for (const auto& box : boxes) {
    EXPECT_TRUE(AsciiGlyph(box.cp437).acs);
    EXPECT_EQ(AsciiGlyph(box.cp437).ch, box.ch) << int(box.cp437);
  }
  EXPECT_EQ(AsciiGlyph(1).ch, 'o');     // ☺
  EXPECT_EQ(AsciiGlyph(0x82).ch, 'e');  // é
}

TEST(TerminalLook, OneTableOfAsciiStandInsForTheScreenAndTheConsole) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    const char ch = common::AsciiStandIn(byte);
    EXPECT_TRUE(ch >= 32 && ch < 127) << b;
    EXPECT_EQ(AsciiFallback(byte), ch) << b;  // the console and the final screen
    if (!AsciiGlyph(byte).acs) {
      EXPECT_EQ(AsciiGlyph(byte).ch, ch) << b;  // the full screen
    }
  }
  EXPECT_EQ(common::AsciiStandIn(225), 'B');  // ß of the banner, the same everywhere
}

}  // namespace
}  // namespace torva::screen::glyphs
