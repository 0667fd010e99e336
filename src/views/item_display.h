/*
 * The item display: the panel of rows 6..19 of the main screen that shows one item of
 * the loaded packet (network, packet and size; "n of count" with the percentage bar;
 * type, name, age, size, method, from and to).  Values go into fixed fields of the
 * item-panel image, each padded or cut to its width, so stepping only rewrites cells.
 *
 * DrawItem only draws: the program reads the item into an ItemModel, keeping the index
 * entry's age cache and the current item's corrections itself.
 *
 * Screen pieces owned elsewhere (the NetUp box, the percentage bar) are reached through
 * the program's ViewHost.  The status line is the caller's: a step through the packet
 * changes nothing it shows.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "board/node_table.h"
#include "common/clock.h"
#include "common/settings.h"
#include "common/viewer_state.h"
#include "packet/scan.h"
#include "screen/screen.h"
#include "views/view_host.h"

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
  ViewHost* host;  // never null; a pointer, so that tests can put a stand-in in place
};

// What the item display shows of one item.
struct ItemModel {
  int32_t number = 0;
  int32_t count = 0;  // the packet's items
  // The values as corrected for display: Net FeedBack's senders, a one-destination
  // list's node as the to-system.
  packet::CurrentItem item;
  packet::ItemIndex entry;
  ItemNaming naming;
  int32_t age = 0;          // hours
  uint32_t packetSize = 0;  // the size in the packet list entry
};

void DrawItem(ItemScreen& view, const ItemModel& model, bool lookupNames);

// The node of a one-destination list, which the display shows as the to-system.
std::optional<uint16_t> SoleDestination(const packet::CurrentItem& item);

// count + " " + unit, with "s" unless count is 1 ("1 Hour", "0 Hours").
std::string Counted(int64_t count, const std::string& unit);
// text right-aligned in a field of `width`; longer text is kept whole.
std::string RightField(const std::string& text, size_t width);

// The node-name part of the From and To rows: " [name]", " <<< nonexistent >>>" or "".
std::string NodeNamePart(const board::NodeTable& nodes, bool lowMemory, bool lookup, uint16_t node);

}  // namespace torva::views
