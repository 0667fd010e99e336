// The prompt and key procedures on the in-memory terminal with the fake clock.
#include "screen/ui.h"

#include <gtest/gtest.h>

#include <string>

#include "common/errors.h"
#include "screen/keys.h"
#include "support/ui_fixture.h"

namespace torva::screen {
namespace {

// Runs the prompt and key procedures against a terminal, clock and sound recorder held in memory,
// so a wait of five minutes need not pass in real time. A test queues its keys and pauses before
// it calls the procedure, because the waits take their input from that queue; afterwards it
// examines the screen cells, the tones and the time that went by. Rows and columns count from 1,
// but the string from RowText counts from 0, so column 6 is index 5.
class UiTest : public ::testing::Test, public test::UiFixture {};

TEST_F(UiTest, MessageIsCutTo69AndCentred) {
  ui.Message(1, std::string(40, 'A') + std::string(40, 'B'), false);
  // The field is 69 cells wide, columns 6 to 74: of the 80 characters the 40 A's and the first 29
  // B's fit.
  EXPECT_EQ(screen.RowText(21).substr(5, 69), std::string(40, 'A') + std::string(29, 'B'));
  EXPECT_EQ(screen.At(21, 75).ch, ' ');  // column 75 untouched
  EXPECT_EQ(screen.At(21, 6).attr, Attr(11, 1));
  EXPECT_EQ(screen.At(21, 74).attr, Attr(11, 1));
  EXPECT_EQ(screen.At(21, 5).attr, 7);
  EXPECT_FALSE(screen.cursorVisible());

  ui.Message(2, "123456789", true);
  // Nine characters leave 60 of the 69 cells free, 30 on each side, so the text runs from column
  // 36 to 44.
  EXPECT_EQ(screen.At(22, 36).ch, '1');
  EXPECT_EQ(screen.At(22, 35).ch, ' ');
  EXPECT_EQ(screen.At(22, 44).ch, '9');
  // The cursor stays after the text, so a question can follow it.
  EXPECT_EQ(screen.cursorRow(), 22);
  EXPECT_EQ(screen.cursorCol(), 45);
}

TEST_F(UiTest, EmptyMessageClearsTheLine) {
  ui.Message(1, "Something", true);
  ui.Message(1, "", true);
  EXPECT_EQ(screen.RowText(21).substr(5, 69), std::string(69, ' '));
  EXPECT_EQ(screen.At(21, 40).attr, Attr(11, 1));
}

TEST_F(UiTest, MessageShowsControlBytesAsCells) {
  ui.Message(1, "a\r\nb", false);
  EXPECT_EQ(screen.RowText(21).substr(5, 4), "a\r\nb");
  EXPECT_EQ(screen.cursorRow(), 21);
}

TEST_F(UiTest, GetKeyIdleLimits) {
  int clocks = 0;
  ui.showClock = [&](bool flag) {
    EXPECT_TRUE(flag);
    ++clocks;
  };
  std::string key = "x";
  // A limit of 0 stands for 300 seconds, not for an immediate return; in slices of 0.2 s that
  // makes at least 1500 clock updates.
  const double t300 = Timed([&] { key = ui.GetKey(0, true); });
  EXPECT_EQ(key, "");
  EXPECT_GE(t300, 300.0);
  EXPECT_LT(t300, 300.3);
  // The clock is kept current between slices of at most 0.2 s.
  EXPECT_GE(clocks, 1500);

  const double t5 = Timed([&] { key = ui.GetKey(5, true); });
  EXPECT_EQ(key, "");
  // A wait may overrun its limit by one slice of 0.2 s, hence the tolerance of 0.21.
  EXPECT_NEAR(t5, 5.0, 0.21);
  EXPECT_GT(term.presents(), 1500);
}

TEST_F(UiTest, GetKeyReturnsTheKeyWithoutATone) {
  term.PushPause(3);
  term.Push(keys::kF1);
  std::string key;
  const double t = Timed([&] { key = ui.GetKey(5, false); });
  EXPECT_EQ(key, keys::kF1);
  EXPECT_NEAR(t, 3.0, 0.21);
  EXPECT_TRUE(sound.tones.empty());
}

TEST_F(UiTest, WaitsAcrossMidnightEndOnTime) {
  // Five seconds from 23:59:58 end at 00:00:03, when the time of day is smaller than at the start;
  // a limit reckoned from the time of day alone would be missed.
  clock.SetLocal(2024, 5, 31, 23, 59, 58);
  EXPECT_NEAR(Timed([&] { ui.GetKey(5, false); }), 5.0, 0.21);
  clock.SetLocal(2024, 5, 31, 23, 59, 59.9);
  EXPECT_NEAR(Timed([&] { ui.Delay(2, false, false); }), 2.0, 0.21);
  settings.BLANK_TIME = 10;
  clock.SetLocal(2024, 5, 31, 23, 59, 55);
  EXPECT_NEAR(Timed([&] { EXPECT_FALSE(ui.YesOrNo(false)); }), 10.0, 0.21);
}

TEST_F(UiTest, YesOrNoTakesLowerCaseYes) {
  screen.MoveCursor(21, 10);
  term.Push("q");
  term.Push(keys::kF1);
  term.Push("y");
  bool answer = false;
  const double t = Timed([&] { answer = ui.YesOrNo(true); });
  EXPECT_TRUE(answer);
  EXPECT_EQ(screen.RowText(21).substr(9, 12), " [y/n]  Yes.");
  // The prompt takes eight characters from column 10 on, so column 18 holds the Y of the answer.
  EXPECT_EQ(screen.At(21, 18).attr, Attr(15, 1));
  EXPECT_NEAR(t, 0.5, 0.21);        // the pause after the answer
  EXPECT_EQ(sound.Heard(125), 2);   // q and F1 refused
  EXPECT_EQ(sound.Heard(1000), 2);  // the bleep's first tone and the acknowledge
}

TEST_F(UiTest, YesOrNoNoAndTimeout) {
  term.Push("N");
  EXPECT_FALSE(ui.YesOrNo(false));
  EXPECT_EQ(screen.RowText(1).substr(0, 11), " [y/n]  No.");

  screen.Clear();
  settings.BLANK_TIME = 0;  // 300 seconds
  // Starts as true so that the false below must come from the timeout, which also leaves no answer
  // word after the prompt.
  bool answer = true;
  const double t = Timed([&] { answer = ui.YesOrNo(false); });
  EXPECT_FALSE(answer);
  EXPECT_NEAR(t, 300.0, 0.21);
  EXPECT_EQ(screen.RowText(1).substr(0, 10), " [y/n]    ");
}

TEST_F(UiTest, DelayEndedByAKey) {
  term.PushPause(4);
  term.Push("a");
  term.Push("b");
  EXPECT_NEAR(Timed([&] { ui.Delay(15, true, false); }), 4.0, 0.21);
  EXPECT_EQ(sound.Heard(1000), 1);
  EXPECT_EQ(term.pending(), 1u);  // "b" is still waiting
}

TEST_F(UiTest, DelayThatKeysDoNotEndDropsThem) {
  term.PushPause(4);
  term.Push("a");
  term.Push("b");
  // Keys are taken and thrown away during the wait, without a tone, so they cannot answer a prompt
  // that follows.
  EXPECT_NEAR(Timed([&] { ui.Delay(15, false, false); }), 15.0, 0.21);
  EXPECT_EQ(term.pending(), 0u);
  EXPECT_TRUE(sound.tones.empty());
}

TEST_F(UiTest, DelayOfZeroWaitsForAKey) {
  for (bool keyEnds : {true, false}) {
    term.PushPause(1000);
    term.Push("a");
    // Zero means no time limit: 1000 s is well past the 300 s at which GetKey gives up, and the
    // key ends the wait even when keyEnds is false.
    EXPECT_NEAR(Timed([&] { ui.Delay(0, keyEnds, false); }), 1000.0, 0.21);
  }
  EXPECT_EQ(sound.Heard(1000), 2);
}

TEST_F(UiTest, BreakKeysInEveryWait) {
  const std::function<void()> waits[] = {
      [&] { ui.GetKey(5, false); },        [&] { ui.Delay(15, true, false); },
      [&] { ui.Delay(15, false, false); }, [&] { ui.Delay(0, false, false); },
      [&] { ui.YesOrNo(false); },
  };
  for (const std::string& brk : {keys::kCtrlBreak, keys::kCtrlF5}) {
    for (const auto& wait : waits) {
      // With no handler the break key itself leads to ProgramExit; with one, the handler runs once
      // and its own exit code gets through the wait.
      ui.onBreak = nullptr;
      term.Push(brk);
      EXPECT_THROW(wait(), common::ProgramExit);
      int breaks = 0;
      ui.onBreak = [&] {
        ++breaks;
        throw common::ProgramExit(3);
      };
      term.Push(brk);
      try {
        wait();
      } catch (const common::ProgramExit& e) {
        EXPECT_EQ(e.code(), 3);
      }
      EXPECT_EQ(breaks, 1);
    }
  }
  ui.onBreak = nullptr;
  EXPECT_NO_THROW(ui.CheckBreak(keys::Ext(99)));
  EXPECT_NO_THROW(ui.CheckBreak(std::string(1, '\0')));
}

TEST_F(UiTest, ASizeChangeIsTakenInTheWaitUnlessTheScreenNoLongerFits) {
  int resized = 0;
  ui.onResize = [&] { ++resized; };
  // A screen of 25 rows fits every window of 24 rows and more: the wait goes on.
  term.Resize(24);
  term.Push("a");
  EXPECT_EQ(ui.GetKey(5, false), "a");
  term.Resize(60);
  term.Push("y");
  EXPECT_TRUE(ui.YesOrNo(false));
  EXPECT_EQ(resized, 2);
  // A screen taller than the window has become gets the change as a key.
  screen.SetRows(50);
  term.Resize(43);
  // 50 rows do not fit into 43, so the wait ends with kResize, and onResize has run as well.
  EXPECT_EQ(ui.GetKey(5, false), keys::kResize);
  EXPECT_EQ(resized, 3);
  EXPECT_EQ(term.Rows(), 43);
}

TEST_F(UiTest, TonesAndSilence) {
  ui.HiTone();
  ui.LoTone();
  ui.Bleep();
  const std::vector<test::RecordedTone> expected = {
      {1000, 1}, {125, 1},       {1000, 1}, {kSilentHz, 1}, {1250, 1}, {kSilentHz, 1},
      {1500, 1}, {kSilentHz, 1}, {1750, 1}, {kSilentHz, 1}, {2000, 1}, {kSilentHz, 1}};
  EXPECT_EQ(sound.tones, expected);

  sound.tones.clear();
  settings.SOUND = false;
  ui.HiTone();
  ui.LoTone();
  ui.Bleep();
  term.Push("y");
  ui.YesOrNo(false);
  // An empty list would let the loop below pass without testing anything: with sound off the tones
  // are still requested, but for 0 ticks.
  ASSERT_FALSE(sound.tones.empty());
  for (const auto& t : sound.tones) EXPECT_EQ(t.ticks, 0) << t.hz;
}

TEST_F(UiTest, RunErrorsGoToTheReporterUnderTheProcedureName) {
  struct Failing final : Sound {
    void Tone(double, double) override { throw common::RunError(5); }
  } failing;
  Ui bad(screen, term, clock, failing, settings);
  EXPECT_THROW(bad.HiTone(), common::RunError);
  std::vector<std::string> seen;
  bad.onError = [&](int n, std::string_view name) {
    seen.push_back(std::to_string(n) + " " + std::string(name));
  };
  bad.HiTone();
  bad.Bleep();
  // Bleep consists of many tones, yet a failure gives one report for the whole procedure, not one
  // for each tone.
  EXPECT_EQ(seen, (std::vector<std::string>{"5 HiTone", "5 Bleep"}));
}

}  // namespace
}  // namespace torva::screen
