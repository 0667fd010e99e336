// The main screen's live areas: percentage bar, status line and free space, clock and
// hourly chime, the repaint rule of DrawMainScreen and the title screen.
#include "screen/status.h"

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "screen/keys.h"
#include "support/screen_fixture.h"

namespace torva::screen {
namespace {

using test::ScreenFixture;

TEST(ShowPct, LimitsTheShareAndDrawsMarksDotsAndPercent) {
  struct Case {
    int percentage, marks;
    const char* text;
  };
  // Shares outside 0 to 100 are clamped first, so -5 draws like 0 and 150 like 100. Each mark
  // stands for 4 percent: 50 percent of 25 cells is 12.5, which comes out as 12 marks.
  static constexpr Case kCases[] = {{-5, 0, "  0%"}, {50, 12, " 50%"}, {150, 25, "100%"}};
  for (const Case& c : kCases) {
    ScreenFixture f;
    f.main.ShowPct(9, 41, c.percentage, false);
    for (int i = 0; i < 25; ++i) {
      const Cell cell = f.screen.At(9, 41 + i);
      const bool mark = i < c.marks;
      EXPECT_EQ(cell.ch, mark ? 254 : 249) << c.percentage << " cell " << i;
      EXPECT_EQ(cell.attr, mark ? Attr(12, 1) : Attr(14, 1)) << c.percentage << " cell " << i;
    }
    // The bar fills columns 41 to 65, so the right-aligned four-character figure starts at 67,
    // after one column of gap.
    EXPECT_EQ(f.Text(9, 67, 4), c.text);
  }
}

TEST(ShowPct, GraphicsAwareOnlyInTheGraphicsTextMode) {
  ScreenFixture f;
  // Both the high resolution and a 30- or 60-row mode are needed for the graphics text mode; there
  // the last argument of ShowPct drops the blue background to 0.
  f.viewer.highResAvailable = true;
  f.viewer.linesInEffect = 30;
  // The grid has to grow as well: writes outside it are dropped and reads there give a blank cell,
  // so row 30 must exist.
  f.screen.SetRows(30);
  f.main.ShowPct(30, 49, 100, true);
  EXPECT_EQ(f.screen.At(30, 49).attr, Attr(12, 0));
  f.main.ShowPct(30, 49, 100, false);
  EXPECT_EQ(f.screen.At(30, 49).attr, Attr(12, 1));
}

TEST(ShowStat, DriveFreeSpaceAndOptionMarks) {
  ScreenFixture f;
  f.SetFreeBytes(123456789);
  f.viewer.networkDir = "C:\\WWIV\\NET\\";
  f.viewer.screenLines = 50;
  f.settings.PAUSE = false;
  f.settings.SOUND = true;
  f.settings.SCR_MAX_REZ = true;
  f.settings.OPT_LINES = true;
  f.settings.OPT_VAL = 7;
  // DrawMainScreen returns without drawing while this flag is true, so it is cleared to force the
  // paint.
  f.viewer.mainScreenShown = false;
  f.main.DrawMainScreen();
  EXPECT_EQ(f.Text(1, 4, 1), "C");
  // Units are powers of 1024: 123456789 / 1048576 is 117.74, padded on the left to nine
  // characters.
  EXPECT_EQ(f.Text(1, 14, 9), " 117.7 MB");
  EXPECT_EQ(f.screen.At(1, 14).attr, Attr(0, 7));
  EXPECT_EQ(f.Text(1, 24, 1), "╞");  // the field never reaches the frame
  EXPECT_EQ(f.Text(25, 10, 62), "║ [ ] Pause │ [■] Sound │ [■] MaxRez = 50 │ [■] OptLines = 7 ║");
  // Column 55 holds the OptLines mark and column 49 the first digit of the MaxRez count.
  EXPECT_EQ(f.screen.At(25, 55).attr, Attr(11, 1));
  EXPECT_EQ(f.screen.At(25, 49).attr, Attr(11, 1));

  // A path without a drive letter shows its first character instead, and ShowStat alone must also
  // erase a mark whose option was turned off.
  f.viewer.networkDir = "/srv/bbs/net/";
  f.settings.OPT_LINES = false;
  f.main.ShowStat();
  EXPECT_EQ(f.Text(1, 4, 1), "/");
  EXPECT_EQ(f.Text(25, 55, 1), " ");
}

TEST(ShowStat, AReadOnlyRunIsBoxedInTheTopFrame) {
  ScreenFixture f;
  f.viewer.mainScreenShown = false;
  f.main.DrawMainScreen();
  const std::string frame = f.Text(1, 25, 32);
  const uint8_t frameAttr = f.screen.At(1, 34).attr;
  f.viewer.readOnly = true;
  f.main.ShowStat();
  // The 13-cell box sits at columns 34 to 46, between 9 and 10 untouched frame cells, 32 in all.
  // Text returns UTF-8 and a frame character takes three bytes, hence the factor 3.
  EXPECT_EQ(f.Text(1, 25, 32), frame.substr(0, 9 * 3) + "╡ READ-ONLY ╞" + frame.substr(0, 10 * 3));
  EXPECT_EQ(f.screen.At(1, 34).attr, frameAttr);
  EXPECT_EQ(f.screen.At(1, 46).attr, frameAttr);
  EXPECT_EQ(f.screen.At(1, 36).attr, Attr(0, 7));
}

TEST(ShowStat, FreeSpaceIsThatOfTheNetworkDirectory) {
  for (const char* dir : {"NET/", "C:\\WWIV\\NET\\"}) {
    ScreenFixture f;
    f.board.Write("NET/BBSDATA.NET", "");
    std::string asked;
    f.files.SetFsQuery([&](const std::string& host, files::FsFigures& figures) {
      asked = host;
      figures.clusterSize = 512;
      // 2048 clusters of 512 bytes are 1048576 bytes, exactly the 1.0 MB expected below.
      figures.freeClusters = 2048;
      return true;
    });
    f.viewer.networkDir = dir;
    f.main.ShowStat();
    EXPECT_NE(asked.find("/NET"), std::string::npos) << dir << ": " << asked;
    EXPECT_EQ(f.Text(1, 14, 9), "   1.0 MB") << dir;
  }
}

TEST(ShowStat, FreeSpaceAlwaysFitsItsField) {
  struct Case {
    uint64_t bytes;
    const char* text;
  };
  // A unit is kept while the number fits four digits before the point: 10484711424 bytes are
  // 9999.0 MB, but 10737418240 would be 10240.0 MB and so becomes 10.0 GB. Beyond TB there is no
  // larger unit, so the highest 64-bit value is capped at 9999.9.
  static constexpr Case kCases[] = {
      {0, "   0.0 MB"},
      {123456789, " 117.7 MB"},
      {10484711424ull, "9999.0 MB"},
      {10737418240ull, "  10.0 GB"},
      {5ull << 40, "5120.0 GB"},
      {20ull << 40, "  20.0 TB"},
      {~0ull, "9999.9 TB"},
  };
  for (const Case& c : kCases) EXPECT_EQ(FreeSpaceText(c.bytes), c.text) << c.bytes;
}

TEST(DrawMainScreen, RepaintsOnlyWhenCoveredAndReturnsTo25Rows) {
  ScreenFixture f;
  f.viewer.linesInEffect = 50;
  f.screen.SetRows(50);
  f.main.DrawMainScreen();
  EXPECT_EQ(f.screen.rows(), 25);
  EXPECT_EQ(f.viewer.linesInEffect, 25);
  EXPECT_TRUE(f.viewer.mainScreenShown);
  EXPECT_EQ(f.Text(2, 30, 11), "TORVA 2.00ß");
  EXPECT_EQ(f.screen.At(2, 30).attr, Attr(15, 1));
  EXPECT_EQ(f.Text(1, 1, 2), "╔╡");

  // The stray X shows whether a repaint happened: it survives a call made while the screen counts
  // as shown and is gone once the flag is cleared.
  f.screen.Put(12, 40, 'X', Attr(7, 0));
  f.main.DrawMainScreen();  // still shown: nothing is drawn
  EXPECT_EQ(f.screen.At(12, 40).ch, 'X');
  f.viewer.mainScreenShown = false;
  f.main.DrawMainScreen();
  EXPECT_EQ(f.screen.At(12, 40).ch, ' ');
}

TEST(ShowClock, DateAndTimeOnRowOne) {
  ScreenFixture f;
  f.main.DrawMainScreen();
  f.clock.SetLocal(2024, 3, 9, 7, 5, 2);
  f.main.ShowClock(true);
  EXPECT_EQ(f.Text(1, 59, 19), "03-09-2024 07:05:02");
  EXPECT_EQ(f.screen.At(1, 59).attr, Attr(0, 7));
  f.clock.Advance(60);
  // With the argument false the field is left as it was, although the clock is now a minute ahead.
  f.main.ShowClock(false);
  EXPECT_EQ(f.Text(1, 59, 19), "03-09-2024 07:05:02");
}

TEST(ShowClock, OnlyWhereTheScreenHasItsClockField) {
  ScreenFixture f;
  f.main.DrawImage(ImageId::kSearchForm, 1, 1);
  const std::string frame = f.screen.RowUtf8(1);
  f.main.ShowClock(true);
  EXPECT_EQ(f.screen.RowUtf8(1), frame);
  f.main.DrawImage(ImageId::kKeyHelp, 1, 1);
  f.main.ShowClock(true);
  EXPECT_NE(f.screen.RowUtf8(1), frame);
  // The date starts at column 59 as MM-DD-YYYY, so its first dash falls on column 61.
  EXPECT_EQ(f.Text(1, 61, 1), "-");
}

TEST(ShowClock, ChimesOnceAtTheTopOfEachHourWithSoundOn) {
  ScreenFixture f;
  f.main.DrawMainScreen();
  f.clock.SetLocal(2024, 3, 9, 12, 59, 58);
  f.ui.GetKey(5, true);  // the wait polls ShowClock several times during 13:00:00
  // One chime counts as two 2000 Hz tones, so repeated polls within the same second must leave the
  // count at 2. The next hour brings it to 4.
  EXPECT_EQ(f.sound.Heard(2000), 2);
  EXPECT_EQ(f.Text(1, 59, 19), "03-09-2024 13:00:02");
  f.ui.GetKey(5, true);
  EXPECT_EQ(f.sound.Heard(2000), 2);
  f.clock.SetLocal(2024, 3, 9, 13, 59, 59);
  f.ui.Delay(3, true, false);  // the chime also sounds with the date flag off
  EXPECT_EQ(f.sound.Heard(2000), 4);
}

TEST(ShowClock, NeverChimesWithSoundOff) {
  ScreenFixture f;
  f.settings.SOUND = false;
  f.clock.SetLocal(2024, 3, 9, 12, 59, 58);
  f.ui.GetKey(5, true);
  EXPECT_EQ(f.sound.Heard(2000), 0);
  EXPECT_TRUE(f.sound.tones.empty());
}

TEST(ShowLogo, TitleScreenWithBannerForTwoSecondsOrAKey) {
  ScreenFixture f;
  f.viewer.mainScreenShown = true;
  const double waited = f.Timed([&] { f.main.ShowLogo(); });
  EXPECT_NEAR(waited, 2.0, 0.25);
  // The title covers the main screen, so the flag must be cleared for the next DrawMainScreen to
  // paint again.
  EXPECT_FALSE(f.viewer.mainScreenShown);
  EXPECT_EQ(f.Text(19, 34, 11), "TORVA 2.00ß");
  EXPECT_EQ(f.screen.At(19, 34).attr, Attr(11, 1));
  EXPECT_EQ(f.Text(1, 1, 1), "╔");

  // A waiting key ends the two-second wait early and is acknowledged with one 1000 Hz tone; the
  // first call, which timed out, adds none to the count.
  f.term.Push("x");
  EXPECT_LT(f.Timed([&] { f.main.ShowLogo(); }), 0.5);
  EXPECT_EQ(f.sound.Heard(1000), 1);
}

}  // namespace
}  // namespace torva::screen
