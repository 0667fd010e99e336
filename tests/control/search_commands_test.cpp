// The search keys of the browse loop on a loaded packet: the form (F10), the steps to
// matching items (CTRL+LEFT, CTRL+RIGHT) and mass delete limited to matching items.
#include "control/search_commands.h"

#include <gtest/gtest.h>

#include "control/app.h"
#include "screen/keys.h"
#include "support/control_app.h"
#include "views/search_form.h"

namespace torva::control {
namespace {

namespace k = screen::keys;
using test::ControlApp;

// Stands for a deleted item in the expected type lists, next to the plain numbers of live items.
constexpr uint16_t D = packet::kDeletedType;

// Items of the given main types, each from @2 to @3 with a short text.
demo::PacketBuilder TypedPacket(std::initializer_list<uint16_t> types) {
  // The order of the given types fixes the item numbers, counted from 1: {2, 3, 2} makes item 2
  // the only one of type 3. Minor type and date are the same throughout, so a search by main type
  // is decided by the list alone.
  demo::PacketBuilder p;
  for (uint16_t t : types) {
    packet::ItemHeader h = demo::PacketBuilder::Header(t, 0, 946684800u);
    h.fromSystem = 2;
    h.toSystem = 3;
    p.AddItem(h, "some text");
  }
  return p;
}

// Reads the packet file's bytes rather than the viewer's state, so a test that calls it after
// Run() sees what was really left on disk.
std::vector<uint16_t> Types(const std::string& bytes) {
  std::vector<uint16_t> types;
  for (const auto& item : demo::ParsePacket(bytes)) types.push_back(item.header.mainType);
  return types;
}

// Sends one key per character and then Enter, which ends the input field. The field must already
// have been opened by its own key, or the characters would reach the form as commands.
void Type(ControlApp& t, const std::string& text) {
  for (char c : text) t.terminal.Key(std::string(1, c));
  t.terminal.Key("\r");
}

// Returns the field's full width, trailing blanks included, so expected strings must be padded:
// "5@1234" is compared with five blanks after it. Columns count from 1 and substr from 0, hence
// the minus one.
std::string FormCells(const ControlApp& t, search::Field field) {
  const views::FormPlace p = views::PlaceOf(field);
  return t.app->screen.RowText(p.row).substr(static_cast<size_t>(p.col - 1),
                                             static_cast<size_t>(p.width));
}

// Keys, waits and Then() blocks are queued here and played in order by Run(). The checks therefore
// sit inside Then() blocks, where they see the form as it stands between two keys.
TEST(SearchKeys, TheFormTakesFieldsSwitchesAndZAndKeepsInvalidInputSilently) {
  ControlApp t;
  t.LoadPacket(TypedPacket({2, 3}));
  t.terminal.Key(k::kF10);
  t.WaitFor(2, "S E A R C H   F O R M");
  t.terminal.Key("a");  // field keys are taken in upper case
  // One input fills two members: the operator goes to mainTypeTest and the number to mainType.
  Type(t, "<=10");
  t.terminal.Key("D");
  // The @ splits the input into user 5 and node 1234.
  Type(t, "5@1234");
  t.terminal.Keys({"C"});
  // Typed in lower case but stored as "GENERAL", as checked below.
  Type(t, "general");
  t.terminal.Keys({"I", "x"});  // x is no key of the form: the low tone
  t.terminal.Then([&] {
    const search::SearchForm& f = t.app->searchForm;
    EXPECT_EQ(f.mainTypeTest, search::kLessEqual);
    EXPECT_EQ(f.mainType, 10);
    EXPECT_EQ(f.fromUser, 5);
    EXPECT_EQ(f.fromNode, 1234);
    EXPECT_EQ(f.subtype, "GENERAL");
    EXPECT_EQ(f.includeDeleted, search::kSet);
    EXPECT_EQ(FormCells(t, search::Field::MainType), "<=10");
    EXPECT_EQ(FormCells(t, search::Field::From), "5@1234     ");
    // Screen positions count from 1 here, while substr(66, 1) in the next check reads column 67.
    EXPECT_EQ(t.app->screen.At(4, 20).attr, screen::Attr(14, 1));
    EXPECT_EQ(t.app->screen.RowText(7).substr(66, 1), "Y");
    EXPECT_GE(t.tones.Los(), 1);
  });
  // 99 is outside 1..64: refused without a word, the old value stays on the form.
  t.terminal.Key("A");
  t.terminal.Keys({k::kEsc});
  Type(t, "99");
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->searchForm.mainType, 10);
    EXPECT_EQ(FormCells(t, search::Field::MainType), "<=10");
  });
  t.terminal.Key("Z");
  t.terminal.Then([&] {
    // Comparing with a default-built form covers the members this test never set as well.
    EXPECT_EQ(t.app->searchForm, search::SearchForm{});
    EXPECT_EQ(FormCells(t, search::Field::MainType), "    ");
  });
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] { EXPECT_TRUE(t.app->state.mainScreenShown); });
  // No criteria now: CTRL+RIGHT says so.
  t.terminal.Key(k::kCtrlRight);
  t.WaitFor(21, "No search criteria set - use F10 to define");
  EXPECT_EQ(t.Run(), 0);
}

