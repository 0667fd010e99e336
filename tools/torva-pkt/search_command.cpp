/*
 * torva-pkt search: the items of a packet that match criteria given as options, in the
 * syntax of the viewer's search form, tested by the same Matcher.  The packet is read
 * with a dry run whose index lives in a private temporary directory, so nothing changes.
 * Like grep: exit 0 when some item matched, 1 when none did, 2 when the packet cannot
 * be read or a criterion is invalid.
 */
#include <iostream>

#include "command_support.h"
#include "commands.h"
#include "common/dates.h"
#include "criteria.h"
#include "item_reader.h"
#include "output.h"
#include "packet_session.h"
#include "search/matching.h"

namespace torva::pkt {
namespace {

int Search(const SearchRequest& req) {
  const search::SearchForm form = FormOf(req.criteria);
  if (search::CountSFlags(form) == 0)
    throw Failure(2, "search: no criteria given (see torva-pkt search --help)");
  const PacketFile file = ResolvePacket(req.packet);
  PacketSession s(req.yes, false);
  s.Load(file, LoadMode::ReadOnly);
  search::Matcher matcher(form, common::Stamp(s.clock, s.packet.boardKind()));
  Output out;
  ItemReader reader(s.packet);
  int64_t matched = 0;
  const bool read = matcher.ForEachMatch(s.packet, [&](int32_t n) {
    ++matched;
    if (req.count) return;
    AppendItemLine(out.buffer(), reader, n, req.json);
    out.Spill();
  });
  out.Flush();
  if (!read) throw Failure(2, file.shown + ": unable to read packet");
  if (req.count) std::cout << matched << "\n";
  return matched > 0 ? 0 : 1;
}

}  // namespace

int RunSearch(const SearchRequest& req) {
  return Guard([&] { return Search(req); });
}

}  // namespace torva::pkt
