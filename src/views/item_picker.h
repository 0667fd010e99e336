/*
 * The item picker: a seven-line list of the packet's items (rows 9..15) with type,
 * source, destination, age and size columns, from which the operator chooses an item.
 * State is the item on the first line (top) and the row of the bar (line, 9..15); the
 * highlighted item is top + line - 9, and the list never scrolls past either end.
 * The picker reads the index entries (types, nodes, cached ages) and each item's header
 * for its size, so it costs seven header reads per redraw, whatever the packet size.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "screen/keys.h"
#include "screen/ui.h"
#include "views/item_display.h"
#include "views/list_cursor.h"

namespace torva::views {

// Entry and restart placement from the current item.
ListCursor PlaceCursor(int32_t current, int32_t count);

// What the picker opens and asks of the program besides the ViewHost of `view`.
class PickerLinks {
 public:
  virtual ~PickerLinks() = default;
  // The item's name line; the program keeps the current item's corrections.
  virtual ItemNaming NameItem(packet::CurrentItem& item) = 0;
  virtual void ListDest(int32_t item) = 0;
  virtual void ShowNode(uint16_t node, int32_t item) = 0;  // the item's origin, stepping
  virtual void ShowSub(int32_t item, const std::string& subtype) = 0;
  virtual void ListNet() = 0;
};

// The chosen item, or 0 when the operator leaves with ESC.
int32_t SelectItem(ItemScreen& view, screen::Ui& ui, PickerLinks& links);

// The six fields of a list line for item k, each as wide as its column of the frame
// (kListColumns); the frame's separators between them are left alone.
struct ListColumn {
  int col;
  size_t width;
};
inline constexpr std::array<ListColumn, 6> kListColumns = {
    {{8, 10}, {19, 10}, {30, 8}, {39, 12}, {52, 12}, {65, 8}}};
std::array<std::string, 6> ListFields(ItemScreen& view, int32_t k, bool shownOnMain);

}  // namespace torva::views
