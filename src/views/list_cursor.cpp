/*
 * Computes where the highlight bar and the top of the page go after a cursor key or a jump to an
 * entry. Both functions take the cursor by value and return the new one, touching no screen, and
 * an empty list gives top 1 with the bar on the first row.
 */
#include "views/list_cursor.h"

#include <algorithm>

namespace torva::views {
namespace {

int32_t AtLeastOne(int32_t v) {
  return std::max<int32_t>(v, 1);
}

}  // namespace

ListCursor MoveCursor(ListCursor c, screen::keys::Cursor move, int32_t count,
                      const ListShape& shape) {
  using screen::keys::Cursor;
  const int32_t span = shape.rows - 1;
  if (count <= 0) return {1, shape.first};
  switch (move) {
    case Cursor::Up:
      if (--c.bar < shape.first) c = {AtLeastOne(c.top - 1), shape.first};
      break;
    case Cursor::Down:
      if (++c.bar > shape.last()) {
        c.bar = shape.last();
        ++c.top;
        if (c.top + span > count) c.top = AtLeastOne(count - span);
      } else if (c.bar - (shape.first - 1) > count) {
        --c.bar;
      }
      break;
    case Cursor::Home:
      c = {1, shape.first};
      break;
    case Cursor::End:
      c = {AtLeastOne(count - span),
           count <= shape.rows ? static_cast<int>(count) + shape.first - 1 : shape.last()};
      break;
    case Cursor::PgUp: {
      // Taken before top changes: PgUp moves the bar to the first row only when the first page was
      // already showing.
      const bool wasFirst = c.top == 1;
      c.top = AtLeastOne(c.top - shape.rows);
      if (wasFirst && c.bar != shape.first) c.bar = shape.first;
      break;
    }
    case Cursor::PgDn: {
      const bool lastShown = c.bar != shape.last() && c.top + shape.rows > count;
      c.top += shape.rows;
      if (c.top + shape.rows > count) c.top = count - span;
      c.top = AtLeastOne(c.top);
      if (lastShown) c.bar = shape.last();
      // A short list ends above the last row: 4 entries from row 9 put the bar on row 12.
      if (count <= shape.rows) c.bar = static_cast<int>(count) + shape.first - 1;
      break;
    }
    case Cursor::Left:
    case Cursor::Right:
      break;
  }
  return c;
}

ListCursor CursorOnEntry(ListCursor c, int32_t index, int32_t count, const ListShape& shape) {
  if (count <= 0) return {1, shape.first};
  index = std::clamp<int32_t>(index, 1, count);
  if (index < c.top || index > c.top + shape.rows - 1) {
    c.top = index;
    if (c.top + shape.rows - 1 > count) c.top = AtLeastOne(count - shape.rows + 1);
  }
  c.bar = shape.first + static_cast<int>(index - c.top);
  return c;
}

}  // namespace torva::views
