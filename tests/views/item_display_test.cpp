// The item display and the item picker on a loaded packet of a built board, read back
// from the in-memory screen.
#include "views/item_display.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>

#include "common/cp437.h"
#include "common/dates.h"
#include "control/item_model.h"
#include "packet/item_index.h"
#include "screen/keys.h"
#include "support/control_app.h"
#include "views/item_picker.h"
#include "views/packet_picker.h"

namespace torva::views {
namespace {

namespace k = screen::keys;
using test::ControlApp;
using test::MailPacket;

// Cells of a screen row from `col` on, CP437 as stored.
std::string Cells(const ControlApp& t, int row, int col, int width) {
  return t.app->screen.RowText(row).substr(static_cast<size_t>(col - 1),
                                           static_cast<size_t>(width));
}

// The value field of a detail row (columns 18..71), without trailing blanks.
std::string Value(const ControlApp& t, int row) {
  std::string cells = Cells(t, row, 18, 54);
  cells.erase(cells.find_last_not_of(' ') + 1);
  return cells;
}

packet::ItemHeader Mail(uint32_t date) {
  packet::ItemHeader h = demo::PacketBuilder::Header(2, 0, date);
  h.fromSystem = 2;
  h.toSystem = 3;
  return h;
}

TEST(ShowItem, RowsNameEveryHeaderField) {
  ControlApp t;
  const uint32_t now = common::Stamp(t.clock);
  demo::PacketBuilder p;
  packet::ItemHeader one = Mail(now - 3600);
  one.fromUser = 5;
  one.toUser = 1;
  p.AddItem(one, "x");
  p.AddItem(Mail(now), "0123456789");
  packet::ItemHeader many = Mail(now);
  many.toSystem = 0;
  many.mainType = 3;  // a post may go to several nodes
  const std::array<uint16_t, 3> list = {1, 2, 9};
  p.AddItem(many, "post text", list);
  packet::ItemHeader gone = Mail(now);
  p.AddItem(gone, "deleted later");
  packet::ItemHeader unknown = Mail(now);
  unknown.fromSystem = 77;
  p.AddItem(unknown, "");
  t.LoadPacket(p);
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(7).find("WWIVnet          │ P1.NET"), std::string::npos) << t.Row(7);
    EXPECT_NE(t.Row(9).find("1 of 5"), std::string::npos);
    EXPECT_EQ(Value(t, 11), "2/0");
    EXPECT_EQ(Value(t, 13), "1 Hour");
    EXPECT_EQ(Value(t, 14), "1 Byte");
    EXPECT_EQ(Value(t, 15), "0");
    EXPECT_EQ(Value(t, 16), "#5 @2 [Second Board]");
    EXPECT_EQ(Value(t, 17), "#1 @3 [Third Board]");
  });
  t.terminal.Key(k::kUp);
  t.terminal.Then([&] {
    EXPECT_EQ(Value(t, 13), "0 Hours");
    EXPECT_EQ(Value(t, 14), "10 Bytes");
  });
  t.terminal.Key(k::kUp);
  t.terminal.Then([&] { EXPECT_EQ(Value(t, 17), "3 Nodes [ALT+L to list]"); });
  t.terminal.Keys({k::kUp, k::Alt('D')});
  t.terminal.Then([&] {
    EXPECT_EQ(Value(t, 11), "[Was 2/0]");
    EXPECT_EQ(Value(t, 12), "<<< Deleted >>>");
    for (int row : {15, 16, 17}) EXPECT_EQ(Value(t, row), "") << row;
  });
  t.terminal.Key(k::kUp);
  t.terminal.Then([&] {
    EXPECT_EQ(Value(t, 16), "#1 @77 <<< nonexistent >>>");
    EXPECT_NE(t.Row(9).find("100%"), std::string::npos);
  });
  EXPECT_EQ(t.Run(), 0);
}

TEST(ShowItem, EveryFieldClearsItsWholeValueArea) {
  ControlApp t;
  t.LoadPacket(MailPacket(2));
  t.terminal.Then([&] {
    // The largest values the records allow, then short ones over them: nothing of the
    // longer text stays behind, and nothing reaches the separators.
    const struct {
      int32_t count;
      int32_t item;
      const char* shown;
    } cases[] = {
        {1000000, 2, "2 of 1000000"}, {2147483647, 1, "1 of 2147483647"}, {2, 1, "1 of 2"}};
    for (const auto& c : cases) {
      for (int col = 18; col <= 38; ++col) t.app->screen.Put(9, col, 'X', 0);
      std::optional<views::ItemModel> m = control::ReadItemModel(*t.app, c.item);
      ASSERT_TRUE(m);
      m->count = c.count;
      views::DrawItem(t.app->itemScreen, *m, true);
      EXPECT_EQ(common::ToUtf8(Cells(t, 9, 17, 23)), " " + views::PadField(c.shown, 21) + "│")
          << c.count;
    }
    for (int row = 11; row <= 17; ++row)
      EXPECT_EQ(common::ToUtf8(Cells(t, row, 72, 1)), "│") << row;
    EXPECT_EQ(common::ToUtf8(Cells(t, 7, 50, 1)), "│");
    EXPECT_EQ(common::ToUtf8(Cells(t, 7, 72, 1)), "│");
  });
  EXPECT_EQ(t.Run(), 0);
}