// A search key, then the wait until the step has landed on `item` and refreshed.
void SearchTo(ControlApp& t, const std::string& key, int32_t item) {
  t.terminal.Key(key);
  // The item number alone is not enough to wait for: the position on row 9 and the prompt must
  // also be back before the next key is sent. The "of 5" ties this helper to packets of five
  // items.
  t.terminal.Until([&t, item] {
    return t.app->state.itemNumber == item &&
           t.Row(9).find(std::to_string(item) + " of 5") != std::string::npos &&
           t.Line1().find("Use cursor keys") != std::string::npos;
  });
}

TEST(SearchKeys, CtrlRightAndCtrlLeftStepThroughTheMatchesAndWrap) {
  ControlApp t;
  // Type 3 sits at items 2 and 4. From item 1 the forward steps give 2, 4 and, past item 5, 2
  // again; the step back from 2 passes 1 and 5 and lands on 4.
  t.LoadPacket(TypedPacket({2, 3, 2, 3, 2}));
  t.terminal.Then([&] {
    t.app->searchForm.mainTypeTest = search::kEqual;
    t.app->searchForm.mainType = 3;
  });
  SearchTo(t, k::kCtrlRight, 2);
  SearchTo(t, k::kCtrlRight, 4);
  SearchTo(t, k::kCtrlRight, 2);  // wraps past the end
  SearchTo(t, k::kCtrlLeft, 4);   // wraps past the start
  t.terminal.Then([&] {
    int found = 0;
    // Adds 1 for each recorded message that holds the text, so the total must equal the four steps
    // above.
    for (const auto& m : t.terminal.messages) found += m.find("Match found!") != std::string::npos;
    EXPECT_EQ(found, 4);
    // No item has type 9, so the next search goes round without a match and must leave the viewer
    // on item 4, where the last step ended.
    t.app->searchForm.mainType = 9;
  });
  t.terminal.Key(k::kCtrlLeft);
  t.WaitFor(21, "No matching items found!");
  t.terminal.Then([&] {
    EXPECT_NE(t.Line2().find("Press any key..."), std::string::npos);
    EXPECT_EQ(t.app->state.itemNumber, 4);
  });
  EXPECT_EQ(t.Run(), 0);
}

// Calls ViewerSearch directly from inside the running application, so its return value can be
// checked as well as the screen.
TEST(SearchKeys, FromTheTextViewerProgressGoesToTheStatusBar) {
  ControlApp t;
  t.LoadPacket(TypedPacket({2, 3, 2}));
  t.terminal.Then([&] {
    App& a = *t.app;
    a.searchForm.mainTypeTest = search::kEqual;
    a.searchForm.mainType = 3;
    // Starting at item 3 of 3, the forward search wraps to item 1 and finds its match at item 2.
    // The status bar keeps the last progress drawn: item 2, and 66% for two thirds.
    EXPECT_EQ(ViewerSearch(a, 3, search::Direction::Forward), 2);
    const int row = a.state.linesInEffect;
    // Offset 26 is column 27, the cell whose colour is checked next. The text is padded to 19
    // cells.
    EXPECT_EQ(a.screen.RowText(row).substr(26, 19), "Searching #2       ");
    EXPECT_EQ(a.screen.At(row, 27).attr, screen::Attr(11, 1));
    EXPECT_NE(a.screen.RowText(row).find(" 66%"), std::string::npos) << t.Row(row);
    a.searchForm.mainType = 9;
    EXPECT_EQ(ViewerSearch(a, 3, search::Direction::Backward), search::kNoMatch);
    a.searchForm = {};
    // Cleared by hand so that the check below proves the call itself brought the main screen back.
    a.state.mainScreenShown = false;
    EXPECT_EQ(ViewerSearch(a, 3, search::Direction::Backward), search::kNoCriteria);
    EXPECT_TRUE(a.state.mainScreenShown);  // the main screen is back under the message
    EXPECT_NE(t.Line1().find("No search criteria set - use F10 to define"), std::string::npos);
  });
  EXPECT_EQ(t.Run(), 0);
}

TEST(SearchKeys, CtrlRightAndCtrlLeftInsideTheTextViewerShowTheMatches) {
  ControlApp t;
  t.LoadPacket(TypedPacket({2, 3, 2, 3}));
  t.terminal.Then([&] {
    t.app->searchForm.mainTypeTest = search::kEqual;
    t.app->searchForm.mainType = 2;
  });
  t.terminal.Key("\r");
  // Waits for the position in the viewer's box on row 2, which tells the item being read;
  // state.itemNumber is not consulted until the viewer is closed.
  const auto viewing = [&t](int32_t item) {
    t.terminal.Until([&t, item] {
      return t.Row(2).find("│ " + std::to_string(item) + " of 4 ") != std::string::npos;
    });
  };
  // Type 2 sits at items 1 and 3. Right goes from 1 to 3, then past item 4 round to 1; left from 1
  // passes 4 and reaches 3.
  viewing(1);
  t.terminal.Key(k::kCtrlRight);
  viewing(3);
  t.terminal.Key(k::kCtrlRight);  // wraps
  viewing(1);
  t.terminal.Key(k::kCtrlLeft);
  viewing(3);
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor keys");
  // STICKY_LIST is off: back on the item the viewer was opened on.
  t.terminal.Then([&] { EXPECT_EQ(t.app->state.itemNumber, 1); });
  EXPECT_EQ(t.Run(), 0);
}

