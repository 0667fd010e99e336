/*
 * torva-pkt rewrite: deletes items (by number, or those matching search criteria) and
 * writes the packet anew through the same Rewrite as the viewer.  The load writes
 * nothing: the scan's repairs and the deletions take effect in the rewrite only, which
 * writes the packet in place under its lock in steps that each leave a valid packet, so
 * an ending at any moment leaves the old packet or the new one, or (once items were
 * marked) a valid packet with deleted items left, which the next load cleans up.
 *
 * Exit status: 0 rewritten (or removed, nothing being kept), 1 the rewrite could not be
 * made, whatever the cause (the packet unchanged, or valid with deleted items left, as
 * the failure line says), 2 unreadable input or a bad option, 3 the packet was changed by
 * another program since the load and nothing was written.
 */
#include <algorithm>
#include <iostream>
#include <optional>

#include "batch_io.h"
#include "command_support.h"
#include "commands.h"
#include "common/dates.h"
#include "common/errors.h"
#include "criteria.h"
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
  return FormOf(req.criteria);
}

std::string UnfinishedText(const PacketFile& file, const packet::RewriteResult& result) {
  return packet::UnfinishedRewriteLine(file.shown, result.remaining);
}

std::string UnchangedText(const PacketFile& file) {
  return file.shown + ": not rewritten, the packet is unchanged";
}

int Told(const PacketFile& file, const packet::RewriteResult& result) {
  std::cout << file.shown << ": kept " << Plural(result.kept, "item") << ", dropped "
            << result.dropped.size();
  if (!result.dropped.empty()) std::cout << ": " << RangesText(result.dropped);
  if (result.outcome == packet::RewriteOutcome::Removed)
    std::cout << "\n" << file.shown << ": nothing was kept; the packet file was removed\n";
  else
    std::cout << "\n" << file.shown << ": " << Plural(result.size, "byte") << "\n";
  return 0;
}

int Rewrite(const RewriteRequest& req) {
  const std::optional<search::SearchForm> matching = MatchingForm(req);
  const PacketFile file = ResolvePacket(req.packet);
  packet::RewriteOptions options;
  for (const auto& d : req.deletes) options.deletions.push_back(ParseItemRange(d));
  PacketSession s(req.yes, true);
  BatchIo::OnlyTicksEnd();
  packet::RewriteResult result;
  try {
    try {
      // Matching reads every item after the load: the board is not kept waiting for that.
      s.Load(file, matching ? LoadMode::Rewrite : LoadMode::RewriteAtOnce, req.node);
    } catch (const Failure& f) {
      throw Failure(f.status, std::string(f.what()) + " (not rewritten, the packet is unchanged)");
    }
    for (const packet::ItemRange& r : options.deletions)
      if (std::max(r.from, r.to) > s.packet.itemCount())
        throw Failure(2, file.shown + ": item " + std::to_string(std::max(r.from, r.to)) +
                             " is beyond the packet's " + Plural(s.packet.itemCount(), "item") +
                             "; nothing changed");
    if (matching) {
      int32_t deleted = 0;
      options.deletions = MatchingRuns(s.packet, *matching, options.deletions, deleted);
      std::cout << file.shown << ": deleted " << Plural(deleted, "matching item") << "\n";
    }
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
        return Told(file, result);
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
  using packet::RewriteOutcome;
  switch (result.outcome) {
    case RewriteOutcome::Rewritten:
    case RewriteOutcome::Removed:
      return Told(file, result);
    case RewriteOutcome::Changed:
      throw Failure(3, s.io.lastError());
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
