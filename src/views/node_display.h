/*
 * The node display: everything the node list says about one system (number, group,
 * hops, next hop, name, phone, region, speed, the fifteen flags), on the node data frame
 * at row 6.  It runs in one of three contexts, fixed by the arguments:
 *   - item origin (item context, position 0): LEFT/RIGHT step through the packet's items
 *     and show each one's from-system;
 *   - destination list (item context, position p > 0): LEFT/RIGHT step through the current
 *     item's destinations, p being the 1-based place in that list;
 *   - node list (no item context, position -i): LEFT/RIGHT step through NodeTable entries,
 *     i being the table index.
 * Steps wrap at both ends.  ALT+H opens the display again, nested, for the shown node's
 * next hop (no navigation, position 0); ESC ends only the innermost display.  Nesting
 * stops at kMaxNodeDepth displays, since an inconsistent node list can make the next-hop
 * chain loop.
 *
 * The node's record is read from BBSDATA.NET of the packet's network each time the
 * display is drawn, through FileAccess, because the network software may rewrite the
 * file while the viewer runs; a record that moved is looked for in the whole file.
 *
 * Positions are 32-bit (the table may hold 65,535 nodes), unlike the 16-bit field of the
 * old program.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/network_files.h"
#include "board/node_table.h"
#include "board/regions.h"
#include "common/settings.h"
#include "common/viewer_state.h"
#include "files/file_access.h"
#include "packet/scan.h"
#include "screen/images.h"
#include "screen/ui.h"
#include "views/view_host.h"

namespace torva::views {

inline constexpr int kMaxNodeDepth = 100;

// What the node display and the node lists stand on; the program owns one for the run.
struct NodeView {
  screen::Ui& ui;
  common::ViewerState& state;
  common::ProgramSettings& settings;
  packet::LoadedPacket& packet;
  const board::NodeTable& nodes;
  const board::RegionTable& regions;
  files::FileAccess& files;
  ViewHost* host;  // never null; a pointer, so that tests can put a stand-in in place
};

// The node display for `node`; returns on ESC (or, in item origin context, when an item
// cannot be read).  itemContext and position pick the context (see above); navigation
// allows LEFT/RIGHT/HOME/END.  With STICKY_LIST and position >= 0, ESC makes the item last
// shown the current item.  The callers:
//   ALT+F, main loop or item picker:  ShowNode(v, from-system, item, true, 0, itemCount > 1)
//   destination list ENTER:           ShowNode(v, node, item, true, p, destinations > 1)
//   node list ENTER:                  ShowNode(v, nodes[i].number, itemNumber, false, -i, N > 1)
//   ALT+H of another screen:          ShowNode(v, next, item, true, 0, false)
void ShowNode(NodeView& view, uint32_t node, int32_t item, bool itemContext, int32_t position,
              bool navigationAllowed);

// On a WWIV 5 board the display also shows, in the three rows of the top box, what the
// network's own files say of the node (contact.net, callout.net, binkp.net): these rows.
std::vector<std::string> NodeContactLines(const board::NetFile<board::Contact>& contacts,
                                          const board::NetFile<board::Callout>& callouts,
                                          const board::NetFile<board::BinkpHost>& binkp,
                                          uint16_t node);

// The destinations of the current item: its list, or its to-system when it has none.
std::vector<uint16_t> Destinations(const packet::CurrentItem& item);

// The content of the AC box's extra: the phone up to its first "-" (the first three
// characters when it has none), cut to five characters so it stays inside its box.
std::string AreaCodeText(const std::string& phone);

}  // namespace torva::views
