/*
 * The item display: the panel of rows 6..19 of the main screen that shows one item of
 * the loaded packet (network, packet and size; "n of count" with the percentage bar;
 * type, name, age, size, method, from and to).  Values go into fixed fields of the
 * item-panel image, each padded or cut to its width, so stepping only rewrites cells.
 *
 * ShowItem also keeps the index entry's age cache current (the age in hours up to 999,
 * 65535 above), which the item picker reads, and makes a one-destination item's list
 * entry its to-system.
 *
 * Screen pieces owned elsewhere (the images, the percentage bar, type names) are reached
 * through ItemScreen's hooks, which the program fills.  The status line is the caller's:
 * a step through the packet changes nothing it shows.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "board/node_table.h"
#include "common/clock.h"
#include "common/settings.h"
#include "common/viewer_state.h"
#include "packet/scan.h"
#include "screen/screen.h"

namespace torva::views {

// The name of the current item and, for a ZEB NetUp item, what its info box shows.
struct ItemNaming {
  std::string name;
  bool netUp = false;
  std::string netUpKind;  // kind + "." + number
  std::string netUpName;  // ZEBname
};

struct ItemScreen {
  screen::Screen& screen;
  common::ViewerState& state;
  common::ProgramSettings& settings;
  packet::LoadedPacket& packet;
  const board::NodeTable& nodes;
  const common::Clock& clock;

  std::function<uint32_t()> packetSize;                      // size in the packet list entry
  std::function<ItemNaming(packet::CurrentItem&)> nameItem;  // ItemName of the item
  std::function<void(int row, int col, int percent)> showPct;
  std::function<void()> drawNetUpBox;             // at row 13, column 45
  std::function<int32_t(uint32_t date)> findAge;  // common::FindAge, in hours
};

// False when item n could not be read (nothing is drawn).
bool ShowItem(ItemScreen& view, int32_t n, bool lookupNames);

// count + " " + unit, with "s" unless count is 1 ("1 Hour", "0 Hours").
std::string Counted(int64_t count, const std::string& unit);
// text right-aligned in a field of `width`; longer text is kept whole.
std::string RightField(const std::string& text, size_t width);

// The node-name part of the From and To rows: " [name]", " <<< nonexistent >>>" or "".
std::string NodeNamePart(const board::NodeTable& nodes, bool lowMemory, bool lookup, uint16_t node);

}  // namespace torva::views
