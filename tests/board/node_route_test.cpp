// The route towards a node, over small node tables built in memory.
#include "board/node_route.h"

#include <gtest/gtest.h>

namespace torva::board {
namespace {

NodeTable Table(std::initializer_list<NodeEntry> entries) {
  NodeTable t;
  for (const NodeEntry& e : entries) t.entries().push_back(e);
  return t;
}

// Route::indices holds table positions, so they are turned into node numbers before being
// compared.
std::vector<uint16_t> Numbers(const NodeTable& t, const Route& r) {
  std::vector<uint16_t> out;
  for (int i : r.indices) out.push_back(t[i].number);
  return out;
}

TEST(RouteTowards, EndsAtADirectNodeThisSystemALoopAMissingHopOrNoRoute) {
  // number, name, next, hops
  const NodeTable t = Table({{1, "", 1, 1},
                             {2, "", 2050, 2},
                             {5, "", 6, 3},
                             {6, "", 5, 2},
                             {7, "", 99, 2},
                             {8, "", 7, 3},
                             {9, "", 1, 10000},
                             {10, "", 65534, 2},
                             {11, "", 11, 4},
                             {12, "", 1, 3},
                             {13, "", 1, 0},
                             {14, "", 13, 2},
                             {2050, "", 2050, 0}});
  struct Case {
    uint16_t target;
    std::vector<uint16_t> chain;
    RouteEnd end;
    uint16_t endNode;
  };
  // Node 12 goes by 1, whose next is itself, so the chain 12, 1 ends Direct. Nodes 5 and 6 name
  // each other, so the walk stops on coming back to 5. Node 8 leads to 7 and then to 99, which has
  // no entry: 99 is the end node but cannot be in the chain. Node 3 is not listed, and only its
  // empty chain and endNode 0 tell it from a real Direct route.
  const Case cases[] = {
      {12, {12, 1}, RouteEnd::Direct, 1},
      {1, {1}, RouteEnd::Direct, 1},
      {2, {2, 2050}, RouteEnd::ThisSystem, 2050},
      {5, {5, 6}, RouteEnd::Loop, 5},
      {8, {8, 7}, RouteEnd::Missing, 99},
      {9, {9}, RouteEnd::NoRoute, 9},
      {10, {10}, RouteEnd::NoRoute, 10},
      {11, {11}, RouteEnd::Direct, 11},
      {13, {13}, RouteEnd::NoRoute, 13},
      {14, {14, 13}, RouteEnd::NoRoute, 13},
      {3, {}, RouteEnd::Direct, 0},
  };
  for (const Case& c : cases) {
    // 2050 is this system's own number. Its entry has 0 hops like that of 13, which ends in
    // NoRoute, so the own number has to win over the hop count.
    const Route r = RouteTowards(t, c.target, 2050);
    EXPECT_EQ(Numbers(t, r), c.chain) << c.target;
    EXPECT_EQ(r.end, c.end) << c.target;
    EXPECT_EQ(r.endNode, c.endNode) << c.target;
  }
}

}  // namespace
}  // namespace torva::board
