/*
 * Sorts the header writes a scan recorded into folds and placeholders, and words them as single
 * lines, a one-line summary or a damage list. IsFold alone makes that choice, and whatever it
 * rejects counts as a placeholder, so a change there shifts the wording, the totals and the answer
 * of HoldsNoItem together. Nothing here writes to the packet; dryRun only selects the wording.
 */
#include "repairs.h"

#include <limits>
#include <set>

#include "command_support.h"
#include "packet/packet_format.h"

namespace torva::pkt {

// The header before may be any bytes recovery wrote over, so the sum is taken in 64 bits.
bool IsFold(const packet::OverlayWrite& w) {
  if (!w.before.Deleted() || w.before.listLength == 0) return false;
  // Each list entry takes two bytes and the count is read as unsigned: length 100 with 3 entries
  // folds to 106, and count bits of FFFF add 131070.
  const int64_t length =
      int64_t{w.before.length} + 2 * int64_t{static_cast<uint16_t>(w.before.listLength)};
  if (length > std::numeric_limits<int32_t>::max()) return false;  // never folded
  packet::ItemHeader folded = w.before;
  folded.length = static_cast<int32_t>(length);
  folded.listLength = 0;
  // Comparing whole headers rejects a write that changed any other field as well.
  return folded == w.after;
}

std::string RepairLine(const packet::OverlayWrite& w, bool dryRun) {
  return std::string(dryRun ? "would write" : "wrote") + " the header at byte " +
         std::to_string(w.position) +
         (IsFold(w) ? " (destination list folded into the text)"
                    : " (deleted placeholder of " + Plural(w.after.length, "text byte") + ")");
}

std::string RepairSummary(const std::vector<packet::OverlayWrite>& writes, int64_t grown,
                          bool dryRun) {
  int64_t placeholders = 0, bytes = 0, folds = 0;
  for (const auto& w : writes) {
    if (IsFold(w)) {
      ++folds;
    } else {
      ++placeholders;
      // Widened before adding, so a length near the 32-bit limit cannot overflow the sum.
      bytes += packet::kItemHeaderSize + int64_t{w.after.length};  // as the scan's lines count
    }
  }
  std::vector<std::string> parts;
  if (placeholders > 0)
    parts.push_back(Plural(placeholders, "placeholder") + " of " + Plural(bytes, "byte"));
  if (folds > 0) parts.push_back(Plural(folds, "destination list") + " folded");
  if (grown > 0)
    parts.push_back(std::string(dryRun ? "file would grow by " : "file grew by ") +
                    Plural(grown, "byte"));
  if (parts.empty()) return dryRun ? "would repair nothing" : "repaired nothing";
  std::string out = dryRun ? "would repair: " : "repaired: ";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
  return out;
}

std::vector<std::string> DamageLines(const BatchIo& io, packet::LoadedPacket& p, int64_t before,
                                     bool dryRun) {
  std::vector<std::string> out;
  for (const auto& l : io.log()) out.push_back("invalid: " + l);
  for (const auto& m : io.Notices()) out.push_back("recovery: " + m);
  const auto& writes = p.scanWrites();
  // Growth alone is not damage: without log lines, notices or header writes the list stays empty
  // even if the file grew.
  if (out.empty() && writes.empty()) return out;
  for (const auto& w : writes) out.push_back(RepairLine(w, dryRun));
  const int64_t grown = p.FileSize() - before;
  if (grown > 0)
    out.push_back(std::string(dryRun ? "the file would grow by " : "the file grew by ") +
                  Plural(grown, "byte"));
  return out;
}

bool HoldsNoItem(packet::LoadedPacket& p) {
  // A set, so two writes at one position count as one placeholder against the item count.
  std::set<int64_t> placeholders;
  for (const auto& w : p.scanWrites())
    if (!IsFold(w)) placeholders.insert(w.position);
  // Each placeholder is written at an item's start: fewer than the items leave a real one,
  // as many are all of them, which a scan that kept no index cannot look up.
  if (static_cast<int64_t>(placeholders.size()) < p.itemCount()) return false;
  // Without an index the equal count decides; a packet of zero items also gets true.
  if (p.indexFile() == 0) return true;
  for (int32_t n = 1; n <= p.itemCount(); ++n)
    if (!placeholders.contains(p.Entry(n).position)) return false;
  return true;
}

}  // namespace torva::pkt
