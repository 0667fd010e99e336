// Colour text output on the in-memory screen: what each rule draws, in which colours,
// and where it leaves the cursor and the line counters.
#include "screen/text_output.h"

#include <gtest/gtest.h>

#include <array>

#include <random>
#include <sstream>
#include <string>

#include "common/clock.h"
#include "common/cp437.h"
#include "common/errors.h"
#include "screen/ui.h"
#include "support/sound_capture.h"

namespace torva::screen {
namespace {

struct Rig {
  common::FakeClock clock;
  Screen screen{25};
  MemoryTerminal terminal{clock};
  common::ProgramSettings settings;
  common::ViewerState viewer;
  test::RecordingSound sound;
  MusicPlayer music{sound};
  Ui ui{screen, terminal, clock, sound, settings};
  int blanks = 0;
  TextOutput out{screen, sound, music, settings, viewer, HooksFor(ui, [this] { ++blanks; })};

  Rig() { settings.PAUSE = false; }
  TextOutputState& st() { return out.state(); }
  void Print(std::string_view line) { out.ANSIprint(line); }
  void At(int row, int col) {
    st().cursorRow = row;
    st().cursorCol = col;
  }
  // Row text without trailing blanks.
  std::string Row(int row) const {
    std::string s = screen.RowText(row);
    return s.substr(0, s.find_last_not_of(' ') + 1);
  }
  uint8_t AttrAt(int row, int col) const { return screen.At(row, col).attr; }
  void Fill(char ch) {
    for (int r = 1; r <= screen.rows(); ++r) screen.Fill(r, 1, kColumns, ch, 7);
  }
};

TEST(TextOutputHeart, ColourCodesAndTheirEdges) {
  Rig rig;
  rig.Print(
      "Hello\x03"
      "1World");
  EXPECT_EQ(rig.Row(1), "HelloWorld");
  EXPECT_EQ(rig.AttrAt(1, 5), Attr(15, 0));
  EXPECT_EQ(rig.AttrAt(1, 6), Attr(11, 0));  // colour table entry 1
  EXPECT_TRUE(rig.st().heartColorUsed);

  rig.Print("\x03xA");  // not a colour: both characters vanish, the colour stays
  EXPECT_EQ(rig.Row(1), "HelloWorldA");
  EXPECT_EQ(rig.AttrAt(1, 11), Attr(11, 0));
  EXPECT_FALSE(rig.st().heartColorUsed);

  rig.Print("\x03");  // last character of the line: drawn as the heart glyph
  EXPECT_EQ(rig.screen.At(1, 12).ch, 3);

  rig.Print(
      "\x03"
      "6B");  // entry 6 is 140: blinking light red
  EXPECT_EQ(rig.st().foreColor, 28);
  EXPECT_EQ(rig.AttrAt(1, 13), 140);
}

TEST(TextOutputHeart, WWIVcolorOutsideTheTableDoesNothing) {
  Rig rig;
  rig.out.WWIVcolor(4);
  for (int n : {10, -1, 32767}) {
    rig.out.WWIVcolor(n);
    EXPECT_EQ(rig.st().foreColor, 15);
    EXPECT_EQ(rig.st().backColor, 1);
    EXPECT_EQ(rig.screen.attr(), Attr(15, 1));
  }
}

TEST(TextOutputPipe, CodesThatMatchAndCodesThatAreText) {
  struct Case {
    std::string line, drawn;
    int fore, back;
  };
  const Case cases[] = {
      {"|09X", "X", 9, 0},     {"|17X", "X", 15, 1},    {"|B1X", "X", 15, 1},
      {"|b7X", "X", 15, 7},    {"|23X", "X", 15, 7},    {"|1xY", "|1xY", 15, 0},
      {"|1BZ", "|1BZ", 15, 0}, {"|24Z", "|24Z", 15, 0}, {"|B8Z", "|B8Z", 15, 0},
      {"|BBZ", "|BBZ", 15, 0}, {"|5", "|5", 15, 0},     {"|", "|", 15, 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Print(c.line);
    EXPECT_EQ(rig.Row(1), c.drawn) << c.line;
    EXPECT_EQ(rig.st().foreColor, c.fore) << c.line;
    EXPECT_EQ(rig.st().backColor, c.back) << c.line;
    EXPECT_EQ(rig.AttrAt(1, static_cast<int>(c.drawn.size())), Attr(c.fore, c.back)) << c.line;
  }
}

// WWIV 5's user colour code |#n colours as heart code n does, on a WWIV 5 board only;
// on a DOS board it is text.
TEST(TextOutputPipe, UserColourCodeOnWwiv5Boards) {
  struct Case {
    std::string line;
    common::BoardKind kind;
    std::string drawn;
    uint8_t attrOfH;  // the colour of the "H"
  };
  const std::string heart1 = std::string("\x03") + "1Hello";
  const Case cases[] = {
      {"|#1Hello", common::BoardKind::Wwiv5, "Hello", Attr(11, 0)},
      {heart1, common::BoardKind::Wwiv5, "Hello", Attr(11, 0)},
      {"|#6Hello", common::BoardKind::Wwiv5, "Hello", 140},
      {"|#1Hello", common::BoardKind::Dos, "|#1Hello", Attr(15, 0)},
      {"|#xHello", common::BoardKind::Wwiv5, "|#xHello", Attr(15, 0)},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.viewer.boardKind = c.kind;
    rig.Print(c.line);
    EXPECT_EQ(rig.Row(1), c.drawn) << c.line;
    const int h = static_cast<int>(c.drawn.find('H')) + 1;
    EXPECT_EQ(rig.AttrAt(1, h), c.attrOfH) << c.line;
    EXPECT_EQ(rig.st().heartColorUsed, c.drawn == "Hello") << c.line;
  }
}

TEST(TextOutputEscape, SelectGraphicRendition) {
  struct Case {
    int fore, back;  // before
    std::string seq;
    int wantFore, wantBack;
  };
  const Case cases[] = {
      {7, 0, "[1;33;44m", 14, 1}, {7, 0, "[m", 7, 0},    {12, 3, "[0m", 7, 0},
      {7, 0, "[5;31m", 20, 0},    {14, 0, "[2m", 6, 0},  {30, 0, "[2m", 22, 0},
      {7, 0, "[7m", 0, 7},        {7, 2, "[8m", 0, 0},   {15, 0, "[36;45m", 11, 5},
      {7, 0, "[1;99;3m", 15, 0},  {9, 4, "[;32m", 2, 0}, {7, 0, "[37;40;1m", 15, 0},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.st().foreColor = c.fore;
    rig.st().backColor = c.back;
    rig.Print("\x1b" + c.seq + "X");
    EXPECT_EQ(rig.st().foreColor, c.wantFore) << c.seq;
    EXPECT_EQ(rig.st().backColor, c.wantBack) << c.seq;
    EXPECT_EQ(rig.AttrAt(1, 1), Attr(c.wantFore, c.wantBack)) << c.seq;
    EXPECT_EQ(rig.Row(1), "X") << c.seq;
  }
}

TEST(TextOutputEscape, CursorMovesWithinTheScreenOnly) {
  struct Case {
    std::string seq;
    int fromRow, fromCol, row, col;
  };
  const Case cases[] = {
      {"[5;10H", 2, 3, 5, 10}, {"[H", 2, 3, 2, 3},      {"[0;10H", 2, 3, 2, 3},
      {"[5H", 2, 3, 5, 3},     {"[7;12f", 1, 1, 7, 12}, {"[26;1H", 2, 3, 2, 3},
      {"[5;81H", 2, 3, 2, 3},  {"[3A", 10, 5, 7, 5},    {"[A", 10, 5, 9, 5},
      {"[10A", 10, 5, 10, 5},  {"[0B", 10, 5, 11, 5},   {"[15B", 10, 5, 25, 5},
      {"[16B", 10, 5, 10, 5},  {"[75C", 10, 5, 10, 80}, {"[76C", 10, 5, 10, 5},
      {"[4D", 10, 5, 10, 1},   {"[5D", 10, 5, 10, 5},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.At(c.fromRow, c.fromCol);
    rig.Print("\x1b" + c.seq);
    EXPECT_EQ(rig.st().cursorRow, c.row) << c.seq;
    EXPECT_EQ(rig.st().cursorCol, c.col) << c.seq;
    EXPECT_EQ(rig.screen.cursorRow(), c.row) << c.seq;
  }
}

TEST(TextOutputEscape, CollectingRuleSwallowsUntilAKnownLetter) {
  Rig rig;
  rig.At(10, 1);
  rig.Print("\x1b[6nABC");  // n is collected; A ends the sequence as six rows up
  EXPECT_EQ(rig.Row(4), "BC");
  EXPECT_EQ(rig.Row(10), "");
  EXPECT_TRUE(rig.st().movedCursor);

  rig.Print("\x1b[2Zxyz");  // Z is collected too, and x y z with it: nothing shows
  EXPECT_EQ(rig.Row(4), "BC");
  rig.Print("Q");  // the open sequence was dropped at the end of the line
  EXPECT_EQ(rig.Row(4), "BCQ");
}

TEST(TextOutputEscape, EraseToEndOfLineAndSavedPosition) {
  Rig rig;
  rig.Fill('z');
  rig.Print("\x1b[3;5H\x1b[K");
  EXPECT_EQ(rig.Row(3), "zzzz" + std::string(75, ' ') + "z");  // column 80 stays
  EXPECT_EQ(rig.st().cursorCol, 5);

  rig.Print("\x1b[7;7H\x1b[s\x1b[20;20H\x1b[uX");
  EXPECT_EQ(rig.screen.At(7, 7).ch, 'X');
  EXPECT_TRUE(rig.st().savedOrRestored);
  EXPECT_EQ(rig.st().savedRow, 7);  // kept: the line used s or u

  rig.Print("\x1b[12;40HAB");  // otherwise the end of a line saves the cursor
  EXPECT_EQ(rig.st().savedRow, 12);
  EXPECT_EQ(rig.st().savedCol, 42);
}

TEST(TextOutputControl, IgnoredCharactersBellAndBackspace) {
  Rig rig;
  rig.Print(
      "A\nB\x0b\x1c\x1e\x1f"
      "C\bD\x1d\x1d"
      "EF\x07");
  EXPECT_EQ(rig.Row(1), "AEF");
  ASSERT_EQ(rig.sound.tones.size(), 1u);
  EXPECT_EQ(rig.sound.tones[0].hz, 1250);
  EXPECT_EQ(rig.sound.tones[0].ticks, 2);

  rig.settings.SOUND = false;
  rig.Print("\x07");
  EXPECT_EQ(rig.sound.tones.size(), 1u);

  Rig left;
  left.Print("\b\bA");  // not below column 1
  EXPECT_EQ(left.Row(1), "A");
}

// TAB goes to the next stop of 8 columns without writing over what is there, and stays at
// column 80 past the last stop.
TEST(TextOutputControl, TabStopsEveryEightColumns) {
  struct Case {
    std::string line, row1, row2;
  };
  const Case cases[] = {
      {"@4051\t12=10", "@4051...12=10", ""},
      {"\tX", "........X", ""},
      {"1234567\tX", "1234567.X", ""},
      {"12345678\tX", "12345678........X", ""},
      {std::string(10, '\t') + "AB", std::string(79, '.') + "A", "B"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.Fill('.');
    rig.Print(c.line);
    EXPECT_EQ(rig.Row(1).substr(0, c.row1.size()), c.row1) << c.line;
    EXPECT_EQ(rig.Row(2).substr(0, c.row2.size()), c.row2) << c.line;
  }
  Rig music;
  music.st().suppressOutput = true;
  music.Print("\t\t");
  EXPECT_EQ(music.st().cursorCol, 1);
}

TEST(TextOutputMusic, TuneIsQueuedAndDrawsNothing) {
  Rig rig;
  rig.At(3, 4);
  rig.Print("\x1b[MFT120L8CDE\x0e\r\n");
  EXPECT_EQ(rig.Row(3), "");
  ASSERT_EQ(rig.sound.tones.size(), 6u);  // three notes, each with its gap
  EXPECT_NEAR(rig.sound.tones[0].hz, 523.25, 0.1);
  EXPECT_NEAR(rig.sound.tones[2].hz, 587.33, 0.1);
  EXPECT_NEAR(rig.sound.tones[4].hz, 659.26, 0.1);
  EXPECT_FALSE(rig.music.settings().foreground);  // background again after the line

  Rig off;
  off.settings.SOUND = false;
  off.Print("\x1b[MFT120L8CDE\x0eX");
  EXPECT_TRUE(off.sound.tones.empty());
  EXPECT_EQ(off.Row(1), "X");
}

TEST(TextOutputMusic, CollectingKeepsOnlyMusicCharacters) {
  Rig rig;
  rig.Print(
      "\x1b[M MLcC\rd\x1b"
      "D\x0eX");  // c, CR, d and ESC are dropped: tune "MLCD"
  EXPECT_EQ(rig.Row(1), "X");
  ASSERT_EQ(rig.sound.tones.size(), 2u);
  EXPECT_NEAR(rig.sound.tones[1].hz, 587.33, 0.1);
}

TEST(TextOutputMusic, RefusedTuneIsDroppedAndTheLineGoesOn) {
  Rig rig;
  int reported = 0;
  rig.ui.onError = [&](int, std::string_view) { ++reported; };
  rig.Print(
      "A\x1b[MFL99C\x0e"
      "B");
  EXPECT_EQ(rig.Row(1), "AB");
  EXPECT_TRUE(rig.sound.tones.empty());
  EXPECT_EQ(reported, 0);
}

TEST(TextOutputPlacement, LongLineWrapsOnceAndCounts) {
  Rig rig;
  rig.Print(std::string(100, 'x'));
  EXPECT_EQ(rig.Row(1), std::string(80, 'x'));
  EXPECT_EQ(rig.Row(2), std::string(20, 'x'));
  EXPECT_EQ(rig.st().cursorRow, 2);
  EXPECT_EQ(rig.st().cursorCol, 21);
  EXPECT_EQ(rig.st().linesTotal, 1);
  EXPECT_EQ(rig.st().linesShown, 1);
  EXPECT_EQ(rig.st().pageLines, 1);
}

// A long line on the last text row scrolls on like any other row (the text after it
// stays visible), and the bottom row never gets text.
TEST(TextOutputPlacement, LastTextRowWrapsByScrollingAndBottomRowStaysClean) {
  Rig rig;
  rig.screen.PutText(1, 1, "top", 7);
  rig.screen.PutText(2, 1, "second", 7);
  rig.screen.PutText(25, 1, "status", 7);
  rig.At(24, 75);
  rig.Print("ABCDEFGHIJ");
  EXPECT_EQ(rig.Row(23), std::string(74, ' ') + "ABCDEF");  // F went into column 80
  EXPECT_EQ(rig.Row(24), "GHIJ");
  EXPECT_EQ(rig.Row(25), "status");
  EXPECT_EQ(rig.Row(1), "second");  // the text area scrolled once
  EXPECT_EQ(rig.st().cursorRow, 24);
  EXPECT_EQ(rig.st().cursorCol, 5);
  EXPECT_EQ(rig.st().linesTotal, 1);
  rig.Print("\r\nnext");
  EXPECT_EQ(rig.Row(24), "next");  // a following line is still seen

  rig.At(25, 79);
  rig.Print("xyz");  // past column 80 of the bottom row: back to column 1, counted
  EXPECT_EQ(rig.Row(25), "status");
  EXPECT_EQ(rig.st().cursorCol, 2);
  EXPECT_EQ(rig.st().linesTotal, 2);

  rig.st().suppressOutput = true;
  rig.At(5, 1);
  rig.Print("hidden\r\n");
  EXPECT_EQ(rig.Row(5), "");
  EXPECT_EQ(rig.st().cursorRow, 5);
}

TEST(TextOutputCr, NewLineScrollsOnlyTheTextArea) {
  Rig rig;
  rig.Print("abc\r\n");
  EXPECT_TRUE(rig.st().crAdvanced);
  EXPECT_EQ(rig.st().cursorRow, 2);
  EXPECT_EQ(rig.st().cursorCol, 1);
  EXPECT_EQ(rig.st().linesTotal, 0);  // a CR is the viewer's to count

  rig.screen.PutText(25, 1, "status", 7);
  rig.At(24, 1);
  rig.Print("last\r\n");
  EXPECT_EQ(rig.Row(1), "");  // abc scrolled off the top
  EXPECT_EQ(rig.Row(23), "last");
  EXPECT_EQ(rig.Row(25), "status");
  EXPECT_EQ(rig.st().cursorRow, 24);

  rig.At(25, 10);
  rig.Print("\r\n");  // from the bottom row nothing advances
  EXPECT_FALSE(rig.st().crAdvanced);
  EXPECT_EQ(rig.st().cursorRow, 25);
}

TEST(TextOutputCr, LinesEndingInSaveOrCursorUpStayPut) {
  Rig rig;
  rig.Print("\x1b[5;5HAB\x1b[A\r\n");  // moved, ends with ESC [A: no new line
  EXPECT_FALSE(rig.st().crAdvanced);
  EXPECT_EQ(rig.st().cursorRow, 4);
  EXPECT_EQ(rig.st().cursorCol, 7);

  rig.Print("\x1b[8;3HCD\x1b[s\x1b[2A\r\n");  // ESC [2A is not the ending the rule means
  EXPECT_TRUE(rig.st().crAdvanced);
  EXPECT_EQ(rig.st().cursorRow, 7);

  rig.Print("\x1b[8;3HCD\x1b[s\x1b[A\r\n");  // ends with ESC [A after a save: back to it
  EXPECT_EQ(rig.st().cursorRow, 9);          // the saved row 8, then the new line
  EXPECT_EQ(rig.st().cursorCol, 1);
  EXPECT_TRUE(rig.st().crAdvanced);
  EXPECT_TRUE(rig.st().movedCursor);  // the restore changed the row

  rig.Print("\x1b[24;1HEF\x1b[s\r\n");  // saved on the last text row: restored, advanced
  EXPECT_FALSE(rig.st().movedCursor);
  EXPECT_EQ(rig.Row(23), "EF");  // and the text area scrolled by one
  EXPECT_EQ(rig.st().cursorRow, 24);
}

TEST(TextOutputClear, WithoutPauseClearsTheTextAreaAtOnce) {
  for (const char* clear : {"\x1b[2J", "\x0c"}) {
    Rig rig;
    rig.Fill('z');
    rig.st().pageLines = 9;
    rig.st().foreColor = 3;
    rig.Print(std::string("ab") + clear + "X");
    for (int r = 2; r <= 24; ++r) EXPECT_EQ(rig.Row(r), "") << r;
    EXPECT_EQ(rig.Row(1), "X");
    EXPECT_EQ(rig.Row(25), std::string(80, 'z'));
    EXPECT_EQ(rig.st().pageLines, 1);
    EXPECT_EQ(rig.AttrAt(1, 1), Attr(15, 0));  // colour table entry 0
    EXPECT_EQ(rig.AttrAt(2, 1), Attr(15, 0));
  }
}

TEST(TextOutputClear, PauseWaitsForAKeyAndAcknowledges) {
  Rig rig;
  rig.settings.PAUSE = true;
  rig.terminal.PushPause(30);
  rig.terminal.Push("x");
  rig.Fill('z');
  const double before = rig.clock.UnixSeconds();
  rig.Print("ab\x1b[JX");
  EXPECT_NEAR(rig.clock.UnixSeconds() - before, 30, 0.5);
  EXPECT_EQ(rig.Row(1), "X");
  EXPECT_EQ(rig.Row(2), "");
  EXPECT_EQ(rig.screen.At(25, 4).ch, 254);
  EXPECT_EQ(rig.AttrAt(25, 4), Attr(11, 1));
  ASSERT_EQ(rig.sound.tones.size(), 1u);
  EXPECT_EQ(rig.sound.tones[0].hz, 1000);  // the high tone
  EXPECT_FALSE(rig.st().pauseTimedOut);
}

// A clear pauses only when it has a picture to show: art that begins by clearing, or
// clears twice, goes on at once.
TEST(TextOutputClear, AClearOfAnEmptyPageGoesOnAtOnce) {
  for (const std::string& line : {std::string("\x1b[2JArt"), std::string("\x0c\x1b[2JArt")}) {
    Rig rig;
    rig.settings.PAUSE = true;
    const double before = rig.clock.UnixSeconds();
    rig.Print(line);
    EXPECT_EQ(rig.clock.UnixSeconds(), before);  // no key waited for
    EXPECT_EQ(rig.Row(1), "Art");
    EXPECT_TRUE(rig.sound.tones.empty());
  }
}

TEST(TextOutputClear, PauseTimeoutRunsTheBlankerAndEndsTheLine) {
  Rig rig;
  rig.settings.PAUSE = true;
  rig.settings.BLANK_TIME = 60;
  rig.Fill('z');
  rig.st().drawnSinceClear = true;  // the z's stand for a page drawn
  const double before = rig.clock.UnixSeconds();
  rig.Print("\x1b[2JNever");
  EXPECT_NEAR(rig.clock.UnixSeconds() - before, 60, 0.5);
  EXPECT_EQ(rig.blanks, 1);
  EXPECT_TRUE(rig.st().pauseTimedOut);
  EXPECT_EQ(rig.Row(1), std::string(80, 'z'));  // neither cleared nor drawn
  EXPECT_EQ(rig.screen.At(25, 4).ch, 254);
  EXPECT_EQ(rig.AttrAt(25, 4), Attr(12 + 16, 1));

  Rig noBlanker;  // BLANK_TIME 0: five minutes, and no blanker
  noBlanker.settings.PAUSE = true;
  noBlanker.settings.BLANK_TIME = 0;
  noBlanker.st().drawnSinceClear = true;
  const double start = noBlanker.clock.UnixSeconds();
  noBlanker.Print("\x0cY");
  EXPECT_NEAR(noBlanker.clock.UnixSeconds() - start, 300, 0.5);
  EXPECT_EQ(noBlanker.blanks, 0);
  EXPECT_EQ(noBlanker.Row(1), "");
}

// The 30- and 60-row modes show no background colour and nothing blinks.
TEST(TextOutputGraphicsMode, OnlyForegroundColoursShow) {
  Rig rig;
  rig.viewer.linesInEffect = 30;
  rig.viewer.highResAvailable = true;
  rig.screen.SetRows(30);
  rig.Print("\x1b[44mA");
  EXPECT_EQ(rig.st().backColor, 1);
  EXPECT_EQ(rig.AttrAt(1, 1), Attr(15, 0));
  rig.st().foreColor = 7;
  rig.Print("\x1b[5;31mB");
  EXPECT_EQ(rig.st().foreColor, 4);
  EXPECT_EQ(rig.AttrAt(1, 2), Attr(4, 0));
  rig.Print(
      "\x03"
      "6C");  // entry 6 blinks in a text mode; here it only shows light red
  EXPECT_EQ(rig.st().foreColor, 28);
  EXPECT_EQ(rig.AttrAt(1, 3), Attr(12, 0));
  rig.Print("|B3D");
  EXPECT_EQ(rig.AttrAt(1, 4), Attr(12, 0));

  rig.At(29, 80);  // the text area ends at row 29: it scrolls, row 30 stays clean
  rig.Print("E");
  EXPECT_EQ(rig.st().cursorRow, 29);
  EXPECT_EQ(rig.Row(28), std::string(79, ' ') + "E");
  EXPECT_EQ(rig.Row(30), "");
}

TEST(TextOutputGraphicsMode, UsingVGANeedsTheRowsAndTheHighResolution) {
  struct Case {
    int lines;
    bool highRes, vga;
  };
  for (const Case c : {Case{30, true, true}, Case{60, true, true}, Case{30, false, false},
                       Case{25, true, false}, Case{43, true, false}, Case{50, true, false}}) {
    common::ViewerState v;
    v.linesInEffect = c.lines;
    v.highResAvailable = c.highRes;
    EXPECT_EQ(UsingVGA(v), c.vga) << c.lines;
  }
}

TEST(TextOutputModes, LineCountsFollowTheWindow) {
  struct Case {
    int rows;
    int screenLines;
    std::array<uint8_t, 5> modes;
    int newScreenLines;
  };
  const Case cases[] = {
      {24, 50, {25, 0, 0, 0, 0}, 25},    // a window of 24 offers no count above 25
      {25, 25, {25, 0, 0, 0, 0}, 25},
      {50, 25, {25, 30, 43, 50, 0}, 25},  // a window that grew offers more
      {49, 50, {25, 30, 43, 0, 0}, 43},   // the largest count that fits takes over
      {60, 60, {25, 30, 43, 50, 60}, 60},
      {31, 60, {25, 30, 0, 0, 0}, 30},
  };
  for (const Case& c : cases) {
    common::ViewerState v;
    v.lineModes = {25, 30, 43, 50, 60};
    v.screenLines = c.screenLines;
    FitLineModes(v, c.rows);
    EXPECT_EQ(v.lineModes, c.modes) << c.rows;
    EXPECT_EQ(v.highResAvailable, c.rows >= 30) << c.rows;
    EXPECT_EQ(v.screenLines, c.newScreenLines) << c.rows;
  }
  common::ViewerState nohi;
  nohi.noHighRes = true;
  nohi.lineModes = {25, 0, 0, 0, 0};
  FitLineModes(nohi, 60);
  EXPECT_FALSE(nohi.highResAvailable);
  EXPECT_EQ(nohi.lineModes[4], 0);
}

TEST(TextOutputModes, ScrResetReadColorsAndSetPalette) {
  Rig rig;
  rig.viewer.linesInEffect = 50;
  rig.screen.SetRows(50);
  rig.Fill('z');
  ScrReset(rig.screen, rig.viewer);
  EXPECT_EQ(rig.viewer.linesInEffect, 25);
  EXPECT_EQ(rig.screen.rows(), 25);
  EXPECT_EQ(rig.Row(1), "");
  EXPECT_EQ(rig.AttrAt(12, 40), Attr(15, 0));
  EXPECT_EQ(rig.screen.attr(), Attr(15, 0));
  EXPECT_EQ(rig.screen.cursorRow(), 1);

  rig.settings.COLOR[3] = 77;
  rig.settings.PALETTE[2] = {1, 2, 3};
  ReadColors(rig.settings);
  EXPECT_EQ(rig.settings.COLOR, common::kDefaultColors);
  EXPECT_EQ(rig.settings.PALETTE, common::kDefaultPalette);

  // A display that refuses one register still gets the others.
  struct PaletteTerminal final : Terminal {
    void Present(const Screen&) override {}
    std::string ReadKey(double) override { return {}; }
    int Rows() const override { return 25; }
    void SetPalette(int n, int r, int g, int b) override {
      if (n == 3) throw common::RunError(5);
      set.push_back({n, r, g, b});
    }
    std::vector<std::array<int, 4>> set;
  } terminal;
  SetPalette(terminal, common::kDefaultPalette);
  ASSERT_EQ(terminal.set.size(), 15u);
  EXPECT_EQ(terminal.set.back(), (std::array<int, 4>{15, 63, 63, 63}));
  EXPECT_EQ(terminal.set[1], (std::array<int, 4>{1, 0, 0, 31}));
}

TEST(TextOutputConsole, CPrintConvertsAndKeepsControlBytesAway) {
  const std::string text = common::Cp("■ Café ┌─┐ ") + "\x1b[2J\x07|\r\n";
  std::ostringstream utf8, ascii;
  CPrint(utf8, text, true);
  CPrint(ascii, text, false);
  EXPECT_EQ(utf8.str(), "■ Café ┌─┐ ←[2J•|\r\n");
  EXPECT_EQ(ascii.str(), "* Cafe +-+ <[2J.|\r\n");
  for (const std::string& out : {utf8.str(), ascii.str()}) {
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
    EXPECT_EQ(out.find('\x07'), std::string::npos);
  }  // A NUL byte is a blank, never a NUL on the console.
  std::ostringstream nul;
  CPrint(nul, std::string("a\0b", 3), true);
  EXPECT_EQ(nul.str(), "a b");
}

}  // namespace
}  // namespace torva::screen

namespace torva::screen {
namespace {

// The first of LC_ALL, LC_CTYPE and LANG that is set decides.
TEST(TextOutputConsole, LocaleIsUtf8FollowsTheLocaleVariables) {
  struct Case {
    const char *all, *ctype, *lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", true}, {nullptr, nullptr, "de_DE.utf8", true},
      {"C", nullptr, "en_US.UTF-8", false},    {nullptr, "POSIX", "en_US.UTF-8", false},
      {"", "C.UTF-8", nullptr, true},          {nullptr, nullptr, nullptr, false},
  };
  const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  std::string saved[3];
  bool had[3];
  for (int i = 0; i < 3; ++i) {
    const char* v = std::getenv(names[i]);
    had[i] = v != nullptr;
    saved[i] = v ? v : "";
  }
  for (const Case& c : cases) {
    const char* values[] = {c.all, c.ctype, c.lang};
    for (int i = 0; i < 3; ++i) {
      if (values[i]) {
        setenv(names[i], values[i], 1);
      } else {
        unsetenv(names[i]);
      }
    }
    EXPECT_EQ(LocaleIsUtf8(), c.utf8)
        << (c.all ? c.all : "-") << (c.ctype ? c.ctype : "-") << (c.lang ? c.lang : "-");
  }
  for (int i = 0; i < 3; ++i) {
    if (had[i]) {
      setenv(names[i], saved[i].c_str(), 1);
    } else {
      unsetenv(names[i]);
    }
  }
}

}  // namespace
}  // namespace torva::screen

namespace torva::screen {
namespace {

// Whatever a line holds, text never lands on the status row and the tracked cursor
// stays on the screen.  Lines are drawn from the bytes the rules care about.
TEST(TextOutputPlacement, RandomLinesKeepTheBottomRowAndTheCursorInBounds) {
  const std::string alphabet =
      "\x03\x07\x08\x0c\x0d\x0e\x1b\x1d|[;0123456789ABCDHJKfmsuMNnLOPTxyzb#.<> ";
  std::mt19937 random(1234);
  for (const int rows : {25, 30}) {
    Rig rig;
    rig.viewer.linesInEffect = rows;
    rig.viewer.highResAvailable = true;
    rig.screen.SetRows(rows);
    rig.screen.PutText(rows, 1, "status", 7);
    for (int n = 0; n < 3000; ++n) {
      std::string line;
      const size_t length = random() % 120;
      for (size_t i = 0; i < length; ++i) line += alphabet[random() % alphabet.size()];
      rig.Print(line + "\r\n");
      ASSERT_EQ(rig.Row(rows), "status") << n;
      ASSERT_GE(rig.st().cursorRow, 1);
      ASSERT_LE(rig.st().cursorRow, rows);
      ASSERT_GE(rig.st().cursorCol, 1);
      ASSERT_LE(rig.st().cursorCol, kColumns);
      ASSERT_GE(rig.st().foreColor, 0);
      ASSERT_LE(rig.st().foreColor, 31);
      ASSERT_GE(rig.st().backColor, 0);
      ASSERT_LE(rig.st().backColor, 7);
    }
  }
}

}  // namespace
}  // namespace torva::screen
