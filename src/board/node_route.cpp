/*
 * Walks the node table from next hop to next hop, collecting indices until a stopping test or a
 * failed lookup ends it.
 */
#include "board/node_route.h"

#include <set>

namespace torva::board {

Route RouteTowards(const NodeTable& table, uint16_t target, uint32_t ownNode) {
  Route route;
  std::set<uint16_t> seen;
  int index = FindNode(table, target);
  while (index > 0) {
    const NodeEntry& e = table[index];
    route.indices.push_back(index);
    seen.insert(e.number);
    route.endNode = e.number;
    if (e.number == ownNode) return route.end = RouteEnd::ThisSystem, route;
    if (e.hops < 1 || e.hops >= 10000 || e.next >= 65534)
      return route.end = RouteEnd::NoRoute, route;
    if (e.hops == 1 || e.next == e.number) return route.end = RouteEnd::Direct, route;
    // Set ahead of both checks, so Loop and Missing report the next hop, not the node just
    // visited.
    route.endNode = e.next;
    if (seen.count(e.next)) return route.end = RouteEnd::Loop, route;
    index = FindNode(table, e.next);
  }
  if (!route.indices.empty()) route.end = RouteEnd::Missing;
  return route;
}

}  // namespace torva::board
