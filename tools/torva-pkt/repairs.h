// What a scan repaired (or, in a dry run, would repair), in words for scan and check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "batch_io.h"
#include "packet/scan.h"

namespace torva::pkt {

// A fold changes a deleted item's list length and length and nothing else.
bool IsFold(const packet::OverlayWrite& w);

// One header the scan wrote (or would write): "would write the header at byte 30
// (deleted placeholder of 76 text bytes)".
std::string RepairLine(const packet::OverlayWrite& w, bool dryRun);

// All the scan changed, in one line: "repaired: 1 placeholder of 100 bytes, file grew by
// 22 bytes" (placeholders with their headers); with a dry run what it would change.
std::string RepairSummary(const std::vector<packet::OverlayWrite>& writes, int64_t grown,
                          bool dryRun);

// A load's damage as check lists it, one line each: "invalid: ..." for what the scan
// logged, "recovery: ..." for its notices, the headers it wrote (or would write) and the
// growth of the file past `before` bytes; none for a clean load.
std::vector<std::string> DamageLines(const BatchIo& io, packet::LoadedPacket& p, int64_t before,
                                     bool dryRun);

// True when every item the scan found is a placeholder it wrote: the bytes hold no item.
bool HoldsNoItem(packet::LoadedPacket& p);

}  // namespace torva::pkt
