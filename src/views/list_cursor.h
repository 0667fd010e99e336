/*
 * The highlight bar of a list of rows (items, packets, nodes, destinations): which entry
 * heads the page and on which screen row the bar stands.  Every list moves it the same
 * way; lists differ only in their shape.
 */
#pragma once

#include <cstdint>

#include "screen/keys.h"

namespace torva::views {

// A list's rows on the screen: the first row and how many there are.
struct ListShape {
  int first;
  int rows;
  int last() const { return first + rows - 1; }
};
inline constexpr ListShape kItemListShape{9, 7};
inline constexpr ListShape kPacketListShape{9, 9};
inline constexpr ListShape kNodeListShape{9, 14};
inline constexpr ListShape kDestListShape{11, 7};

struct ListCursor {
  int32_t top = 1;  // the entry on the first row
  int bar = 9;      // the screen row of the bar
  int32_t Highlighted(const ListShape& shape) const { return top + bar - shape.first; }
  friend bool operator==(const ListCursor&, const ListCursor&) = default;
};

// UP, DOWN, HOME, END, PgUp and PgDn over `count` entries (LEFT and RIGHT change nothing);
// the bar never stands below the last entry.
ListCursor MoveCursor(ListCursor c, screen::keys::Cursor move, int32_t count,
                      const ListShape& shape);
// The cursor with entry `index` highlighted: the same page when it is on it, otherwise a
// page starting at it (or the last page).
ListCursor CursorOnEntry(ListCursor c, int32_t index, int32_t count, const ListShape& shape);

}  // namespace torva::views
