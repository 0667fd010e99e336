/*
 * The information screens of special items (FLINK, LINKER, PACKSCAN) and of subs.
 *
 * ShowExtItem decodes the record at the start of the item's text into its kind's frame
 * (80 x 14 at row 6), with every value left-aligned in a field as wide as the frame's
 * blank, so nothing ever reaches the frame's lines.  ENTER opens the text viewer, which
 * starts the text behind the record; coming back on the same item shows the record
 * again, on another item returns to the browse loop.
 *
 * Screens of other parts (the text viewer, the node display and node list, help, the
 * blanker) are reached through ExtHooks, which the program fills; an empty hook for
 * a screen refuses its key with the low tone.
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

struct ExtHooks {
  std::function<void(screen::ImageId id)> drawFrame;  // an 80 x 14 panel at row 6
  std::function<void()> drawItemFrame;                // the item panel at row 6
  std::function<void()> drawMainScreen;               // DrawMainScreen
  std::function<void(const char* topic)> help;        // ExtHelp
  std::function<void()> blanker;
  std::function<void()> lowMemoryNotice;
  // ShowText: false when reading or reopening the packet failed.
  std::function<bool(int32_t item)> showText;
  // Closes the packet file and opens it again for binary access; false when it fails.
  std::function<bool()> reopenPacket;
  // ShowNode(node, item, true, 0, false): the host of a sub, without stepping.
  std::function<void(uint16_t node, int32_t item)> showHostNode;
  std::function<void()> listNet;  // the node list browser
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
bool ShowExtItem(ItemScreen& view, screen::Ui& ui, const ExtHooks& hooks, int32_t item,
                 std::string_view kind);

}  // namespace torva::views
