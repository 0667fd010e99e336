/*
 * torva-pkt scan: loads a packet as the viewer does, recovery included, and lists its
 * items.  Without --dry-run the scan's repairs are written into the packet, as loading it
 * in the viewer writes them; with it, or for --json's head, nothing on disk changes.
 *
 * Exit status: 0 done, 2 unreadable input.
 */
#include <filesystem>
#include <iostream>

#include "batch_io.h"
#include "command_support.h"
#include "commands.h"
#include "item_reader.h"
#include "item_stream.h"
#include "output.h"
#include "packet_session.h"
#include "progress.h"
#include "repairs.h"

namespace torva::pkt {
namespace {

namespace fs = std::filesystem;

void ReportScanWrites(PacketSession& s, int64_t before, bool dryRun, bool json) {
  // What the scan changed goes beside its progress, so the listing stays the listing.  A
  // real scan's progress has told each change already, in the engine's words.
  // A scan that changes nothing has nothing to report unless asked.
  const auto& writes = s.packet.scanWrites();
  const int64_t grown = s.packet.FileSize() - before;
  if (writes.empty() && grown <= 0 && !progress::Verbose()) return;
  // With --json the load has told them among its damage.
  if (dryRun && !json)
    for (const auto& w : writes) progress::Line(RepairLine(w, dryRun));
  progress::Line(RepairSummary(writes, grown, dryRun));
}

int Scan(const ScanRequest& req) {
  const PacketFile file = ResolvePacket(req.packet);
  PacketSession s(req.yes, !req.json);
  const auto before = static_cast<int64_t>(fs::file_size(file.shown));
  // A dry run's listing is made as the scan goes, so it needs no index kept.
  const LoadMode mode = !req.dryRun ? LoadMode::Repair
                        : req.json  ? LoadMode::ReadOnly
                                    : LoadMode::Report;
  Output out;
  if (!req.json) {
    // The listing (or the JSON lines) is made while the scan walks the packet, from the
    // bytes the scan has just mapped; an item's line is written once the next item shows
    // that recovery will not replace it.
    ItemReader reader(s.packet);
    int32_t heldItem = 0;
    size_t heldStart = 0;  // where the held item's line starts in the output buffer
    s.Load(file, mode, req.node, [&](int32_t n) {
      if (n == heldItem) {
        out.buffer().resize(heldStart);
      } else {
        out.Spill();  // every line in the buffer is final now
        heldItem = n;
        heldStart = out.buffer().size();
      }
      AppendItemLine(out.buffer(), reader, n, req.jsonLines);
    });
    out.Flush();
    ReportScanWrites(s, before, req.dryRun, req.json);
    return 0;
  }
  // The head of the JSON holds the size the scan leaves, so its items follow the scan.
  s.Load(file, mode, req.node);
  ReportScanWrites(s, before, req.dryRun, req.json);
  ItemReader reader(s.packet);
  ItemStream stream(
      out, {{"packet", JsonText(file.name)},
            {"size", std::to_string(s.packet.FileSize())},
            {"damage", JsonText(s.damage())}});
  for (int32_t n = 1; n <= s.packet.itemCount(); ++n) {
    if (n % kTickItems == 0) s.io.Tick();
    reader.Read(n);
    reader.AppendObject(stream.Next());
    out.Spill();
  }
  stream.Finish({{"log", JsonText(s.io.log())}, {"messages", JsonText(s.io.Notices())}});
  out.Flush();
  return 0;
}

}  // namespace

int Run(const ScanRequest& req) {
  return Guard([&] { return Scan(req); });
}

}  // namespace torva::pkt
