/*
 * torva-pkt search: the items of a packet that match criteria given as options, in the
 * syntax of the viewer's search form, tested by the same Matcher.  The packet is read
 * with a dry run whose index lives in a private temporary directory, so nothing changes.
 * Like grep: exit 0 when some item matched, 1 when none did, 2 when the packet cannot
 * be read or a criterion is invalid.
 */
#include <iostream>
#include <optional>

#include "command_support.h"
#include "commands.h"
#include "common/dates.h"
#include "criteria.h"
#include "item_reader.h"
#include "item_stream.h"
#include "output.h"
#include "packet_session.h"
#include "progress.h"
#include "search/matching.h"

namespace torva::pkt {
namespace {

// The criteria as given, for the head of the JSON document.
std::string CriteriaJson(const Criteria& c) {
  JsonMembers members;
  for (const CriterionOption& o : CriterionOptions())
    if (const auto& value = c.*(o.value)) members.emplace_back(o.key, JsonText(*value));
  members.emplace_back("deleted", c.deleted ? "true" : "false");
  members.emplace_back("all", c.all ? "true" : "false");
  return JsonText(members);
}

int Search(const SearchRequest& req) {
  const search::SearchForm form = FormOf(req.criteria, PacketPathKind(req.packet));
  if (search::CountSFlags(form) == 0)
    throw Failure(2, "search: no criteria given (see torva-pkt search --help)");
  const PacketFile file = ResolvePacket(req.packet);
  PacketSession s(req.yes, false);
  s.Load(file, LoadMode::ReadOnly);
  search::Matcher matcher(form, common::Stamp(s.clock, s.packet.boardKind()));
  Output out;
  ItemReader reader(s.packet);
  std::optional<ItemStream> stream;
  if (req.json)
    stream.emplace(out, JsonMembers{{"packet", JsonText(file.name)},
                                    {"criteria", CriteriaJson(req.criteria)},
                                    {"damage", JsonText(s.damage())}});
  const int32_t count = s.packet.itemCount();
  int64_t matched = 0;
  progress::Step("Searching " + file.name);
  const bool read = matcher.ForEachMatch(s.packet, [&](int32_t n) {
    ++matched;
    progress::Percent(static_cast<int>(int64_t{n} * 100 / count));
    if (req.count) return;
    if (stream) {
      reader.Read(n);
      reader.AppendObject(stream->Next());
    } else {
      AppendItemLine(out.buffer(), reader, n, req.jsonLines);
    }
    out.Spill();
  });
  progress::Done();
  if (!read) {
    out.Flush();
    throw Failure(2, file.shown + ": unable to read packet");
  }
  if (stream) stream->Finish();
  out.Flush();
  if (req.count) std::cout << matched << "\n";
  return matched > 0 ? 0 : 1;
}

}  // namespace

int Run(const SearchRequest& req) {
  return Guard([&] { return Search(req); });
}

}  // namespace torva::pkt
