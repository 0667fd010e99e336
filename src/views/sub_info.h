/*
 * The sub information: which message sub a post belongs to, found in the network's
 * SUBS.* lists (board/subs.h), shown in the sub frame (80 x 14 at row 6) with the item
 * number, the subtype, the host ("[Here]" for this system), the five flag marks and the
 * topic.  From there ALT+H shows the host's node entry and ALT+N the node list, when the
 * node list is loaded.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/network_files.h"
#include "board/subs.h"
#include "screen/ui.h"
#include "views/ext_item.h"
#include "views/item_display.h"

namespace torva::views {

// The values of the sub frame for a found line.
std::vector<InfoField> SubFields(const board::SubLine& sub, const std::string& subtype,
                                 int32_t item, int32_t itemCount, uint32_t ownNode);

// Under the frame, for a sub this system hosts (its n<SUBTYPE>.net, WWIV 5): how many
// subscribe, and when `listed` (ENTER) the nodes, on at most three rows.
std::vector<std::string> SubscriberRows(const board::NetFile<uint16_t>& file,
                                        const std::string& subtype, bool listed);

// The item is the current item of the loaded packet (it is read again when GetItem last
// read another one).
void ShowSub(ItemScreen& view, screen::Ui& ui, ExtLinks& links, int32_t item,
             const std::string& subtype);

}  // namespace torva::views
