/*
 * torva-pkt nodes: a node list as the viewer loads it, with each node's region; the node
 * list of network N of the board, or a BBSDATA.NET given directly.  With --route the
 * route towards a node instead (route_command).
 *
 * Exit status: 0 done, 1 the board or node list could not be read.
 */
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "batch_io.h"
#include "board/board.h"
#include "board/network_files.h"
#include "board/node_table.h"
#include "board/regions.h"
#include "board/wwiv5_config.h"
#include "command_support.h"
#include "commands.h"
#include "common/text.h"
#include "files/path_resolver.h"
#include "network_json.h"
#include "progress.h"

namespace torva::pkt {

namespace {

using json = nlohmann::ordered_json;

// The raw records of a node list, for the fields the table does not keep.
std::vector<board::NodeRecord> AllRecords(files::FileAccess& files, const std::string& name) {
  std::vector<board::NodeRecord> out;
  const int file = files.NextFree();
  // A file that does not open gives an empty list; Nodes notices it by comparing the count with
  // the table's.
  if (!files.OpenRead(file, name, board::kNodeRecordSize)) return out;
  std::vector<uint8_t> bytes(static_cast<size_t>(files.Length(file)));
  const size_t got = bytes.empty() ? 0 : files.Read(file, 1, bytes.data(), bytes.size());
  files.FClose(file);
  // Only whole records among the bytes really read are decoded: with two records and 5 stray
  // bytes, the loop stops after the second.
  for (size_t at = 0; at + board::kNodeRecordSize <= got; at += board::kNodeRecordSize)
    out.push_back(board::NodeRecord::Decode(bytes.data() + at));
  return out;
}

// The region is looked up by the first three characters of the phone number. Index 0 means no
// match and gives an empty string, which the listing prints as "[Unknown Region]" and the JSON
// keeps empty.
std::string RegionOf(const board::RegionTable& regions, const board::NodeRecord& r) {
  const int i = board::FindRegion(regions, r.PhoneText().substr(0, 3));
  return i == 0 ? std::string() : regions[i].DescriptionText();
}

// Joins both views of one node, so e and r must belong together: callers pick r by e.record. The
// index is the node's place in the table, counted from 1, while the record is its place in the
// file.
json NodeJson(int index, const board::NodeEntry& e, const board::NodeRecord& r,
              const std::string& region, common::BoardKind kind) {
  return {{"index", index},
          {"record", e.record},
          {"number", e.number},
          {"name", Shown(e.NameText())},
          {"phone", Shown(r.PhoneText())},
          {"region", Shown(region)},
          {"group", r.group},
          {"speed", r.speed},
          {"flags", r.flags},
          {"flagNames", board::FlagNames(r.flags, kind)},
          {"next", e.next},
          {"hops", e.hops}};
}

void PrintNodes(const board::NodeTable& table, const std::vector<board::NodeRecord>& records,
                const board::RegionTable& regions) {
  std::printf("%5s  %-40s %-13s %6s %5s  %s\n", "Node", "BBS name", "Phone", "Next", "Hops",
              "Region");
  for (int i = 1; i <= table.N(); ++i) {
    const auto& e = table[i];
    // Record numbers count from 1 and the vector from 0, so record 1 is records[0]; at() throws on
    // a number outside the vector.
    const auto& r = records.at(e.record - 1);
    const std::string region = RegionOf(regions, r);
    std::printf("%5u  %-40s %-13s %6u %5u  %s\n", e.number, Shown(e.NameText()).c_str(),
                Shown(r.PhoneText()).c_str(), e.next, e.hops,
                region.empty() ? "[Unknown Region]" : Shown(region).c_str());
  }
}

// Where the node list is: a file given directly, or network N of the board.
std::optional<std::string> NodeListName(BoardSession& s, const NodesRequest& req,
                                        std::optional<board::BoardConfig>& config,
                                        json& networkJson) {
  // A file given directly wins even when a board was loaded, and networkJson then stays null.
  if (!req.file.empty()) return req.file;
  if (!config) return std::nullopt;
  const auto chosen = BoardNetwork(s, *config, req.network);
  if (!chosen) return std::nullopt;
  const board::NetworkEntry& n = chosen->network;
  networkJson = {
      {"number", chosen->number}, {"name", Shown(n.name)}, {"directory", Shown(n.directory)}};
  // The remark is made only when the network was chosen by default.
  if (!req.networkGiven && progress::Remarks())
    progress::Line("Network " + std::to_string(chosen->number) + " (" +
                   Shown(common::CFix(n.name)) + "), the first of the board's " +
                   std::to_string(chosen->networks) + " (--network N chooses another)");
  // Nothing is put between the two parts, so the directory must bring its own trailing separator.
  return n.directory + "BBSDATA.NET";
}

int Nodes(NodesRequest req) {
  req.file = FromShell(req.file);
  BoardSession s(req.board);
  std::optional<board::BoardConfig> config;
  // With a file given directly the board is optional, and its configuration is read only if one of
  // the two config files exists. Without a file the read is tried regardless, since the node list
  // can only be found through the board. Once tried, a failed read ends the command with 1, even
  // for a direct file.
  const bool haveBoard =
      req.file.empty() || s.files.Exists("CONFIG.DAT") || s.files.Exists(board::kConfigJson);
  if (haveBoard && !(config = ReadBoardConfig(s))) return 1;
  const common::BoardKind kind = config ? config->kind : BoardKindOf(s).kind;
  json networkJson = nullptr;
  const auto name = NodeListName(s, req, config, networkJson);
  if (!name) return 1;
  board::NodeTable table;
  if (!board::ReadNodeFile(s.files, s.io, *name, table)) {
    const std::string& why = s.io.lastError();
    std::cerr << "torva-pkt: " << Shown(*name) << " (" << s.resolver.Resolve(*name)
              << "): " << (why.empty() ? "cannot read the node list" : why) << "\n";
    return 1;
  }
  board::RegionTable regions;
  // Regions come from the board's data directory, so a node list given without a board is shown
  // without loading them.
  if (config) board::ReadRegions(s.files, s.io, config->dataDir, regions);
  const auto records = AllRecords(s.files, *name);
  // The file is read a second time for the raw records, and may have changed or failed to open
  // since the first. Fewer records than the table has nodes, such as 2 for 3, ends the command
  // before anything is listed.
  if (records.size() < static_cast<size_t>(table.N())) {
    std::cerr << "torva-pkt: " << Shown(*name) << " (" << s.resolver.Resolve(*name)
              << "): the node list could not be read again\n";
    return 1;
  }
  if (!req.json) {
    PrintNodes(table, records, regions);
    return 0;
  }
  // The network's own files beside its node list: what this system knows of each node.
  const size_t slash = name->find_last_of("/\\");
  // The slash is kept, so "NETS/BBSDATA.NET" gives "NETS/" and a bare "BBSDATA.NET" gives an empty
  // prefix. Either kind of slash counts.
  const std::string dir = slash == std::string::npos ? std::string() : name->substr(0, slash + 1);
  const auto contacts = board::ReadContacts(s.files, dir);
  const auto callouts = board::ReadCallouts(s.files, dir);
  const auto binkp = board::ReadBinkp(s.files, dir);
  // Damage is reported on standard error and does not end the command: the JSON on standard output
  // stays one document and the status is still 0.
  TellDamaged(board::kContactNet, contacts);
  TellDamaged(board::kCalloutNet, callouts);
  TellDamaged(board::kBinkpNet, binkp);
  json out = {{"network", networkJson}, {"file", Shown(*name)}, {"nodes", json::array()}};
  for (int i = 1; i <= table.N(); ++i) {
    const auto& r = records.at(table[i].record - 1);
    json node = NodeJson(i, table[i], r, RegionOf(regions, r), kind);
    const uint16_t number = table[i].number;
    const board::Contact* contact = board::ForNode(contacts, number);
    const board::Callout* callout = board::ForNode(callouts, number);
    const board::BinkpHost* host = board::ForNode(binkp, number);
    // A node without an entry gets null, so the three keys are present for each node. The explicit
    // json(nullptr) gives both branches of the conditional one type.
    node["contact"] = contact ? ContactJson(*contact) : json(nullptr);
    node["callout"] = callout ? CalloutJson(*callout) : json(nullptr);
    node["binkp"] = host ? json(Shown(host->host)) : json(nullptr);
    out["nodes"].push_back(std::move(node));
  }
  // The document is built whole in memory and printed once, after the last node.
  std::cout << out.dump(2) << "\n";
  return 0;
}

}  // namespace

// The route request is passed on before any of the listing's work. Nodes takes its own copy of the
// request, because it replaces the file name in it.
int Run(const NodesRequest& req) {
  if (req.route) return RunRoute(req);
  return Nodes(req);
}

}  // namespace torva::pkt
