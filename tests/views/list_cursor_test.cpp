// The bar of every list of rows (items, packets, nodes, destinations) moves by one rule:
// it stays on the entries there are, whatever the list's shape.
#include "views/list_cursor.h"

#include <gtest/gtest.h>

namespace torva::views {
namespace {

using screen::keys::Cursor;

// Each case is one MoveCursor call. An entry's number is top + bar - first, so {87, 22} in the
// node list, whose rows start at 9, stands on entry 87 + 22 - 9 = 100.
TEST(ListCursor, MovesKeepTheBarOnEntries) {
  struct Case {
    // `top` is the entry on the list's first row, counted from 1, and `bar` is the screen row of
    // the bar, not an offset into the page.
    ListCursor from;
    Cursor move;
    int32_t count;
    ListShape shape;
    ListCursor to;
  };
  // By the cases below the pages are rows 9 to 22, 11 to 17, 9 to 15 and 9 to 17, in the order
  // net, dest, item, pack.
  const ListShape net = kNodeListShape, dest = kDestListShape, item = kItemListShape,
                  pack = kPacketListShape;
  // A full page down moves top and keeps the bar: {80, 12} of 100 would give top 94, is held at
  // 87, the last top that fills 14 rows, and stays on row 12. Only when top can't move does the
  // bar jump to the last entry, as from {87, 12} to {87, 22}. PgUp mirrors this at entry 1, and
  // Left changes nothing.
  const Case cases[] = {
      // The node list.
      {{1, 9}, Cursor::End, 5, net, {1, 13}},       {{1, 13}, Cursor::Down, 5, net, {1, 13}},
      {{1, 12}, Cursor::Down, 5, net, {1, 13}},     {{1, 9}, Cursor::PgDn, 5, net, {1, 13}},
      {{1, 9}, Cursor::End, 14, net, {1, 22}},      {{1, 9}, Cursor::End, 100, net, {87, 22}},
      {{87, 22}, Cursor::Down, 100, net, {87, 22}}, {{80, 22}, Cursor::Down, 100, net, {81, 22}},
      {{5, 9}, Cursor::Up, 100, net, {4, 9}},       {{1, 9}, Cursor::Up, 100, net, {1, 9}},
      {{1, 12}, Cursor::PgUp, 100, net, {1, 9}},    {{30, 12}, Cursor::PgUp, 100, net, {16, 12}},
      {{80, 12}, Cursor::PgDn, 100, net, {87, 12}}, {{87, 12}, Cursor::PgDn, 100, net, {87, 22}},
      {{50, 15}, Cursor::Home, 100, net, {1, 9}},   {{1, 9}, Cursor::Left, 100, net, {1, 9}},
      // The destination list.
      {{1, 11}, Cursor::End, 1, dest, {1, 11}},     {{1, 11}, Cursor::End, 3, dest, {1, 13}},
      {{1, 13}, Cursor::Down, 3, dest, {1, 13}},    {{1, 11}, Cursor::End, 7, dest, {1, 17}},
      {{1, 11}, Cursor::End, 20, dest, {14, 17}},   {{14, 17}, Cursor::Down, 20, dest, {14, 17}},
      {{1, 11}, Cursor::PgDn, 20, dest, {8, 11}},   {{1, 11}, Cursor::PgDn, 3, dest, {1, 13}},
      // The item list.
      {{1, 9}, Cursor::End, 3, item, {1, 11}},      {{1, 9}, Cursor::End, 100, item, {94, 15}},
      {{94, 15}, Cursor::Down, 100, item, {94, 15}}, {{1, 12}, Cursor::PgUp, 100, item, {1, 9}},
      {{90, 12}, Cursor::PgDn, 100, item, {94, 12}}, {{94, 12}, Cursor::PgDn, 100, item, {94, 15}},
      {{1, 10}, Cursor::PgDn, 3, item, {1, 11}},    {{5, 9}, Cursor::Up, 100, item, {4, 9}},
      // The packet list.
      {{1, 9}, Cursor::End, 5, pack, {1, 13}},      {{1, 9}, Cursor::PgDn, 5, pack, {1, 13}},
      {{1, 13}, Cursor::Down, 5, pack, {1, 13}},    {{1, 9}, Cursor::Up, 5, pack, {1, 9}},
      {{1, 9}, Cursor::End, 30, pack, {22, 17}},    {{22, 17}, Cursor::Down, 30, pack, {22, 17}},
      {{1, 12}, Cursor::PgDn, 30, pack, {10, 12}},  {{22, 12}, Cursor::PgDn, 30, pack, {22, 17}},
      {{5, 9}, Cursor::Up, 30, pack, {4, 9}},       {{1, 14}, Cursor::PgUp, 30, pack, {1, 9}},
      {{12, 14}, Cursor::PgUp, 30, pack, {3, 14}},  {{9, 17}, Cursor::Home, 30, pack, {1, 9}},
      // An empty list keeps the bar on its first row.
      {{1, 9}, Cursor::End, 0, item, {1, 9}},       {{1, 9}, Cursor::PgDn, 0, pack, {1, 9}},
  };
  for (const Case& c : cases) {
    // The cases carry no names, so a failure prints the start, the move, the count and the shape
    // to find the row by.
    EXPECT_EQ(MoveCursor(c.from, c.move, c.count, c.shape), c.to)
        << c.from.top << "," << c.from.bar << " move " << static_cast<int>(c.move) << " of "
        << c.count << " in rows " << c.shape.first << "+" << c.shape.rows;
  }
}

}  // namespace
}  // namespace torva::views
