/*
 * What DROP_BAD_NODE takes from a rewrite, shown from the rewrite's question (F1): one row
 * per item that loses destinations, its number, whether it is left out or its list is
 * shortened, and the unknown nodes.  A page at a time; any key pages on, ESC goes back.
 */
#pragma once

#include <vector>

#include "packet/editing.h"
#include "screen/ui.h"

namespace torva::views {

// The summary line above the rows: "Items 11-12 and 18 are left out; 1 list is shortened".
std::string UnknownNodesSummary(const std::vector<packet::UnknownNodeItem>& items);

// Draws over the whole screen; the caller puts back what was there.
void ShowUnknownNodes(screen::Ui& ui, const std::vector<packet::UnknownNodeItem>& items);

}  // namespace torva::views
