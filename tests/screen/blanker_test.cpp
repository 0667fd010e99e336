// The blanker (box always on the screen, key used up, chime, break) and the notices
// (centred, timed, and every cell under them put back).
#include "screen/blanker.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "common/errors.h"
#include "screen/keys.h"
#include "support/screen_fixture.h"

namespace torva::screen {
namespace {

using test::ScreenFixture;

struct RowsCase {
  bool highRes;
  std::array<uint8_t, 5> modes;
  int expectedRows;
};

class BlankerRows : public ::testing::TestWithParam<RowsCase> {};

TEST_P(BlankerRows, BoxIsAlwaysWhollyOnTheScreen) {
  const RowsCase c = GetParam();
  ScreenFixture f;
  f.viewer.highResAvailable = c.highRes;
  f.viewer.lineModes = c.modes;
  std::set<std::pair<int, int>> places;
  int checked = 0;
  f.term.onPresent = [&](const Screen& s) {
    ASSERT_EQ(s.rows(), c.expectedRows);
    const int row = f.notices.boxRow(), col = f.notices.boxCol();
    const Image& box = GetImage(ImageId::kBlankerBox);
    ASSERT_GE(row, 1);
    ASSERT_GE(col, 1);
    ASSERT_LE(row + box.height - 1, s.rows());
    ASSERT_LE(col + box.width - 1, kColumns);
    for (int r = 1; r <= box.height; ++r)
      for (int k = 1; k <= box.width; ++k) ASSERT_EQ(s.At(row + r - 1, col + k - 1), box.At(r, k));
    places.insert({row, col});
    ++checked;
  };
  f.term.PushPause(5.0 * 200);  // two hundred moves
  f.term.Push("x");
  f.notices.Blanker();
  f.term.onPresent = nullptr;
  EXPECT_GT(checked, 200);
  EXPECT_GT(places.size(), 100u);
  EXPECT_EQ(f.term.pending(), 0u);  // the key was taken by the blanker
  EXPECT_EQ(f.screen.rows(), 25);
  EXPECT_EQ(f.viewer.linesInEffect, 25);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(f.screen.RowText(r), std::string(80, ' '));
}

INSTANTIATE_TEST_SUITE_P(Displays, BlankerRows,
                         ::testing::Values(RowsCase{false, {25, 0, 0, 0, 0}, 25},
                                           RowsCase{true, {25, 0, 43, 50, 0}, 50},
                                           RowsCase{true, {25, 30, 43, 50, 60}, 50},
                                           RowsCase{true, {25, 0, 43, 0, 0}, 43}));

// The browse loop repaints with DrawMainScreen after the blanker; that must not be
// skipped as if the main screen were still intact.
TEST(Blanker, LeavesTheMainScreenToBeRepainted) {
  ScreenFixture f;
  f.main.DrawMainScreen();
  f.term.Push("q");
  f.notices.Blanker();
  EXPECT_FALSE(f.viewer.mainScreenShown);
  f.main.DrawMainScreen();
  EXPECT_EQ(f.screen.RowUtf8(25).substr(0, 3), "╚");
}

TEST(Blanker, BleepsFirstAndAcknowledgesTheKey) {
  ScreenFixture f;
  f.term.Push("q");
  f.notices.Blanker();
  ASSERT_GE(f.sound.tones.size(), 11u);
  EXPECT_EQ(f.sound.tones[0].hz, 1000);  // the rising bleep
  EXPECT_EQ(f.sound.tones[8].hz, 2000);
  EXPECT_EQ(f.sound.tones.back().hz, 1000);  // the high tone for the key
}

TEST(Blanker, KeepsTheHourlyChime) {
  ScreenFixture f;
  f.clock.SetLocal(2024, 1, 1, 9, 59, 57);
  f.term.PushPause(8);
  f.term.Push("q");
  f.notices.Blanker();
  EXPECT_EQ(f.sound.Heard(2000), 1 + 2);  // the bleep's top tone and the chime
}

TEST(Blanker, CtrlBreakEndsTheProgram) {
  ScreenFixture f;
  f.term.Push(keys::kCtrlBreak);
  EXPECT_THROW(f.notices.Blanker(), common::ProgramExit);
}

TEST(Blanker, SameSeedSamePlaces) {
  ScreenFixture a, b;
  a.term.Push("x");
  b.term.Push("x");
  a.notices.Blanker();
  b.notices.Blanker();
  EXPECT_EQ(a.notices.boxRow(), b.notices.boxRow());
  EXPECT_EQ(a.notices.boxCol(), b.notices.boxCol());
}

// A main screen with something in every cell the notice covers.
void Busy(ScreenFixture& f) {
  f.main.DrawMainScreen();
  f.main.DrawImage(ImageId::kItemPanel, 6, 1);
  for (int r = 11; r <= 17; ++r)
    f.screen.PutText(r, 18, "value field text that runs under the notice", Attr(14, 1));
  f.screen.Put(15, 59, 'Z', Attr(2 | 16, 5));  // blinking, the cell just outside the box
}

TEST(Disabled, PutsBackEveryCellAfterTheTimeOrAKey) {
  for (const bool withKey : {false, true}) {
    ScreenFixture f;
    Busy(f);
    const Screen before = f.screen;
    if (withKey) {
      f.term.PushPause(3);
      f.term.Push("k");
    }
    const double waited = f.Timed([&] { f.notices.Disabled(ImageId::kNoticeLowMem, true); });
    EXPECT_NEAR(waited, withKey ? 3.0 : 15.0, 0.25);
    // Every cell is back but the clock field, which the wait kept current.
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        if (r != 1 || c < 59 || c > 77) {
          ASSERT_EQ(f.screen.At(r, c), before.At(r, c)) << r << "," << c;
        }
      }
    }
    EXPECT_EQ(f.Text(1, 59, 17), "01-01-2000 00:00:");
    EXPECT_EQ(f.sound.Heard(125), 1);
    EXPECT_EQ(f.sound.Heard(1000), withKey ? 1 : 0);
  }
}

TEST(Disabled, EachNoticeSitsInTheMiddle) {
  struct Case {
    ImageId id;
    int top, left;
    const char* text;
  };
  static constexpr Case kCases[] = {
      {ImageId::kNoticeLowMem, 11, 22, "/LOMEM used - feature disabled!"},
      {ImageId::kNoticeNoHi, 11, 22, "/NOHI used - feature disabled!"},
      {ImageId::kNoticeNoHighRes, 10, 23, "This screen does not support"},
      {ImageId::kNoticeHelpMissing, 11, 20, "Error: TORVA.HLP is not available!"},
  };
  for (const Case& c : kCases) {
    ScreenFixture f;
    Busy(f);
    f.term.Push("k");
    f.notices.Disabled(c.id, false);
    ASSERT_EQ(f.term.atKeys.size(), 1u);
    const Screen& shown = f.term.atKeys[0];
    EXPECT_EQ(ScreenFixture::TextOf(shown, c.top, c.left + 1, 1), "╔");
    const std::string text = c.text;
    EXPECT_EQ(ScreenFixture::TextOf(shown, c.top + 1, c.left + 3, static_cast<int>(text.size())),
              text);
  }
}

TEST(Disabled, OtherImagesDoNothing) {
  ScreenFixture f;
  Busy(f);
  const Screen before = f.screen;
  EXPECT_LT(f.Timed([&] { f.notices.Disabled(ImageId::kItemPanel, true); }), 0.01);
  EXPECT_TRUE(f.sound.tones.empty());
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(f.screen.RowText(r), before.RowText(r));
}

}  // namespace
}  // namespace torva::screen