// Reading the item for the display keeps what the item picker and the node screens read:
// the index entry's age in hours (65535 past 999) and a one-destination list's node as
// the current item's to-system.
TEST(ShowItem, ReadingTheItemKeepsItsAgeCacheAndSoleDestination) {
  ControlApp t;
  const uint32_t now = common::Stamp(t.clock);
  demo::PacketBuilder p;
  p.AddItem(Mail(now - 3600), "x");
  p.AddItem(Mail(now - 2000 * 3600), "old");
  packet::ItemHeader single = Mail(now);
  single.mainType = 3;
  single.toSystem = 0;
  single.toUser = 4;
  const std::array<uint16_t, 1> list = {2};
  p.AddItem(single, "post", list);
  t.LoadPacket(p);
  t.terminal.Then([&] {
    t.clock.Advance(2 * 3600);
    const struct {
      int32_t item;
      int32_t age;
      uint16_t cached;
    } cases[] = {{1, 3, 3}, {2, 2002, packet::kAgeOverflow}};
    for (const auto& c : cases) {
      const std::optional<views::ItemModel> m = control::ReadItemModel(*t.app, c.item);
      ASSERT_TRUE(m);
      EXPECT_EQ(m->age, c.age) << c.item;
      EXPECT_EQ(m->entry.age, c.cached) << c.item;
      EXPECT_EQ(t.app->packet.Entry(c.item).age, c.cached) << c.item;
    }
    const std::optional<views::ItemModel> m = control::ReadItemModel(*t.app, 3);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->item.toSystem, 2);
    EXPECT_EQ(t.app->packet.current().toSystem, 2);
    views::DrawItem(t.app->itemScreen, *m, true);
    EXPECT_EQ(Value(t, 17), "@2 [Second Board]");  // the list names a node, not a user
  });
  EXPECT_EQ(t.Run(), 0);
}

TEST(ShowItem, NetFeedBackCorrectionReachesTheCurrentItem) {
  ControlApp t;
  demo::PacketBuilder p;
  packet::ItemHeader feedback = Mail(0);
  feedback.fromSystem = 0;
  feedback.toSystem = 3;
  feedback.fromUser = 65535;  // a scan keeps from-system 0 only beside this from-user
  p.AddItem(feedback, "text");
  t.LoadPacket(p);
  t.terminal.Then([&] {
    EXPECT_EQ(Value(t, 16), "@1 [Home Board]");
    // What ALT+F, the search and the node screens read is the corrected item.
    const packet::CurrentItem& current = t.app->packet.current();
    EXPECT_EQ(current.fromSystem, 1);
    EXPECT_EQ(current.toSystem, 1);
    EXPECT_EQ(current.fromUser, 0);
    EXPECT_EQ(current.header.fromSystem, 0);  // the file's values stay as stored
  });
  EXPECT_EQ(t.Run(), 0);
}

TEST(ShowItem, LowMemoryShowsNoNodeNames) {
  ControlApp t;
  t.LoadPacket(MailPacket(1));  // the /LOMEM message of the load times out on its own
  t.terminal.Then([&] {
    EXPECT_EQ(Value(t, 16), "#1 @2");
    EXPECT_EQ(Value(t, 17), "#1 @3");
    EXPECT_NE(t.Row(9).find("1 of 1"), std::string::npos);
    EXPECT_NE(t.Row(9).find("100%"), std::string::npos);
  });
  EXPECT_EQ(t.Run("/LOMEM"), 0);
}

TEST(ItemPicker, CursorPlacementAndMovesKeepTheBarOnItems) {
  EXPECT_EQ(PlaceCursor(98, 100), (ListCursor{94, 13}));
  EXPECT_EQ(PlaceCursor(1, 3), (ListCursor{1, 9}));
  EXPECT_EQ(PlaceCursor(50, 100), (ListCursor{50, 9}));
  ListCursor c = PlaceCursor(1, 3);
  for (int i = 0; i < 5; ++i) c = MoveCursor(c, k::Cursor::Down, 3, kItemListShape);
  EXPECT_EQ(c, (ListCursor{1, 11}));
}

