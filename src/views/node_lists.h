/*
 * The node lists: the node list browser (ListNet, every NodeTable entry, 14 rows 9..22 on
 * the node list frame at row 2) and the destination list (ListDest, one item's
 * destinations, 7 rows 11..17 on the destination list frame at row 6).  Each row shows
 * node, BBS name, next hop and hops; ENTER opens the node display for the highlighted row.
 *
 * Both keep top (the entry on the first row) and bar (the row of the highlight); the
 * highlighted entry is top + bar - first row.  The moves keep the bar on an entry and
 * never scroll past either end, so a 65,535-node list costs 14 rows per key.
 *
 * Beyond the old program, "@" in the browser asks for a node number ("Go to node @") and
 * puts the bar on that node, or on the next higher one in the list (the last node when
 * none is higher).
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "board/node_table.h"
#include "screen/keys.h"
#include "views/list_cursor.h"
#include "views/node_display.h"

namespace torva::views {

// The table index of node `number`, or of the next higher node, or N when none is higher.
int NodeAtOrAbove(const board::NodeTable& nodes, uint32_t number);

// The four fields of a list row, each with its blank before and after (8, 42, 8 and 7
// cells from columns 6, 15, 58 and 67).  Next and hops show "---" when the hops (as a
// signed 16-bit value) are below 1 or 10000 or more.
std::array<std::string, 4> NodeRowFields(uint16_t number, const std::string& name, uint16_t next,
                                         uint16_t hops);

// The node list browser; needs node data (callers show the /LOMEM notice otherwise).
// Returns on ESC.
void ListNet(NodeView& view);

// The destination list of `item`; works without node data (then only node numbers).
// Returns on ESC; with STICKY_LIST the item it ended on becomes the current item.
void ListDest(NodeView& view, int32_t item);

}  // namespace torva::views
