/*
 * torva-pkt rewrite: deletes items (by number, or those matching search criteria) and
 * writes the packet anew through the same Rewrite as the viewer.  The load writes
 * nothing: the scan's repairs and the deletions take effect in the rewrite only, which
 * writes the packet in place under its lock in steps that each leave a valid packet, so
 * an ending at any moment leaves the old packet or the new one, or (once items were
 * marked) a valid packet with deleted items left, which the next load cleans up.
 *
 * Items and destinations whose node is not in the node list are dropped only with
 * --drop-bad-node, by the same rule as the viewer's DROP_BAD_NODE, and named.
 *
 * Exit status: 0 rewritten (or removed, nothing being kept), 1 the rewrite could not be
 * made, whatever the cause (the packet unchanged, or valid with deleted items left, as
 * the failure line says), 2 unreadable input or a bad option, 3 the packet was changed by
 * another program since the load and nothing was written.
 */
#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>

#include "batch_io.h"
#include "board/node_table.h"
#include "command_support.h"
#include "commands.h"
#include "common/dates.h"
#include "common/errors.h"
#include "criteria.h"
#include "output.h"
#include "packet/editing.h"
#include "packet_session.h"
#include "progress.h"
#include "search/matching.h"

namespace torva::pkt {
namespace {

using packet::LoadedPacket;

// Ascending item numbers as "2, 5-9, 12"; a long list ends after kShownRanges runs.
std::string RangesText(const std::vector<int32_t>& items) {
  constexpr int kShownRanges = 20;
  std::string out;
  int runs = 0;
  for (size_t i = 0; i < items.size(); ++runs) {
    size_t j = i;
    while (j + 1 < items.size() && items[j + 1] == items[j] + 1) ++j;
    if (runs == kShownRanges) return out + ", ... (" + std::to_string(items.size() - i) + " more)";
    if (!out.empty()) out += ", ";
    out += std::to_string(items[i]);
    if (j > i) out += "-" + std::to_string(items[j]);
    i = j + 1;
  }
  return out;
}

// The items of the ranges (of the whole packet without ranges) that match the form, as
// runs for the rewrite to leave out; `deleted` counts those not deleted already.
std::vector<packet::ItemRange> MatchingRuns(LoadedPacket& p, const search::SearchForm& form,
                                            const std::vector<packet::ItemRange>& within,
                                            int32_t& deleted) {
  const auto inside = [&](int32_t n) {
    if (within.empty()) return true;
    for (const packet::ItemRange& r : within)
      if (n >= std::min(r.from, r.to) && n <= std::max(r.from, r.to)) return true;
    return false;
  };
  std::vector<packet::ItemRange> runs;
  search::Matcher matcher(form, common::Stamp(p.clock(), p.boardKind()));
  const bool read = matcher.ForEachMatch(p, [&](int32_t n) {
    if (!inside(n)) return;
    if (!p.ReadHeader(p.Entry(n).position).Deleted()) ++deleted;
    if (!runs.empty() && runs.back().to == n - 1)
      runs.back().to = n;
    else
      runs.push_back({n, n});
  });
  if (!read) throw Failure(2, p.name() + ": unable to read packet; nothing changed");
  return runs;
}

// --delete-matching's form; the criteria belong to it and it needs at least one.
std::optional<search::SearchForm> MatchingForm(const RewriteRequest& req) {
  if (!req.deleteMatching) {
    if (AnyCriterion(req.criteria)) throw Failure(2, "search criteria need --delete-matching");
    return std::nullopt;
  }
  if (!AnyCriterion(req.criteria))
    throw Failure(2, "--delete-matching needs at least one criterion (see rewrite --help)");
  return FormOf(req.criteria, PacketPathKind(req.packet));
}

// "5 (@6), 9 (@6 @7)": items with the unknown nodes removed from them; a long list ends
// after kShownItems.
std::string UnknownText(const std::vector<packet::UnknownNodeItem>& items, bool whole) {
  constexpr size_t kShownItems = 20;
  std::string out;
  size_t shown = 0, all = 0;
  for (const auto& u : items) {
    if (u.whole != whole) continue;
    if (++all > kShownItems) continue;
    out += (shown++ ? ", " : "") + std::to_string(u.item) + " (";
    constexpr size_t kShownNodes = 5;
    for (size_t i = 0; i < u.removed.size() && i < kShownNodes; ++i)
      out += (i ? " @" : "@") + std::to_string(u.removed[i]);
    if (u.removed.size() > kShownNodes)
      out += " and " + std::to_string(u.removed.size() - kShownNodes) + " more";
    out += ")";
  }
  if (all > shown) out += ", ... (" + std::to_string(all - shown) + " more)";
  return out;
}

size_t CountWhole(const std::vector<packet::UnknownNodeItem>& items, bool whole) {
  return static_cast<size_t>(
      std::count_if(items.begin(), items.end(), [&](const auto& u) { return u.whole == whole; }));
}

// The node list that --drop-bad-node judges by: the packet's network's BBSDATA.NET, read
// before the load so that the lock is not held for it; Failure(2) when there is none.
struct NodeList {
  board::NodeTable table;
  uint16_t ownNode = 0;
};
NodeList ReadNodeList(const PacketFile& file, const RewriteRequest& req) {
  NodeList list;
  BoardSession s(".");
  if (!board::ReadNodeFile(s.files, s.io, FromShell(file.dir + "BBSDATA.NET"), list.table) ||
      list.table.Empty()) {
    const std::string& why = s.io.lastError();
    throw Failure(2, file.shown + ": --drop-bad-node needs the node list " + file.dir +
                         "BBSDATA.NET" + (why.empty() ? "" : " (" + why + ")") +
                         "; nothing changed");
  }
  // This system is never an unknown node: --node, else the network's own node.
  list.ownNode = req.node;
  if (list.ownNode == 0)
    if (const auto network = PacketNetwork(file)) list.ownNode = network->node;
  return list;
}

const char* OutcomeName(packet::RewriteOutcome outcome) {
  using packet::RewriteOutcome;
  switch (outcome) {
    case RewriteOutcome::Rewritten:
      return "rewritten";
    case RewriteOutcome::Removed:
      return "removed";
    case RewriteOutcome::Changed:
      return "changed";
    case RewriteOutcome::Unfinished:
      return "unfinished";
    default:
      return "failed";
  }
}

std::string UnfinishedText(const PacketFile& file, const packet::RewriteResult& result) {
  return packet::UnfinishedRewriteLine(file.shown, result.remaining);
}

std::string UnchangedText(const PacketFile& file) {
  return file.shown + ": not rewritten, the packet is unchanged";
}

// A rewrite that was made: what matched, what went for unknown nodes, what was kept.
int Told(const PacketFile& file, const packet::RewriteResult& result,
         std::optional<int32_t> deletedMatching,
         const std::vector<packet::UnknownNodeItem>& unknown) {
  if (deletedMatching)
    std::cout << file.shown << ": deleted " << Plural(*deletedMatching, "matching item") << "\n";
  if (const size_t whole = CountWhole(unknown, true))
    std::cout << file.shown << ": dropped " << Plural(static_cast<int64_t>(whole), "item")
              << " to unknown nodes: " << UnknownText(unknown, true) << "\n";
  if (const size_t lists = CountWhole(unknown, false))
    std::cout << file.shown << ": removed unknown nodes from "
              << Plural(static_cast<int64_t>(lists), "destination list") << ": "
              << UnknownText(unknown, false) << "\n";
  std::cout << file.shown << ": kept " << Plural(result.kept, "item") << ", dropped "
            << result.dropped.size();
  if (!result.dropped.empty()) std::cout << ": " << RangesText(result.dropped);
  if (result.outcome == packet::RewriteOutcome::Removed)
    std::cout << "\n" << file.shown << ": nothing was kept; the packet file was removed\n";
  else
    std::cout << "\n" << file.shown << ": " << Plural(result.size, "byte") << "\n";
  return 0;
}

// What the rewrite did, as --json tells it.
std::string ResultJson(const PacketFile& file, const packet::RewriteResult& result,
                       std::optional<int32_t> matching,
                       const std::vector<packet::UnknownNodeItem>& unknown,
                       const std::vector<std::string>& damage) {
  using json = nlohmann::ordered_json;
  const bool written = result.outcome == packet::RewriteOutcome::Rewritten ||
                       result.outcome == packet::RewriteOutcome::Removed;
  json out = {{"packet", file.shown},
              {"outcome", OutcomeName(result.outcome)},
              {"written", written},
              {"kept", written ? json(result.kept) : json(nullptr)},
              {"dropped", written ? json(result.dropped) : json(nullptr)},
              {"size", result.outcome == packet::RewriteOutcome::Rewritten ? json(result.size)
                                                                          : json(nullptr)},
              {"deletedMatching", matching ? json(*matching) : json(nullptr)},
              {"unknownNodes", json::array()},
              {"damage", damage}};
  for (const auto& u : written ? unknown : std::vector<packet::UnknownNodeItem>{})
    out["unknownNodes"].push_back(
        {{"item", u.item}, {"nodes", u.removed}, {"itemDropped", u.whole}});
  return out.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
}

int Rewrite(const RewriteRequest& req) {
  const std::optional<search::SearchForm> matching = MatchingForm(req);
  packet::RewriteOptions options;
  for (const auto& d : req.deletes) {
    const packet::ItemRange r = ParseItemRange(d);
    // Taken either way round, 5-3 would hide a typing slip in what is deleted for good.
    if (r.from > r.to)
      throw Failure(2, "bad item range '" + d + "': the first item comes first (" +
                           std::to_string(r.to) + "-" + std::to_string(r.from) + ")");
    options.deletions.push_back(r);
  }
  const PacketFile file = ResolvePacket(req.packet);
  options.dropBadNode = req.dropBadNode;
  std::optional<NodeList> nodes;
  if (req.dropBadNode) {
    nodes = ReadNodeList(file, req);
    options.ownNode = nodes->ownNode;
    options.nodeKnown = [&nodes](uint16_t node) { return board::FindNode(nodes->table, node) > 0; };
  }
  PacketSession s(req.yes, true);
  BatchIo::OnlyTicksEnd();
  packet::RewriteResult result;
  std::optional<int32_t> deletedMatching;
  std::vector<packet::UnknownNodeItem> unknown;
  try {
    try {
      // Matching reads every item after the load: the board is not kept waiting for that.
      s.Load(file, matching ? LoadMode::Rewrite : LoadMode::RewriteAtOnce,
             nodes ? nodes->ownNode : req.node);
    } catch (const Failure& f) {
      throw Failure(f.status, std::string(f.what()) + " (not rewritten, the packet is unchanged)");
    }
    for (const packet::ItemRange& r : options.deletions)
      if (r.to > s.packet.itemCount())
        throw Failure(2, file.shown + ": item " + std::to_string(r.to) + " is beyond the packet's " +
                             Plural(s.packet.itemCount(), "item") + "; nothing changed");
    if (matching) {
      int32_t deleted = 0;
      options.deletions = MatchingRuns(s.packet, *matching, options.deletions, deleted);
      deletedMatching = deleted;
    }
    unknown = packet::FindUnknownNodes(s.packet, options);
    packet::Rewrite(s.packet, options, result);
  } catch (const common::ProgramExit& e) {
    // Interrupted, or a failure already reported: an error (2) of the rewrite itself is
    // a rewrite that could not be made (1); what failed after it was made (the private
    // index's removal) leaves it made.
    using packet::RewriteOutcome;
    const int status = e.code() == 2 ? 1 : e.code();
    switch (result.outcome) {
      case RewriteOutcome::Rewritten:
      case RewriteOutcome::Removed:
        if (req.json) {
          Output out;
          out << ResultJson(file, result, deletedMatching, unknown, s.damage());
          return 0;
        }
        return Told(file, result, deletedMatching, unknown);
      case RewriteOutcome::Unfinished:
        progress::Line("torva-pkt: " + UnfinishedText(file, result));
        throw common::ProgramExit(status);
      case RewriteOutcome::Failed:
      case RewriteOutcome::DiskFull:
        progress::Line("torva-pkt: " + UnchangedText(file));
        throw common::ProgramExit(status);
      default:
        progress::Line("torva-pkt: " + UnchangedText(file));
        throw;
    }
  }
  if (req.json) {
    Output out;
    out << ResultJson(file, result, deletedMatching, unknown, s.damage());
  }
  using packet::RewriteOutcome;
  switch (result.outcome) {
    case RewriteOutcome::Rewritten:
    case RewriteOutcome::Removed:
      return req.json ? 0 : Told(file, result, deletedMatching, unknown);
    case RewriteOutcome::Changed:
      // The engine's line speaks for the viewer, which reloads; here nothing follows.
      s.io.lastError();  // taken over by this line
      throw Failure(3, file.shown + " was changed by another program; nothing was written");
    case RewriteOutcome::Unfinished: {
      // The engine's own line says no more than this one; another cause (a full disk) is told.
      const std::string& why = s.io.lastError();
      const bool own = why.empty() || why.find(" is valid but not fully cleaned up") != std::string::npos;
      throw Failure(1, UnfinishedText(file, result) + (own ? "" : " (" + why + ")"));
    }
    default:
      throw Failure(1, UnchangedText(file) +
                           (s.io.lastError().empty() ? "" : " (" + s.io.lastError() + ")"));
  }
}

}  // namespace

int Run(const RewriteRequest& req) {
  return Guard([&] { return Rewrite(req); });
}

}  // namespace torva::pkt