TEST(ItemPicker, ListsColumnsInsideTheFrameAndOpensAtTheCurrentItem) {
  ControlApp t;
  const uint32_t now = common::Stamp(t.clock);
  demo::PacketBuilder p;
  p.AddItem(Mail(now - 2 * 3600), "0123456789");
  packet::ItemHeader many = Mail(now);
  many.toSystem = 0;
  many.mainType = 3;
  const std::array<uint16_t, 3> list = {1, 2, 3};
  p.AddItem(many, "post", list);
  packet::ItemHeader gone = Mail(now);
  gone.mainType = packet::kDeletedType;  // deleted before loading, too long for a live item
  p.AddItem(gone, std::string(100000, 'x'));
  t.LoadPacket(p);
  t.terminal.Keys({k::kUp, k::Alt('I')});
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Use cursor pad keys to select item"), std::string::npos);
    // Opened at item 2 of 3: the list starts at item 1 with the bar on row 10.
    EXPECT_EQ(Cells(t, 9, 8, 10), "        1 ");
    EXPECT_EQ(Cells(t, 9, 19, 10), " 2/0      ");
    EXPECT_EQ(Cells(t, 9, 30, 8), "     @2 ");
    EXPECT_EQ(Cells(t, 9, 39, 12), "         @3 ");
    EXPECT_EQ(Cells(t, 9, 52, 12), "    2 Hours ");
    EXPECT_EQ(Cells(t, 9, 65, 8), "     10 ");
    EXPECT_EQ(Cells(t, 10, 19, 10),
              "\x1A"
              "3/0      ");
    EXPECT_EQ(Cells(t, 10, 39, 12), "    3 Nodes ");
    EXPECT_EQ(Cells(t, 10, 65, 8), "     10 ");  // 4 bytes of text and a 6-byte list
    EXPECT_EQ(Cells(t, 11, 19, 10), " deleted  ");
    for (auto [col, width] : {std::pair{30, 8}, {39, 12}, {52, 12}})
      EXPECT_EQ(Cells(t, 11, col, width), std::string(width, ' ')) << col;
    EXPECT_EQ(Cells(t, 11, 65, 8), " +99999 ");
    for (int row : {12, 15})
      EXPECT_EQ(Cells(t, row, 8, 65).find_first_not_of(" \xB3"), std::string::npos);
    // The frame's separators survive both filled and blank rows.
    for (int row : {9, 10, 12})
      for (int col : {7, 18, 29, 38, 51, 64, 73})
        EXPECT_EQ(t.app->screen.At(row, col).ch, 0xB3) << row << "," << col;
    const auto& s = t.app->settings;
    EXPECT_EQ(t.app->screen.At(10, 8).attr, screen::Attr(s.CBAR_FORE, s.CBAR_BACK));
    EXPECT_EQ(t.app->screen.At(9, 8).attr, screen::Attr(15, 1));
    EXPECT_NE(t.Row(17).find("Post"), std::string::npos) << t.Row(17);
  });
  t.terminal.Keys({k::kDown, k::kDown, "\r"});
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->state.itemNumber, 3);
    EXPECT_NE(t.Row(9).find("3 of 3"), std::string::npos);
  });
  t.terminal.Keys({k::Alt('I'), k::kHome, k::kEsc});
  t.terminal.Then([&] { EXPECT_EQ(t.app->state.itemNumber, 3); });
  // The mouse: the wheel moves the bar, a click past the last item is refused, a click
  // on an item moves the bar there and a double click takes it.
  t.terminal.Keys({k::Alt('I'), k::kWheelUp});
  t.terminal.Then([&] {
    const auto& s = t.app->settings;
    EXPECT_EQ(t.app->screen.At(10, 8).attr, screen::Attr(s.CBAR_FORE, s.CBAR_BACK));
    t.tones.Clear();
  });
  t.terminal.Key(k::ClickKey({12, 20, false}));
  t.terminal.Then([&] { EXPECT_EQ(t.tones.Los(), 1); });
  t.terminal.Keys({k::ClickKey({9, 20, false}), k::ClickKey({9, 20, true})});
  t.terminal.Then([&] { EXPECT_EQ(t.app->state.itemNumber, 1); });
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

TEST(ItemPicker, NodeKeysShowTheLowMemoryNotice) {
  ControlApp t;
  t.LoadPacket(MailPacket(2));
  for (const std::string& key : {k::Alt('F'), k::Alt('N')}) {
    t.terminal.Keys({k::Alt('I'), key});
    t.terminal.Then([&] { EXPECT_TRUE(t.Shows("/LOMEM used - feature disabled!")); });
    t.terminal.Keys({"x", k::kEsc});
  }
  EXPECT_EQ(t.Run("/LOMEM"), 0);
}

}  // namespace
}  // namespace torva::views