TEST(SearchKeys, CtrlRightInsideTheTextViewerShowsTheNextMatch) {
  ControlApp t;
  t.LoadPacket(TypedPacket({2, 2, 3, 2}));
  t.terminal.Then([&] {
    // With this setting on, leaving the viewer keeps the item reached by the search, here 3,
    // instead of returning to item 1 where it was opened.
    t.app->settings.STICKY_LIST = true;
    t.app->searchForm.mainTypeTest = search::kEqual;
    t.app->searchForm.mainType = 3;
  });
  t.terminal.Keys({k::kEnter, k::kCtrlRight});
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(25).find("] Sound"), std::string::npos) << t.Row(25);  // still the viewer
    EXPECT_NE(t.Row(2).find("3 of 4"), std::string::npos) << t.Row(2);     // the match's box
  });
  t.terminal.Key(k::kEsc);
  t.terminal.Then([&] { EXPECT_EQ(t.app->state.itemNumber, 3); });
  EXPECT_EQ(t.Run(), 0);
}

TEST(SearchKeys, MassDeleteWithTheFilterDeletesOnlyMatchingItems) {
  ControlApp t;
  t.LoadPacket(TypedPacket({2, 3, 2, 3, 2, 3}));
  t.terminal.Then([&] {
    t.app->searchForm.mainTypeTest = search::kEqual;
    t.app->searchForm.mainType = 3;
  });
  t.terminal.Keys({k::Ctrl('D'), "y"});
  t.WaitFor(21, "Delete from item");
  // The range is entered backwards, 5 to 1, and must still cover items 1 to 5.
  Type(t, "5");
  Type(t, "1");
  t.WaitFor(21, "Delete only items matching defined search form? [y/n]");
  t.terminal.Key("y");
  t.WaitFor(21, "ARE YOU SURE?");
  t.terminal.Key("y");
  t.WaitFor(21, "Use cursor keys");
  // Items 2 and 4 match within the range. Item 6 matches too but lies outside it.
  t.terminal.Then([&] { EXPECT_EQ(t.app->packet.deletedPending(), 2); });
  EXPECT_EQ(t.Run(), 0);
  // Deleted items keep their place with the deleted type, so the file still holds six items and
  // item 6 is still a 3.
  EXPECT_EQ(Types(t.PacketBytes("P1.NET")), (std::vector<uint16_t>{2, D, 2, D, 2, 3}));
}

TEST(SearchKeys, MassDeleteWithoutCriteriaAsksNoFilterQuestion) {
  ControlApp t;
  t.LoadPacket(TypedPacket({2, 3}));
  t.terminal.Keys({k::Ctrl('D'), "y"});
  t.WaitFor(21, "Delete from item");
  Type(t, "1");
  Type(t, "2");
  // The confirmation is awaited straight after the second number, with no answer queued for a
  // filter question in between.
  t.WaitFor(21, "ARE YOU SURE?");
  t.terminal.Key("y");
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(Types(t.PacketBytes("P1.NET")), (std::vector<uint16_t>{D, D}));
}

// The form has no clock field: editing a field, while the clock runs, leaves its frame.
TEST(SearchKeys, TheClockStaysOffTheFormsFrame) {
  ControlApp t;
  t.LoadPacket(test::MailPacket(2));
  t.terminal.Key(k::kF10);
  std::string frame;
  // Row 1 is remembered before the field is opened, and compared after the clock has moved on
  // during the edit.
  t.terminal.Then([&] { frame = t.Row(1); });
  t.terminal.Key("a");
  t.terminal.Then([&] { t.clock.Advance(5); });
  t.terminal.Keys({"5", "\r"});
  t.terminal.Then([&] {
    EXPECT_EQ(t.Row(1), frame);
    EXPECT_EQ(t.app->searchForm.mainType, 5);
  });
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor keys");
  // Back on the main screen row 1 does show date and time, so the clock was held off only while
  // the form was up.
  t.terminal.Then(
      [&] { EXPECT_NE(t.Row(1).find("03-14-2026 09:"), std::string::npos) << t.Row(1); });
  EXPECT_EQ(t.Run(), 0);
  // Confirms that the whole script was played, so no check above was skipped by an early end.
  EXPECT_TRUE(t.terminal.Done());
}

}  // namespace
}  // namespace torva::control
