/*
 * Board commands of torva-pkt: `board` lists the networks and packets the viewer would
 * offer, in its order; `nodes` lists a node list as the viewer loads it, with each
 * node's region; `demo-board` writes the demo board.  Progress and errors go to
 * standard error through BatchIo, listings to standard output (text or JSON, UTF-8).
 * Exit status: 0 done, 1 the board or node list could not be read.
 */
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "batch_io.h"
#include "board/board.h"
#include "board/node_table.h"
#include "board/regions.h"
#include "command_support.h"
#include "commands.h"
#include "common/clock.h"
#include "common/cp437.h"
#include "demo/demo_board.h"
#include "files/path_resolver.h"

namespace torva::pkt {

namespace {

// Keys in the order the listing documents them, as the packet commands print theirs.
using json = nlohmann::ordered_json;

// Text from the board's files is CP437, and the JSON writer throws on bytes that are not valid
// UTF-8, so names, phones and directories pass through here before output. The true argument shows
// control characters as glyphs, as in BatchIo.
std::string U(std::string_view cp437) {
  return common::ToUtf8(cp437, true);
}

std::string Grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // Counting from the right end decides the commas: 1048576 gets them with six and with three
    // digits left, giving 1,048,576, while 999 and 0 come out unchanged.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// CONFIG.DAT of the session's board; its failures are on standard error already.
// Where a stored DOS path is on this system, as the viewer finds it.
std::string OnDisk(const files::PathResolver& resolver, const std::string& dosPath) {
  return resolver.Resolve(dosPath);
}

std::string PacketPath(const files::PathResolver& resolver, const board::Board& board,
                       const board::PacketEntry& p) {
  // The stored directory must already end in its separator, because the packet name is appended
  // directly before the whole path is resolved.
  return OnDisk(resolver, board.Network(p.network).directory + p.name);
}

json BoardJson(const board::BoardConfig& config, const board::Board& board,
               const files::PathResolver& resolver) {
  // Empty arrays are set up first, so a board with no networks or packets still yields both keys,
  // each holding [].
  json out = {{"dataDir", U(config.dataDir)},
              {"gfilesDir", U(config.gfilesDir)},
              {"systemNode", config.systemNode},
              {"networks", json::array()},
              {"packets", json::array()}};
  for (size_t i = 0; i < board.networks.size(); ++i) {
    const auto& n = board.networks[i];
    out["networks"].push_back({{"number", i + 1},
                               {"name", U(n.name)},
                               {"directory", U(n.directory)},
                               {"path", OnDisk(resolver, n.directory)},
                               {"node", n.node}});
  }
  for (const auto& p : board.packets)
    out["packets"].push_back({{"network", p.network},
                              {"name", U(p.name)},
                              {"size", p.size},
                              {"path", PacketPath(resolver, board, p)}});
  return out;
}

void PrintBoard(const board::BoardConfig& config, const board::Board& board,
                const files::PathResolver& resolver) {
  std::printf("Data dir:     %s\nG-files dir:  %s\nSystem node:  %u\n\n", U(config.dataDir).c_str(),
              U(config.gfilesDir).c_str(), config.systemNode);
  std::printf("Networks (%zu)\n", board.networks.size());
  for (size_t i = 0; i < board.networks.size(); ++i) {
    const auto& n = board.networks[i];
    std::printf("  %3zu  %-16s @%-5u  %-24s %s\n", i + 1, U(n.name).c_str(), n.node,
                U(n.directory).c_str(), OnDisk(resolver, n.directory).c_str());
  }
  std::printf("\nPackets (%zu)\n", board.packets.size());
  for (const auto& p : board.packets)
    std::printf("  %-16s %-14s %13s  %s\n", U(board.Network(p.network).name).c_str(),
                U(p.name).c_str(), Grouped(p.size).c_str(), PacketPath(resolver, board, p).c_str());
}

int RunBoard(const std::string& dir, bool asJson) {
  BoardSession s(dir);
  const auto config = ReadBoardConfig(s);
  if (!config) return 1;
  board::Board board;
  const auto outcome = board::FindPacks(s.files, s.io, *config, false, board);
  // NoPackets counts as success and gives an empty listing with status 0. Other outcomes return
  // before anything is written to standard output.
  if (outcome != board::FindPacksOutcome::Found && outcome != board::FindPacksOutcome::NoPackets)
    return 1;
  if (asJson)
    std::cout << BoardJson(*config, board, s.resolver).dump(2) << "\n";
  else
    PrintBoard(*config, board, s.resolver);
  return 0;
}

// The initial values double as the command's defaults. An empty file means that the list is taken
// from the board's chosen network; otherwise the file named here is read and network plays no
// part.
struct NodesRequest {
  std::string board = ".";
  int network = 1;
  std::string file;  // a BBSDATA.NET given directly
  bool json = false;
  // Tells an explicit --network 1 from the default 1, which the number alone cannot do. It is
  // filled in after parsing, just before the command runs.
  bool networkGiven = false;
};

// The raw records of a node list, for the fields the table does not keep.
std::vector<board::NodeRecord> AllRecords(files::FileAccess& files, const std::string& name) {
  std::vector<board::NodeRecord> out;
  const int file = files.NextFree();
  // A file that cannot be opened gives an empty result and no message here; RunNodes notices it by
  // comparing the count with the table's.
  if (!files.FOpen(file, 'R', name, board::kNodeRecordSize, true)) return out;
  std::vector<uint8_t> bytes(static_cast<size_t>(files.Length(file)));
  // An empty file skips the read, as an empty vector may have no buffer to hand over. Decoding
  // below trusts got, the count really read, and not the length asked for.
  const size_t got = bytes.empty() ? 0 : files.Read(file, 1, bytes.data(), bytes.size());
  files.FClose(file);
  // Only whole records are decoded: if the file held two records and five stray bytes, the third
  // pass would reach past got and the loop would stop at two.
  for (size_t at = 0; at + board::kNodeRecordSize <= got; at += board::kNodeRecordSize)
    out.push_back(board::NodeRecord::Decode(bytes.data() + at));
  return out;
}

// The first three characters of the phone text choose the region, so "312-555-0100" is looked up
// as "312"; a shorter phone is looked up as it is. Index 0 means no match and gives an empty
// string, which each output form shows in its own way.
std::string RegionOf(const board::RegionTable& regions, const board::NodeRecord& r) {
  const int i = board::FindRegion(regions, r.PhoneText().substr(0, 3));
  return i == 0 ? std::string() : regions[i].DescriptionText();
}

// Joins two views of one node: number, name, next and hops come from the loaded table, while
// phone, group, speed and flags come from the raw record. The caller must pass the record that
// e.record points to, or the two halves describe different nodes. An unknown region stays an empty
// string.
json NodeJson(int index, const board::NodeEntry& e, const board::NodeRecord& r,
              const std::string& region) {
  return {{"index", index},
          {"record", e.record},
          {"number", e.number},
          {"name", U(e.NameText())},
          {"phone", U(r.PhoneText())},
          {"region", U(region)},
          {"group", r.group},
          {"speed", r.speed},
          {"flags", r.flags},
          {"next", e.next},
          {"hops", e.hops}};
}

void PrintNodes(const board::NodeTable& table, const std::vector<board::NodeRecord>& records,
                const board::RegionTable& regions) {
  std::printf("%5s  %-40s %-13s %6s %5s  %s\n", "Node", "BBS name", "Phone", "Next", "Hops",
              "Region");
  // The table is indexed from 1 up to and including N().
  for (int i = 1; i <= table.N(); ++i) {
    const auto& e = table[i];
    // A node's place in the table need not be its place in the file, so the raw record is found
    // through e.record. That counts from 1 while the vector counts from 0: record 1 is element 0.
    const auto& r = records.at(e.record - 1);
    const std::string region = RegionOf(regions, r);
    std::printf("%5u  %-40s %-13s %6u %5u  %s\n", e.number, U(e.NameText()).c_str(),
                U(r.PhoneText()).c_str(), e.next, e.hops,
                region.empty() ? "[Unknown Region]" : U(region).c_str());
  }
}

// Where the node list is: a file given directly, or network N of the board.
std::optional<std::string> NodeListName(BoardSession& s, const NodesRequest& req,
                                        std::optional<board::BoardConfig>& config,
                                        json& networkJson) {
  // With a direct file networkJson is left alone, so the report's network stays null.
  if (!req.file.empty()) return req.file;
  // RunNodes gets here without a config only when a file was given, which has returned above; the
  // test guards the dereference below.
  if (!config) return std::nullopt;
  const auto chosen = BoardNetwork(s, *config, req.network);
  if (!chosen) return std::nullopt;
  const board::NetworkEntry& n = chosen->network;
  networkJson = {{"number", req.network}, {"name", U(n.name)}, {"directory", U(n.directory)}};
  // The notice goes to standard error so that it cannot mix with JSON on standard output. Without
  // --network the number is still the default 1, which is why the text can say "the first".
  if (!req.networkGiven)
    std::cerr << "Network " << req.network << " (" << U(board::FieldText(n.name))
              << "), the first of the board's " << chosen->networks
              << " (--network N chooses another)\n";
  return n.directory + "BBSDATA.NET";
}

// The request is taken by value because the file name is replaced by its converted form; the
// caller's copy stays as parsed.
int RunNodes(NodesRequest req) {
  req.file = FromShell(req.file);
  BoardSession s(req.board);
  std::optional<board::BoardConfig> config;
  // A file given directly needs no board, but if CONFIG.DAT is there it is read as well, for the
  // region names. Once it is found, failing to read it ends the command even though the list
  // itself might be readable.
  const bool haveBoard = req.file.empty() || s.files.Exists("CONFIG.DAT");
  if (haveBoard && !(config = ReadBoardConfig(s))) return 1;
  json networkJson = nullptr;
  const auto name = NodeListName(s, req, config, networkJson);
  if (!name) return 1;
  board::NodeTable table;
  if (!board::ReadNodeFile(s.files, s.io, *name, table)) {
    // Asking for lastError also takes over reporting it, so BatchIo does not print the same error
    // again when the session ends. If no error text was left, a general phrase stands in.
    const std::string& why = s.io.lastError();
    std::cerr << "torva-pkt: " << U(*name) << " (" << OnDisk(s.resolver, *name)
              << "): " << (why.empty() ? "cannot read the node list" : why) << "\n";
    return 1;
  }
  board::RegionTable regions;
  // Regions are an extra: the result is not checked, and without a config the table stays as
  // constructed. The nodes are listed either way.
  if (config) board::ReadRegions(s.files, s.io, config->dataDir, regions);
  const auto records = AllRecords(s.files, *name);
  // The file is read a second time for the raw fields, and this read may fail or come up short.
  // With 120 nodes in the table and 119 records the command stops here, before any output, instead
  // of failing halfway through the listing.
  if (records.size() < static_cast<size_t>(table.N())) {
    std::cerr << "torva-pkt: " << U(*name) << " (" << OnDisk(s.resolver, *name)
              << "): the node list could not be read again\n";
    return 1;
  }
  if (!req.json) {
    PrintNodes(table, records, regions);
    return 0;
  }
  json out = {{"network", networkJson}, {"file", U(*name)}, {"nodes", json::array()}};
  for (int i = 1; i <= table.N(); ++i) {
    const auto& r = records.at(table[i].record - 1);
    out["nodes"].push_back(NodeJson(i, table[i], r, RegionOf(regions, r)));
  }
  std::cout << out.dump(2) << "\n";
  return 0;
}

int RunDemoBoard(const std::string& dir, bool wwiv5) {
  const common::RealClock clock;
  // The current local time is handed in from outside, so the demo writer gets its notion of "now"
  // from this call.
  demo::WriteDemoBoard(dir, clock.LocalEpochSeconds(),
                       wwiv5 ? demo::BoardLayout::Wwiv5 : demo::BoardLayout::DosCopy);
  std::cout << "Demo board written to " << dir << "\n"
            << "Start the viewer in it:  cd " << dir << " && torva\n";
  return 0;
}

}  // namespace

// Each entry in out pairs a subcommand with the action to run for it. The parser stores references
// to the option variables and fills them after this function has returned, so they live in shared
// pointers that the actions also hold; plain locals would be gone by then.
void RegisterBoardCommands(CLI::App& app, CommandList& out) {
  auto* board = app.add_subcommand("board", "List the networks and packets of a board");
  auto dir = std::make_shared<std::string>(".");
  auto json = std::make_shared<bool>(false);
  board->add_option("DIR", *dir, "The board's main directory (holding CONFIG.DAT)");
  board->add_flag("--json", *json, "JSON output");
  out.push_back({board, [dir, json] { return RunBoard(*dir, *json); }});

  auto* nodes = app.add_subcommand("nodes", "List a network's node list with regions");
  auto req = std::make_shared<NodesRequest>();
  nodes->add_option("--board", req->board, "The board's main directory");
  auto* network = nodes->add_option("--network", req->network, "Network number (from 1)");
  // A file and --network contradict each other, so giving both is a parse error and RunNodes never
  // has to choose.
  nodes->add_option("BBSDATA.NET", req->file, "A node list file to read instead")
      ->excludes(network);
  nodes->add_flag("--json", req->json, "JSON output");
  out.push_back({nodes, [req, network] {
                   // How often the option was given is known only after parsing, so it is counted
                   // inside the action. The option pointer belongs to app, which must therefore
                   // still exist when the action runs.
                   req->networkGiven = network->count() > 0;
                   return RunNodes(*req);
                 }});

  auto* demo = app.add_subcommand("demo-board", "Write the demo board into a new directory");
  auto demoDir = std::make_shared<std::string>();
  // Unlike board, this command has no default directory: it writes files, so the target must be
  // named.
  demo->add_option("DIR", *demoDir, "Directory to create (must be missing or empty)")->required();
  auto wwiv5 = std::make_shared<bool>(false);
  demo->add_flag("--wwiv5", *wwiv5, "Lay the board out as WWIV 5 on Linux does");
  out.push_back({demo, [demoDir, wwiv5] { return RunDemoBoard(*demoDir, *wwiv5); }});
}

}  // namespace torva::pkt
