/*
 * torva-pkt search: the items of a packet that match criteria given as options, in the
 * syntax of the viewer's search form, tested by the same Matcher.  The packet is read
 * with a dry run, so nothing changes: the listing, --json-lines and --count test each
 * item as the scan reads it and keep no index; --json, whose head names the load's
 * damage, walks the items after the scan.
 * Like grep: exit 0 when some item matched, 1 when none did, 2 when the packet cannot
 * be read or a criterion is invalid.
 */
#include <iostream>
#include <optional>

#include "command_support.h"
#include "commands.h"
#include "common/dates.h"
#include "common/errors.h"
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

// The listing, --json-lines and --count, found and written while the scan reads the
// packet, from the bytes it has just read.  An item's line stays in the buffer until the
// next item shows that recovery will not replace it; replaced, it is tested again.
class SearchRun {
 public:
  SearchRun(const SearchRequest& req, PacketSession& s, const search::SearchForm& form,
            common::BoardKind kind)
      : req_(req), s_(s), matcher_(form, common::Stamp(s.clock, kind)), reader_(s.packet) {}

  void Indexed(int32_t n) {
    if (unreadable_) return;
    if (n == held_) {
      if (heldMatched_) {
        --matched_;
        out_.buffer().resize(heldStart_);
      }
    } else {
      out_.Spill();  // every line in the buffer is final now
    }
    held_ = n;
    heldMatched_ = false;
    try {
      if (!matcher_.Matches(s_.packet, n)) return;
    } catch (const common::RunError& e) {
      s_.io.ReportError(e.number(), "IsMatch");
      unreadable_ = true;
      return;
    }
    heldMatched_ = true;
    ++matched_;
    heldStart_ = out_.buffer().size();
    if (!req_.count) AppendItemLine(out_.buffer(), reader_, n, req_.jsonLines);
  }

  int Finish(const std::string& shown) {
    out_.Flush();
    if (unreadable_) throw Failure(2, shown + ": unable to read packet");
    if (req_.count) std::cout << matched_ << "\n";
    return matched_ > 0 ? 0 : 1;
  }

 private:
  const SearchRequest& req_;
  PacketSession& s_;
  search::Matcher matcher_;
  Output out_;
  ItemReader reader_;
  int32_t held_ = 0;
  size_t heldStart_ = 0;
  bool heldMatched_ = false, unreadable_ = false;
  int64_t matched_ = 0;
};

int Search(const SearchRequest& req) {
  const search::SearchForm form = FormOf(req.criteria, PacketPathKind(req.packet));
  if (search::CountSFlags(form) == 0)
    throw Failure(2, "search: no criteria given (see torva-pkt search --help)");
  const PacketFile file = ResolvePacket(req.packet);
  PacketSession s(req.yes, false);
  if (!req.json) {
    // Ages in the unit of the packet's item dates, the kind the load takes.
    SearchRun run(req, s, form, file.kind);
    s.Load(file, LoadMode::Report, 0, [&](int32_t n) { run.Indexed(n); });
    return run.Finish(file.shown);
  }
  // The document's head names the load's damage, which only the whole scan knows.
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
