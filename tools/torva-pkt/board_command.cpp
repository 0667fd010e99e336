/*
 * torva-pkt board: the networks and packets of a board, as the viewer would offer them
 * and in its order.  Progress and errors go to standard error through BatchIo, the
 * listing to standard output (text or JSON, UTF-8).
 *
 * Exit status: 0 done, 1 the board could not be read.
 */
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "board/board.h"
#include "command_support.h"
#include "commands.h"
#include "files/path_resolver.h"

namespace torva::pkt {

namespace {

// Keys in the order the listing documents them, as the packet commands print theirs.
using json = nlohmann::ordered_json;

// Any kind other than Wwiv5 is reported as "DOS". This short form is the machine-readable value of
// the JSON key; the text listing makes the same test in KindLine and uses longer words.
std::string KindName(common::BoardKind kind) {
  return kind == common::BoardKind::Wwiv5 ? "WWIV5" : "DOS";
}

// "WWIV 5 board (config.json)": the kind and what decided it.
std::string KindLine(const board::BoardConfig& config) {
  // The conditional yields a plain character pointer, so it is wrapped in std::string before the +
  // that appends the reason.
  return std::string(config.kind == common::BoardKind::Wwiv5 ? "WWIV 5 board" : "DOS board") +
         " (" + config.kindReason + ")";
}

std::string Grouped(uint64_t n) {
  std::string digits = std::to_string(n), out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where the digits still to come are a multiple of three: 1234567 has seven,
    // so commas fall before index 1 and index 4, giving 1,234,567. The i > 0 test keeps 123456
    // from starting with one.
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out;
}

// Where a stored DOS path is on this system, as the viewer finds it.
std::string OnDisk(const files::PathResolver& resolver, const std::string& dosPath) {
  return resolver.Resolve(dosPath);
}

std::string PacketPath(const files::PathResolver& resolver, const board::Board& board,
                       const board::PacketEntry& p) {
  // Directory and name are joined with nothing between them, so the network's stored directory has
  // to end in its own separator.
  return OnDisk(resolver, board.Network(p.network).directory + p.name);
}

// The network's type: networks.json's word, or NETWORKS.DAT's type byte by the same names.
std::string TypeOf(const board::NetworkEntry& n) {
  if (!n.typeName.empty()) return n.typeName;
  static const char* const kNames[] = {"wwivnet", "ftn", "internet", "news"};
  return n.type < 4 ? kNames[n.type] : std::to_string(n.type);
}

// The FidoNet files of an FTN network's directory, which TORVA does not read: packets
// (*.pkt) and mail bundles (*.mo0 .. *.su9 and the like), by name.
std::vector<std::string> NotRead(const files::PathResolver& resolver,
                                 const board::NetworkEntry& n) {
  std::vector<std::string> out;
  if (!n.Ftn()) return out;
  for (const char* pattern :
       {"*.PKT", "*.MO?", "*.TU?", "*.WE?", "*.TH?", "*.FR?", "*.SA?", "*.SU?"})
    for (std::string& name : resolver.List(n.directory, pattern)) out.push_back(std::move(name));
  std::sort(out.begin(), out.end());
  return out;
}

json BoardJson(const board::BoardConfig& config, const board::Board& board,
               const files::PathResolver& resolver) {
  json out = {{"kind", KindName(config.kind)},
              {"kindReason", config.kindReason},
              {"dataDir", Shown(config.dataDir)},
              {"gfilesDir", Shown(config.gfilesDir)},
              {"systemNode", config.systemNode},
              {"networks", json::array()},
              {"notSearched", json::array()},
              {"packets", json::array()}};
  for (size_t i = 0; i < board.networks.size(); ++i) {
    const auto& n = board.networks[i];
    out["networks"].push_back({{"number", i + 1},
                               {"name", Shown(n.name)},
                               {"directory", Shown(n.directory)},
                               {"path", OnDisk(resolver, n.directory)},
                               {"node", n.node},
                               {"type", TypeOf(n)}});
    if (n.Ftn()) {
      json notRead = json::array();
      for (const std::string& name : NotRead(resolver, n)) notRead.push_back(Shown(name));
      out["networks"].back()["notRead"] = std::move(notRead);
    }
  }
  for (const auto& n : board.notSearched)
    out["notSearched"].push_back({{"name", Shown(n.name)},
                                  {"type", Shown(n.type)},
                                  {"directory", Shown(n.directory)}});
  for (const auto& p : board.packets)
    out["packets"].push_back({{"network", p.network},
                              {"name", Shown(p.name)},
                              {"size", p.size},
                              {"path", PacketPath(resolver, board, p)}});
  return out;
}

void PrintBoard(const board::BoardConfig& config, const board::Board& board,
                const files::PathResolver& resolver) {
  std::printf("Board:        %s\nData dir:     %s\nG-files dir:  %s\nSystem node:  %u\n\n",
              KindLine(config).c_str(), Shown(config.dataDir).c_str(),
              Shown(config.gfilesDir).c_str(), config.systemNode);
  std::printf("Networks (%zu)\n", board.networks.size());
  for (size_t i = 0; i < board.networks.size(); ++i) {
    const auto& n = board.networks[i];
    std::printf("  %3zu  %-16s @%-5u  %-24s %s\n", i + 1, Shown(n.name).c_str(), n.node,
                Shown(n.directory).c_str(), OnDisk(resolver, n.directory).c_str());
    if (n.Ftn()) {
      const auto notRead = NotRead(resolver, n);
      std::printf(
          "       ftn: its WWIV packets are listed; %zu FidoNet file%s (.pkt, bundles) not read\n",
          notRead.size(), notRead.size() == 1 ? "" : "s");
    }
  }
  if (!board.notSearched.empty()) {
    std::printf("\nNot searched (%zu, no WWIV packets)\n", board.notSearched.size());
    for (const auto& n : board.notSearched)
      std::printf("  %-16s %-9s %s\n", Shown(n.name).c_str(), Shown(n.type).c_str(),
                  Shown(n.directory).c_str());
  }
  std::printf("\nPackets (%zu)\n", board.packets.size());
  for (const auto& p : board.packets)
    std::printf("  %-16s %-14s %13s  %s\n", Shown(board.Network(p.network).name).c_str(),
                Shown(p.name).c_str(), Grouped(p.size).c_str(), PacketPath(resolver, board, p).c_str());
}

int Board(const BoardRequest& req) {
  BoardSession s(req.dir);
  const auto config = ReadBoardConfig(s);
  if (!config) return 1;
  // The variable may share the namespace's name: before :: the compiler looks up only namespaces
  // and types, so board::FindPacks below still means the namespace.
  board::Board board;
  const auto outcome = board::FindPacks(s.files, s.io, *config, false, board);
  // A board without packets is a valid answer and is listed with a count of 0; any other outcome
  // ends with status 1. Output starts only after this test, so a failed search leaves no partial
  // listing on standard output.
  if (outcome != board::FindPacksOutcome::Found && outcome != board::FindPacksOutcome::NoPackets)
    return 1;
  if (req.json)
    std::cout << BoardJson(*config, board, s.resolver).dump(2) << "\n";
  else
    PrintBoard(*config, board, s.resolver);
  return 0;
}

}  // namespace

// Board is local to this source file, so this overload, picked by the request's type, is how other
// files reach it; the exit status passes through unchanged.
int Run(const BoardRequest& req) {
  return Board(req);
}

}  // namespace torva::pkt
