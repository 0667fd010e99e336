/*
 * The information screens of special items (FLINK, LINKER, PACKSCAN) and of subs.
 *
 * ShowExtItem decodes the record at the start of the item's text into its kind's frame
 * (80 x 14 at row 6), with every value left-aligned in a field as wide as the frame's
 * blank, so nothing ever reaches the frame's lines.  ENTER opens the text viewer, which
 * starts the text behind the record; coming back on the same item shows the record
 * again, on another item returns to the browse loop.
 *
 * Screens of other parts (the text viewer, the node display and node list) are reached
 * through ExtLinks, help and the blanker through the ViewHost; the program implements both.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "items/ext_records.h"
#include "screen/images.h"
#include "screen/screen.h"
#include "screen/ui.h"
#include "views/item_display.h"

namespace torva::views {

// The screens the special-item and sub screens open, besides the ViewHost of their
// ItemScreen.
class ExtLinks {
 public:
  virtual ~ExtLinks() = default;
  // ShowText: false when reading or reopening the packet failed.
  virtual bool ShowText(int32_t item) = 0;
  // Closes the packet file and opens it again for binary access; false when it fails.
  virtual bool ReopenPacket() = 0;
  // The node display of a sub's host, without stepping.
  virtual void ShowHostNode(uint16_t node, int32_t item) = 0;
  virtual void ListNet() = 0;  // the node list browser
};

// One value of an info screen: text (CP437) at a row and column, in a field of `width`.
struct InfoField {
  int row, col;
  size_t width;
  std::string text;
  uint8_t attr = screen::Attr(15, 1);
};

// The fields of a record's screen; `findAge` gives the age in hours of a date.
std::vector<InfoField> ExtFields(const items::ExtRecord& record,
                                 const std::function<int32_t(uint32_t)>& findAge);
screen::ImageId ExtFrame(items::ExtKind kind);

// kind: "FL", "LR" or "PS".  False when the text viewer or the reopening of the packet
// failed (the caller then loads the packet again).
bool ShowExtItem(ItemScreen& view, screen::Ui& ui, ExtLinks& links, int32_t item,
                 std::string_view kind);

}  // namespace torva::views
