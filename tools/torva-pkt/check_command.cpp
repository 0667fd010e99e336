/*
 * torva-pkt check: the damage in each packet and what recovery would do, changing
 * nothing (a dry run that keeps no index: it reads no item afterwards).  The packets are those
 * named, and with --board every packet of the board's searched networks (node lists and
 * other files left out), so that a nightly check is one command; --json gives one
 * document, --quiet prints nothing for a clean packet.
 *
 * Exit status, the worst of the packets': 0 clean, 1 damaged, 2 unreadable or holding no
 * item at all.
 */
#include <algorithm>
#include <nlohmann/json.hpp>
#include <optional>

#include "board/board.h"
#include "command_support.h"
#include "commands.h"
#include "common/text.h"
#include "output.h"
#include "packet_session.h"
#include "progress.h"
#include "repairs.h"

namespace torva::pkt {
namespace {

using json = nlohmann::ordered_json;

// A packet to check: its path and, when the board listed it, its network's name.
struct Target {
  std::string path;
  std::optional<std::string> network;
};

// What checking one packet found.
struct Checked {
  int status = 0;  // 0 clean, 1 damaged, 2 unreadable
  int32_t items = 0;
  std::vector<std::string> damage;
  std::string error;  // why it is unreadable
};

// With `network` to be found, the network of the board around the packet, when one holds it.
Checked CheckOne(const std::string& path, std::optional<std::string>* network) {
  Checked c;
  // The failure line stays the command's own, once on standard error.
  c.status = Guard([&] {
    const PacketFile file = ResolvePacket(path);
    if (network)
      if (const auto n = PacketNetwork(file)) *network = Shown(common::CFix(n->name));
    PacketSession s(true, false);
    s.tellDamage = false;  // the report is the command's output
    try {
      s.Load(file, LoadMode::Report);
    } catch (const Failure& f) {
      c.error = f.what();
      throw;
    }
    if (HoldsNoItem(s.packet)) {
      c.error = file.shown + ": holds no item at all; not a packet";
      throw Failure(2, c.error);
    }
    c.items = s.packet.itemCount();
    c.damage = s.damage();
    return c.damage.empty() ? 0 : 1;
  });
  // The path is the document's own member; the reason stands alone.
  if (c.error.starts_with(path + ": ")) c.error.erase(0, path.size() + 2);
  return c;
}

// The packets of the board in DIR, as the viewer offers them; Failure(2) when the board
// cannot be read (the reason is on standard error).
std::vector<Target> BoardPackets(const std::string& dir) {
  BoardSession s(dir);
  const auto config = ReadBoardConfig(s);
  if (!config) throw Failure(2, dir + ": the board cannot be read");
  board::Board board;
  const auto outcome = board::FindPacks(s.files, s.io, *config, false, board);
  if (outcome != board::FindPacksOutcome::Found && outcome != board::FindPacksOutcome::NoPackets)
    throw Failure(2, dir + ": the board's networks cannot be read");
  std::vector<Target> out;
  for (const auto& p : board.packets) {
    if (p.network == 0) continue;
    const auto& network = board.Network(p.network);
    out.push_back({s.resolver.Resolve(network.directory + p.name), Shown(network.name)});
  }
  return out;
}

constexpr const char* kStatusNames[] = {"clean", "damaged", "unreadable"};

void PrintText(const Target& t, const Checked& c) {
  if (c.status == 2 || (c.status == 0 && progress::Level() == Verbosity::Quiet)) return;
  Output out;
  out << t.path << ": " << kStatusNames[c.status] << ", " << Plural(c.items, "item")
      << (c.status == 1 ? " after recovery\n" : "\n");
  for (const auto& l : c.damage) out << "  " << l << "\n";
}

json PacketJson(const Target& t, const Checked& c) {
  json out = {{"path", t.path},
              {"network", t.network ? json(*t.network) : json(nullptr)},  // null: on no board
              {"items", c.status == 2 ? json(nullptr) : json(c.items)},
              {"status", kStatusNames[c.status]},
              {"damage", c.damage}};
  if (c.status == 2) out["error"] = c.error;
  return out;
}

int Check(const CheckRequest& req) {
  // A wrong TORVA_BOARD_KIND is told once, not for every packet.
  ForcedBoardKind();
  if (req.packets.empty() && !req.board)
    throw Failure(2, "check: no packet given (PACKET... or --board DIR); try torva-pkt check --help");
  std::vector<Target> targets;
  if (req.board) targets = BoardPackets(*req.board);
  for (const auto& p : req.packets) targets.push_back({p, std::nullopt});
  int status = 0;
  json packets = json::array();
  for (Target& t : targets) {
    const Checked c = CheckOne(t.path, req.json && !t.network ? &t.network : nullptr);
    status = std::max(status, c.status);
    if (req.json)
      packets.push_back(PacketJson(t, c));
    else
      PrintText(t, c);
  }
  if (req.json) {
    const json doc = {{"board", req.board ? json(*req.board) : json(nullptr)},
                      {"status", kStatusNames[status]},
                      {"packets", packets}};
    Output out;
    out << doc.dump(2, ' ', false, json::error_handler_t::replace) << "\n";
  }
  return status;
}

}  // namespace

int Run(const CheckRequest& req) {
  return Guard([&] { return Check(req); });
}

}  // namespace torva::pkt
