// The node list browser and the destination list: going to an entry, the rows and their
// colours, going to a node, and the keys that lead to the node display and between the
// lists.
#include "views/node_lists.h"

#include <gtest/gtest.h>

#include "screen/keys.h"
#include "views/node_screens.h"

namespace torva::views {
namespace {

namespace k = screen::keys;
using demo::MakeNode;
using screen::keys::Cursor;
using test::At;
using test::AttrAt;
using test::ControlApp;
using test::FromPacket;
using test::Left;
using test::Right;

// Drives the node list and the destination list with scripted keys and clicks, and checks rows,
// colours and tones. The first two tests call the pure helpers for cursor position and row text;
// the others queue keys and Then steps on a ControlApp and let Run play them. The bar is found by
// its colour, so a test reads the attribute of a row's first cell and compares it with this one.
// The app, its screen and its tones carry over from step to step, and each list or display a
// script opens needs its own ESC.
constexpr uint8_t kBar = screen::Attr(1, 7);  // CBAR_FORE on CBAR_BACK by default

// A cursor is the entry on the top row and the screen row of the bar. The page has 14 rows, 9 to
// 22. Entry 5 is on the page, so only the bar moves, to row 9 + 4 = 13. Entry 31 is not and
// becomes the top row. For entry 95 of 100 the top stops at 87 to keep the page full, which puts
// the bar on row 9 + 8 = 17.
TEST(NodeList, GoingToAnEntryScrollsOnlyWhenItIsOffThePage) {
  EXPECT_EQ(CursorOnEntry({1, 9}, 5, 100, kNodeListShape), (ListCursor{1, 13}));
  EXPECT_EQ(CursorOnEntry({1, 9}, 31, 100, kNodeListShape), (ListCursor{31, 9}));
  EXPECT_EQ(CursorOnEntry({1, 9}, 95, 100, kNodeListShape), (ListCursor{87, 17}));
  EXPECT_EQ(CursorOnEntry({50, 15}, 1, 100, kNodeListShape), (ListCursor{1, 9}));
  board::NodeTable table;
  for (uint16_t n : {10, 20, 30}) table.entries().push_back({n, "", 0, 1, 0});
  // The result is a position counted from 1, not a node number. 11 has no entry and gives position
  // 2, the next higher node 20. 31 is above them all and gives the last position, 3.
  EXPECT_EQ(NodeAtOrAbove(table, 20), 2);
  EXPECT_EQ(NodeAtOrAbove(table, 11), 2);
  EXPECT_EQ(NodeAtOrAbove(table, 1), 1);
  EXPECT_EQ(NodeAtOrAbove(table, 31), 3);
}

// In a list row the next hop depends on the hops as well: outside 1 to 9999 both turn to dashes.
// The node display differs, since it still shows the next hop at 10000.
TEST(NodeRows, NextAndHopsShowDashesOutsideOneTo9999) {
  struct Case {
    uint16_t hops;
    std::string next, shown;
  };
  const Case cases[] = {{1, "    @8", "    1"},
                        {9999, "    @8", " 9999"},
                        {0, "   ---", "  ---"},
                        {10000, "   ---", "  ---"},
                        {0x8000, "   ---", "  ---"}};
  for (const Case& c : cases) {
    // The explicit length of 18 keeps the NUL and the four characters after it in the string. The
    // row must drop the two leading blanks and end the name at the NUL.
    const auto f = NodeRowFields(12, std::string("  Padded Name\0junk", 18), 8, c.hops);
    EXPECT_EQ(f[0], "    @12 ");
    EXPECT_EQ(f[1], " " + Left("Padded Name", 40) + " ");
    EXPECT_EQ(f[2], " " + c.next + " ") << c.hops;
    EXPECT_EQ(f[3], " " + c.shown + " ") << c.hops;
  }
}

TEST(ListNet, FiveNodesOwnNodeInColourAndTheBarOnlyOnEntries) {
  ControlApp t;
  t.Net().nodes = {MakeNode(1, "555-555-0001", "Home Board", 0, 2400, 0, 1, 0),
                   MakeNode(2, "555-555-0002", "Second Board"),
                   MakeNode(3, "555-555-0003", "Third Board", 0, 2400, 0, 2, 2),
                   MakeNode(4, "555-555-0004", "Fourth Board"),
                   MakeNode(5, "555-555-0005", "Fifth Board")};
  t.LoadPacket(FromPacket({2}));
  t.terminal.Key(k::Alt('N'));
  t.terminal.Then([&] {
    EXPECT_EQ(At(t, 3, 25, 9), "- WWIVnet");
    EXPECT_EQ(At(t, 3, 66, 7), "5 Nodes");
    EXPECT_EQ(At(t, 9, 6, 8), "     @1 ");
    EXPECT_EQ(At(t, 9, 58, 8), "    --- ");  // hops 0
    EXPECT_EQ(At(t, 9, 67, 7), "   --- ");
    EXPECT_EQ(AttrAt(t, 9, 6), kBar);
    EXPECT_EQ(At(t, 11, 15, 42), " " + Left("Third Board", 40) + " ");
    EXPECT_EQ(At(t, 11, 58, 8), "     @2 ");
    EXPECT_EQ(At(t, 11, 67, 7), "     2 ");
    // Five entries fill rows 9 to 13. The rest of the page must be blank in the plain colour, with
    // no trace of the bar.
    for (int row = 14; row <= 22; ++row) {
      EXPECT_EQ(At(t, row, 6, 8), std::string(8, ' ')) << row;
      EXPECT_EQ(AttrAt(t, row, 6), screen::Attr(15, 1)) << row;
    }
  });
  t.terminal.Key(k::kDown);
  t.terminal.Then([&] {
    // The bar's colour covers that of this system, so the row of node 1 shows its own colour only
    // once the bar has left it.
    EXPECT_EQ(AttrAt(t, 9, 6), screen::Attr(11, 1));  // this system, off the bar
    EXPECT_EQ(AttrAt(t, 10, 6), kBar);
    EXPECT_EQ(AttrAt(t, 11, 6), screen::Attr(15, 1));
  });
  t.terminal.Keys({k::kEnd});
  t.terminal.Then([&] { EXPECT_EQ(AttrAt(t, 13, 6), kBar); });
  // The bar is already on the last entry, so two more presses of Down must not carry it into the
  // empty rows.
  t.terminal.Keys({k::kDown, k::kDown});
  t.terminal.Then([&] {
    EXPECT_EQ(AttrAt(t, 13, 6), kBar);
    EXPECT_EQ(AttrAt(t, 14, 6), screen::Attr(15, 1));
    // Drops the tones so far, so the counts below start at zero: two for Left and "z", and a third
    // for the click on the empty row 14.
    t.tones.Clear();
  });
  t.terminal.Keys({k::kLeft, "z"});
  t.terminal.Then([&] { EXPECT_EQ(t.tones.Los(), 2); });
  // The wheel moves the bar; a click below the last entry is refused, one on an entry
  // moves the bar there, a double click opens it as ENTER does.
  t.terminal.Keys({k::kWheelUp, k::ClickKey({14, 20, false})});
  t.terminal.Then([&] {
    EXPECT_EQ(AttrAt(t, 12, 6), kBar);
    EXPECT_EQ(t.tones.Los(), 3);
  });
  t.terminal.Key(k::ClickKey({10, 20, false}));
  t.terminal.Then([&] { EXPECT_EQ(AttrAt(t, 10, 6), kBar); });
  t.terminal.Key(k::ClickKey({10, 20, true}));
  t.terminal.Then(
      [&] { EXPECT_TRUE(t.Shows("Use LEFT/RIGHT arrows to view previous/next node")); });
  // The first ESC closes the display that the double click opened, the second the list.
  t.terminal.Keys({k::kEsc, k::kEsc});
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

TEST(ListNet, EnterShowsTheNodeAndStepsThroughTheTableThenKeepsTheBar) {
  ControlApp t;
  t.LoadPacket(FromPacket({2}));
  t.terminal.Keys({k::Alt('N'), k::kDown, k::kEnter});
  t.terminal.Then([&] {
    EXPECT_EQ(At(t, 7, 44, 26), Right("Node 2 of 3", 26));
    EXPECT_EQ(At(t, 8, 23, 6), "@2    ");
  });
  // End shows node 3, and Right then goes round to node 1.
  t.terminal.Keys({k::kEnd, k::kRight});
  t.terminal.Then([&] { EXPECT_EQ(At(t, 7, 44, 26), Right("Node 1 of 3", 26)); });
  t.terminal.Key(k::kLeft);  // from the first node round to the last
  t.terminal.Then([&] { EXPECT_EQ(At(t, 7, 44, 26), Right("Node 3 of 3", 26)); });
  t.terminal.Key(k::kEsc);
  // The display was closed on node 3, but the bar is still on row 10, the row of node 2 from which
  // it was opened. Stepping in the display does not move the list.
  t.terminal.Then([&] {
    EXPECT_EQ(At(t, 3, 66, 7), "3 Nodes");
    EXPECT_EQ(AttrAt(t, 10, 6), kBar);
  });
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

// `@` accepts a number that no node has and goes to the next higher node, or to the last one if
// there is none. The 40 nodes, 10 to 400, fill nearly three pages, so both scrolling and the last
// page come into play.
TEST(ListNet, AtGoesToTheNodeOrTheNextHigherOne) {
  ControlApp t;
  t.Net().nodes.clear();
  for (uint16_t n = 10; n <= 400; n += 10)
    t.Net().nodes.push_back(MakeNode(n, "555-555-0000", "Board " + std::to_string(n)));
  t.LoadPacket(FromPacket({10}));
  t.terminal.Keys({k::Alt('N'), "@"});
  t.terminal.Then([&] { EXPECT_EQ(At(t, 3, 25, 12), "Go to node @"); });
  t.terminal.Keys({"3", "0", "5", k::kEnter});
  t.terminal.Then([&] {
    // 310 is entry 31 of 40: the last page, bar on its row.
    EXPECT_EQ(At(t, 9, 6, 8), "   @270 ");
    EXPECT_EQ(At(t, 13, 6, 8), "   @310 ");
    EXPECT_EQ(AttrAt(t, 13, 6), kBar);
    EXPECT_EQ(At(t, 3, 25, 9), "- WWIVnet");
  });
  // Entry 2 is above the page that begins at entry 27, so the list scrolls and puts it on the top
  // row.
  t.terminal.Keys({"@", "2", "0", k::kEnter});
  t.terminal.Then([&] {
    EXPECT_EQ(At(t, 9, 6, 8), "    @20 ");
    EXPECT_EQ(AttrAt(t, 9, 6), kBar);
  });
  // 999 is a possible node number above the whole list, so the bar goes to entry 40 on the bottom
  // row. 70000 below does not fit in 16 bits and is refused with a low tone instead.
  t.terminal.Keys({"@", "9", "9", "9", k::kEnter});
  t.terminal.Then([&] {
    EXPECT_EQ(At(t, 22, 6, 8), "   @400 ");
    EXPECT_EQ(AttrAt(t, 22, 6), kBar);
    t.tones.Clear();
  });
  t.terminal.Keys({"@", "7", "0", "0", "0", "0", k::kEnter});  // beyond any node number
  t.terminal.Then([&] {
    EXPECT_EQ(t.tones.Los(), 1);
    EXPECT_EQ(AttrAt(t, 22, 6), kBar);
  });
  t.terminal.Keys({"@", k::kEnter, k::kEsc});  // an empty field changes nothing
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

// `#` and g go to the node of exactly that number, or say it is not there; the digits
// keep moving the bar as the keypad does.
TEST(ListNet, NumberSignGoesToTheNodeOfThatNumber) {
  ControlApp t;
  t.Net().nodes.clear();
  for (uint16_t n = 10; n <= 400; n += 10)
    t.Net().nodes.push_back(MakeNode(n, "555-555-0000", "Board " + std::to_string(n)));
  t.LoadPacket(FromPacket({10}));
  t.terminal.Keys({k::Alt('N'), "#"});
  t.terminal.Then([&] { EXPECT_EQ(At(t, 3, 25, 12), "Go to node #"); });
  t.terminal.Keys({"3", "1", "0", k::kEnter});
  t.terminal.Then([&] {
    EXPECT_EQ(At(t, 13, 6, 8), "   @310 ");
    EXPECT_EQ(AttrAt(t, 13, 6), kBar);
    t.tones.Clear();
  });
  // 4051 is above the last node, where `@` would go to 400. Here a message takes the place of the
  // title, one low tone sounds and the bar does not move.
  t.terminal.Keys({"g", "4", "0", "5", "1", k::kEnter});
  t.terminal.Then([&] {
    EXPECT_EQ(At(t, 3, 25, 28), "No node 4051 in this network");
    EXPECT_EQ(t.tones.Los(), 1);
    EXPECT_EQ(AttrAt(t, 13, 6), kBar);  // the bar stays
  });
  // A digit outside the entry field is a keypad key again, so "8" moves the bar up one row and
  // does not start a number.
  t.terminal.Key("8");  // keypad Up: the bar moves, the title comes back
  t.terminal.Then([&] {
    EXPECT_EQ(AttrAt(t, 12, 6), kBar);
    EXPECT_EQ(At(t, 3, 25, 9), "- WWIVnet");
  });
  t.terminal.Keys({"#", k::kEnter, k::kEsc});  // an empty field changes nothing
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

// Items: 1 to @3 (no list), 2 to @2, @9 and @3 (9 is not in the node list), then mail.
demo::PacketBuilder DestinationPacket(int total) {
  // The first item comes from FromPacket and the second is built here, so a total below 2 still
  // gives two items.
  demo::PacketBuilder p = FromPacket({2});
  packet::ItemHeader h = demo::PacketBuilder::Header(3);
  h.fromSystem = 2;
  // Item 2 has 0 as its single destination and takes its nodes from the list. Their order is kept
  // on the screen, so @9 is on the second row.
  h.toSystem = 0;
  const std::array<uint16_t, 3> list = {2, 9, 3};
  p.AddItem(h, "post", list);
  // Counting starts at 2 because two items are already in the packet. A total of 8 adds six mail
  // items.
  for (int i = 2; i < total; ++i) {
    packet::ItemHeader m = demo::PacketBuilder::Header(2);
    m.fromSystem = 2;
    m.toSystem = 1;
    p.AddItem(m, "mail");
  }
  return p;
}

TEST(ListDest, RowsOfOneAndThreeDestinationsAndTheStepsBetweenItems) {
  ControlApp t;
  t.LoadPacket(DestinationPacket(3));
  t.terminal.Key(k::Alt('L'));
  t.terminal.Then([&] {
    EXPECT_EQ(At(t, 7, 32, 6), "1 of 3");
    EXPECT_EQ(AttrAt(t, 7, 32), screen::Attr(11, 1));
    EXPECT_EQ(AttrAt(t, 7, 34), screen::Attr(14, 1));
    // The count is right-aligned to column 72, so "1 Node" begins at column 67 and "3 Nodes" at
    // 66.
    EXPECT_EQ(At(t, 7, 67, 6), "1 Node");
    EXPECT_EQ(At(t, 11, 6, 8), "     @3 ");
    EXPECT_EQ(At(t, 11, 15, 13), " Third Board ");
    EXPECT_EQ(At(t, 12, 6, 8), std::string(8, ' '));
    EXPECT_NE(t.Line1().find("Use cursor pad keys to view destination list"), std::string::npos);
    EXPECT_NE(t.Line2().find("■ ENTER to view detail ■ Press ESC to exit ■"), std::string::npos);
  });
  t.terminal.Key(k::kRight);
  t.terminal.Then([&] {
    EXPECT_EQ(At(t, 7, 32, 6), "2 of 3");
    EXPECT_EQ(At(t, 7, 66, 7), "3 Nodes");
    // @9 stands in the item's list but has no record, so its row gets the nonexistent mark and
    // dashes for next hop and hops.
    EXPECT_EQ(At(t, 12, 15, 21), " <<< nonexistent >>> ");
    EXPECT_EQ(At(t, 12, 58, 8), "    --- ");
    EXPECT_EQ(At(t, 12, 67, 7), "   --- ");
  });
  // ENTER on a node without a record opens no display. It shows a message, and the key that
  // dismisses it must lead back to the list with the bar where it was.
  t.terminal.Keys({k::kDown, k::kEnter});
  t.terminal.Then([&] { EXPECT_NE(t.Line1().find("Node @9 does not exist!"), std::string::npos); });
  t.terminal.Key("x");
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Use cursor pad keys"), std::string::npos);
    EXPECT_EQ(AttrAt(t, 12, 6), kBar);  // the bar stays
  });
  // From here the display steps through the destinations of item 2, not through the packet's
  // items. "#2 [3 of 3]" names the item first and then the place in its list.
  t.terminal.Keys({k::kDown, k::kEnter});
  t.terminal.Then([&] {
    EXPECT_EQ(At(t, 7, 44, 26), Right("#2 [3 of 3]", 26));
    EXPECT_EQ(At(t, 8, 23, 6), "@3    ");
  });
  t.terminal.Key(k::kRight);  // wraps to the first destination
  t.terminal.Then([&] { EXPECT_EQ(At(t, 7, 44, 26), Right("#2 [1 of 3]", 26)); });
  t.terminal.Key(k::kLeft);  // and back round to the last
  t.terminal.Then([&] {
    EXPECT_EQ(At(t, 7, 44, 26), Right("#2 [3 of 3]", 26));
    EXPECT_EQ(At(t, 8, 23, 6), "@3    ");
  });
  t.terminal.Key(k::kEsc);
  t.terminal.Then([&] { EXPECT_EQ(At(t, 7, 66, 7), "3 Nodes"); });
  // The display did not change the item, so the first Left goes from item 2 to item 1 and the
  // second goes round to item 3.
  t.terminal.Keys({k::kLeft, k::kLeft});  // item 1, then round to the last
  t.terminal.Then([&] { EXPECT_EQ(At(t, 7, 32, 6), "3 of 3"); });
  t.terminal.Key(k::kEsc);
  // The list ended on item 3, but without STICKY_LIST the main screen is back on the item it was
  // opened from.
  t.terminal.Then([&] { EXPECT_NE(t.Row(9).find("1 of 3"), std::string::npos) << t.Row(9); });
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

TEST(ListDest, StickyListKeepsTheItemItEndedOnAndAltNOpensTheBrowser) {
  ControlApp t;
  t.LoadPacket(DestinationPacket(8));
  t.terminal.Then([&] { t.app->settings.STICKY_LIST = true; });
  t.terminal.Key(k::Alt('L'));
  // Six steps from item 1 lead to item 7. That is neither the first nor the last, so a list that
  // started over would be noticed.
  for (int i = 0; i < 6; ++i) t.terminal.Key(k::kRight);
  // The browser opens on top of the destination list, and its ESC must return to item 7.
  t.terminal.Key(k::Alt('N'));
  t.terminal.Then([&] { EXPECT_EQ(At(t, 3, 66, 7), "3 Nodes"); });
  t.terminal.Key(k::kEsc);
  t.terminal.Then([&] { EXPECT_EQ(At(t, 7, 32, 6), "7 of 8"); });
  t.terminal.Key(k::kEsc);
  t.terminal.Then([&] { EXPECT_NE(t.Row(9).find("7 of 8"), std::string::npos) << t.Row(9); });
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

// Opened from the picker, both the list and the display start on the item under its bar, here item
// 2. Closing them returns to the picker, not to the main screen.
TEST(ListDest, FromThePickerAndWithoutNodeData) {
  ControlApp t;
  t.LoadPacket(DestinationPacket(3));
  t.terminal.Keys({k::Alt('I'), k::kDown, k::Alt('L')});
  t.terminal.Then([&] { EXPECT_EQ(At(t, 7, 32, 6), "2 of 3"); });
  t.terminal.Keys({k::kEsc});
  t.terminal.Then(
      [&] { EXPECT_NE(t.Line1().find("Use cursor pad keys to select item"), std::string::npos); });
  t.terminal.Keys({k::Alt('F')});
  t.terminal.Then([&] { EXPECT_EQ(At(t, 7, 44, 26), Right("Item #2 of 3", 26)); });
  t.terminal.Keys({k::kEsc, k::Alt('N')});
  t.terminal.Then([&] { EXPECT_EQ(At(t, 3, 66, 7), "3 Nodes"); });
  t.terminal.Keys({k::kEsc, k::kEsc});
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());

  ControlApp lomem;
  lomem.LoadPacket(DestinationPacket(3));
  // Up selects item 2, whose three destinations show how rows look without node data.
  lomem.terminal.Keys({k::kUp, k::Alt('L')});
  lomem.terminal.Then([&] {
    // The notice stands once, in the name column of the first row, and the name on the next row is
    // blank. The node numbers still appear because they come from the packet.
    EXPECT_EQ(At(lomem, 11, 20, 31), "<<< Network Data Not Loaded >>>");
    EXPECT_EQ(AttrAt(lomem, 11, 20), screen::Attr(14, 1));
    EXPECT_EQ(At(lomem, 12, 6, 8), "     @9 ");
    EXPECT_EQ(At(lomem, 12, 15, 20), std::string(20, ' '));
    EXPECT_NE(lomem.Line2().find("Press ESC to exit"), std::string::npos);
  });
  // The list itself works under /LOMEM, but ENTER and ALT+N need the node data. Each shows the
  // notice, and a key returns to the list, so the last ESC is the one that closes it.
  lomem.terminal.Key(k::kEnter);
  lomem.terminal.Then([&] { EXPECT_TRUE(lomem.Shows("/LOMEM used - feature disabled!")); });
  lomem.terminal.Keys({"x", k::Alt('N')});
  lomem.terminal.Then([&] { EXPECT_TRUE(lomem.Shows("/LOMEM used - feature disabled!")); });
  lomem.terminal.Keys({"x", k::kEsc});
  EXPECT_EQ(lomem.Run("/LOMEM"), 0);
  EXPECT_TRUE(lomem.terminal.Done());
}

}  // namespace
}  // namespace torva::views
