/*
 * The route towards a node as the node list gives it: the chain that ALT+H follows in
 * the node display, from the node to its next hop (the node it is reached through), and
 * on, until a node that this system reaches directly (hops 1, or its own next hop) or
 * this system itself.  Node lists are often inconsistent, so the chain also ends at a
 * node it has seen before (a loop), at a next hop missing from the list, and at a node
 * without a route (hops below 1 or 10000 and above, as the node lists show "---" for
 * them, or a next hop of 65534 or 65535).  Each node is visited once, so the walk ends
 * on every list.
 */
#pragma once

#include <cstdint>
#include <vector>

#include "board/node_table.h"

namespace torva::board {

enum class RouteEnd { ThisSystem, Direct, Loop, Missing, NoRoute };

struct Route {
  std::vector<int> indices;  // NodeTable indices, the target first
  RouteEnd end = RouteEnd::Direct;
  uint16_t endNode = 0;  // the last node, or the repeated or missing next hop
};

// The chain from `target`, which must be in the table (an empty route otherwise).
Route RouteTowards(const NodeTable& table, uint16_t target, uint32_t ownNode);

}  // namespace torva::board
