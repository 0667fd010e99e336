// The field editor on the in-memory terminal: what it accepts, what it shows.
#include "screen/field_editor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/errors.h"
#include "screen/keys.h"
#include "support/ui_fixture.h"

namespace torva::screen {
namespace {

class FieldEditorTest : public ::testing::Test, public test::UiFixture {
 protected:
  std::string Type(const std::vector<std::string>& keys, int width, std::string_view allowed,
                   std::string_view initial = "", int row = 5, int col = 10) {
    for (const auto& k : keys) term.Push(k);
    return Build(ui, row, col, width, allowed, initial);
  }
};

constexpr std::string_view kDigits = "0123456789";

TEST_F(FieldEditorTest, WidthAndAllowedCharacters) {
  const std::string got = Type({"1", "a", "2", "3", "4", keys::kF1, keys::kEnter}, 3, kDigits);
  EXPECT_EQ(got, "123");
  EXPECT_EQ(screen.RowText(5).substr(9, 4), "123 ");
  const uint8_t bar = Attr(settings.CBAR_FORE, settings.CBAR_BACK);
  EXPECT_EQ(screen.At(5, 10).attr, bar);
  EXPECT_EQ(screen.At(5, 12).attr, bar);
  EXPECT_EQ(screen.At(5, 13).attr, 7);  // nothing drawn past the width
  EXPECT_FALSE(screen.cursorVisible());
  EXPECT_EQ(sound.Heard(1000), 1);  // the acknowledge at the end only
}

TEST_F(FieldEditorTest, EscEmptiesAndEditingGoesOn) {
  const std::string got = Type({keys::kEsc, "7", keys::kEnter}, 3, kDigits, "12");
  EXPECT_EQ(got, "7");
  EXPECT_EQ(sound.Heard(1000), 2);
  EXPECT_EQ(screen.RowText(5).substr(9, 3), "7  ");
}

TEST_F(FieldEditorTest, EnterOnAnEmptyFieldReturnsEmpty) {
  EXPECT_EQ(Type({keys::kEnter}, 5, kDigits), "");
  EXPECT_EQ(Type({keys::kEsc, keys::kEnter}, 5, kDigits, "99"), "");
}

TEST_F(FieldEditorTest, UpperCaseBackspaceAndInitialText) {
  // Allowed letters match either case and are kept in upper case; Backspace on an
  // empty field does nothing; an initial text longer than the field is cut.
  EXPECT_EQ(
      Type({"a", "B", keys::kBackspace, keys::kBackspace, keys::kBackspace, "c", keys::kEnter}, 8,
           "abc"),
      "C");
  EXPECT_EQ(Type({keys::kEnter}, 4, "X", "abcdef"), "ABCD");
  EXPECT_EQ(screen.RowText(5).substr(9, 5), "abcd ");  // shown as given
  EXPECT_EQ(Type({std::string("\x7f"), keys::kEnter}, 4, kDigits, "123"), "123");
}

TEST_F(FieldEditorTest, CursorFollowsTheTextAndZeroMeansTheCursor) {
  screen.MoveCursor(21, 30);
  term.Push("4");
  term.Push("2");
  // Inspect the screen while the editor waits for the next key.
  int col = 0;
  ui.showClock = [&](bool) {
    if (term.pending() == 0 && col == 0) {
      col = screen.cursorCol();
      EXPECT_TRUE(screen.cursorVisible());
      term.Push(keys::kEnter);
    }
  };
  EXPECT_EQ(Build(ui, 0, 0, 3, kDigits, ""), "42");
  EXPECT_EQ(col, 32);
  EXPECT_EQ(screen.RowText(21).substr(29, 3), "42 ");
}

TEST_F(FieldEditorTest, TheClockStaysCurrentWhileTyping) {
  std::vector<double> shown;  // the times at which the date and time were drawn
  ui.showClock = [&](bool date) {
    if (date) shown.push_back(clock.SecondsSinceMidnight());
  };
  term.Push("1");
  term.PushPause(3);
  term.Push("2");
  term.Push(keys::kEnter);
  const double start = clock.SecondsSinceMidnight();
  EXPECT_EQ(Build(ui, 5, 10, 3, kDigits, ""), "12");
  ASSERT_FALSE(shown.empty());
  EXPECT_GE(shown.back() - start, 2.5);  // still drawn during the pause
}

TEST_F(FieldEditorTest, BreakEndsTheEditing) {
  term.Push("1");
  term.Push(keys::kCtrlBreak);
  EXPECT_THROW(Build(ui, 5, 10, 3, kDigits, ""), common::ProgramExit);
}

}  // namespace
}  // namespace torva::screen
