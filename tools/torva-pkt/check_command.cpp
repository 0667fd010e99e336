/*
 * torva-pkt check: the damage in each packet and what recovery would do, changing
 * nothing (a dry run that keeps no index: it reads no item afterwards).
 *
 * Exit status, the worst of the packets': 0 clean, 1 damaged, 2 unreadable or holding no
 * item at all.
 */
#include <algorithm>
#include <filesystem>

#include "command_support.h"
#include "commands.h"
#include "output.h"
#include "packet_session.h"
#include "repairs.h"

namespace torva::pkt {
namespace {

namespace fs = std::filesystem;

int CheckOne(const std::string& path) {
  const PacketFile file = ResolvePacket(path);
  PacketSession s(true, false);
  s.Load(file, LoadMode::Report);
  const auto notices = s.io.Notices();
  const auto& writes = s.packet.scanWrites();
  if (HoldsNoItem(s.packet)) throw Failure(2, file.shown + ": holds no item at all; not a packet");
  Output out;
  if (s.io.log().empty() && notices.empty() && writes.empty()) {
    out << path << ": clean, " << Plural(s.packet.itemCount(), "item") << "\n";
    return 0;
  }
  out << path << ": damaged, " << Plural(s.packet.itemCount(), "item") << " after recovery\n";
  for (const auto& l : s.io.log()) out << "  invalid: " << l << "\n";
  for (const auto& m : notices) out << "  recovery: " << m << "\n";
  for (const auto& w : writes) out << "  " << RepairLine(w, true) << "\n";
  const int64_t grown = s.packet.FileSize() - static_cast<int64_t>(fs::file_size(path));
  if (grown > 0) out << "  the file would grow by " << Plural(grown, "byte") << "\n";
  return 1;
}

}  // namespace

int Run(const CheckRequest& req) {
  // A wrong TORVA_BOARD_KIND is told once, not for every packet.
  const int bad = Guard([] {
    ForcedBoardKind();
    return 0;
  });
  if (bad != 0) return bad;
  int status = 0;
  for (const auto& p : req.packets) status = std::max(status, Guard([&] { return CheckOne(p); }));
  return status;
}

}  // namespace torva::pkt
