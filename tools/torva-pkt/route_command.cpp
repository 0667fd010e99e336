/*
 * `torva-pkt nodes --route N`: the route towards node N as the node list gives it
 * (board::RouteTowards, the chain that ALT+H follows), one line per node with its number,
 * name and hop count, and a last line that says where the chain ends.
 *
 * The option belongs to `nodes`, whose --board, --network and BBSDATA.NET options say
 * where the node list is.  Exit status: 0 the route is complete, 1 the node list could
 * not be read or N is not in it, 3 the route ends at a loop, a missing node or a node
 * without a route.
 */
#include <cstdio>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "batch_io.h"
#include "board/board.h"
#include "board/node_route.h"
#include "board/node_table.h"
#include "command_support.h"
#include "commands.h"
#include "common/clock.h"
#include "common/cp437.h"
#include "common/text.h"
#include "files/file_access.h"
#include "files/path_resolver.h"

namespace torva::pkt {

namespace {

using json = nlohmann::ordered_json;

using board::Route;
using board::RouteEnd;

const char* EndName(RouteEnd end) {
  switch (end) {
    case RouteEnd::ThisSystem:
      return "this-system";
    case RouteEnd::Direct:
      return "direct";
    case RouteEnd::Loop:
      return "loop";
    case RouteEnd::Missing:
      return "missing";
    case RouteEnd::NoRoute:
      return "no-route";
  }
  return "";
}

std::string EndLine(const Route& r) {
  const std::string node = "@" + std::to_string(r.endNode);
  switch (r.end) {
    case RouteEnd::ThisSystem:
      return node + " is this system.";
    case RouteEnd::Direct:
      return node + " is reached directly.";
    case RouteEnd::Loop:
      return "The route loops: " + node + " comes again.";
    case RouteEnd::Missing:
      return "The route breaks: " + node + " is not in the node list.";
    case RouteEnd::NoRoute:
      return node + " has no route.";
  }
  return {};
}

int Status(const Route& r) {
  return r.end == RouteEnd::ThisSystem || r.end == RouteEnd::Direct ? 0 : 3;
}

std::string HopsText(uint16_t hops) {
  if (hops >= 10000) return "---";
  return std::to_string(hops) + (hops == 1 ? " hop" : " hops");
}

void PrintRoute(const board::NodeTable& table, const Route& r, uint16_t target,
                const std::string& network) {
  std::printf("Route towards @%u%s, each node followed by its next hop:\n", target,
              network.empty() ? "" : (" in " + network).c_str());
  for (size_t i = 0; i < r.indices.size(); ++i) {
    const board::NodeEntry& e = table[r.indices[i]];
    std::printf("  %3zu  @%-5u  %-40s %10s\n", i + 1, e.number, Shown(e.NameText()).c_str(),
                HopsText(e.hops).c_str());
  }
  std::printf("%s\n", EndLine(r).c_str());
}

json RouteJson(const board::NodeTable& table, const Route& r, uint16_t target,
               const std::string& network) {
  json out = {{"network", network.empty() ? json(nullptr) : json(network)},
              {"target", target},
              {"route", json::array()},
              {"end", EndName(r.end)},
              {"endNode", r.endNode}};
  for (const int i : r.indices) {
    const board::NodeEntry& e = table[i];
    out["route"].push_back(
        {{"number", e.number}, {"name", Shown(e.NameText())}, {"hops", e.hops}, {"next", e.next}});
  }
  return out;
}

struct NodeList {
  std::string fileName;
  std::string network;  // UTF-8, empty for a file given directly
  uint32_t ownNode = 0;
};

std::optional<NodeList> FindNodeList(BoardSession& s, const NodesRequest& req) {
  if (!req.file.empty()) return NodeList{FromShell(req.file), "", 0};
  const auto config = ReadBoardConfig(s);
  if (!config) return std::nullopt;
  const auto chosen = BoardNetwork(s, *config, req.network);
  if (!chosen) return std::nullopt;
  const board::NetworkEntry& n = chosen->network;
  return NodeList{n.directory + "BBSDATA.NET", Shown(common::CFix(n.name)), n.node};
}

}  // namespace

int RunRoute(const NodesRequest& req) {
  BoardSession s(req.board);
  const auto list = FindNodeList(s, req);
  if (!list) return 1;
  board::NodeTable table;
  if (!board::ReadNodeFile(s.files, s.io, list->fileName, table)) return 1;
  const uint16_t target = req.route.value_or(0);
  if (board::FindNode(table, target) == 0) {
    std::cerr << "torva-pkt: node @" << target << " is not in the node list\n";
    return 1;
  }
  const Route route = board::RouteTowards(table, target, list->ownNode);
  if (req.json)
    std::cout << RouteJson(table, route, target, list->network).dump(2) << "\n";
  else
    PrintRoute(table, route, target, list->network);
  return Status(route);
}

}  // namespace torva::pkt
