/*
 * torva-pkt search: the items of a packet that match criteria given as options, in the
 * syntax of the viewer's search form, tested by the same Matcher.  The packet is read
 * with a dry run that keeps no index (each item is tested as the scan reads it), so
 * nothing changes.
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

// The matches, found and written while the scan reads the packet, from the bytes it has
// just read.  An item's line (or object) stays in the buffer until the next item shows
// that recovery will not replace it; replaced, it is tested again.
class SearchRun {
 public:
  SearchRun(const SearchRequest& req, PacketSession& s, const search::SearchForm& form,
            common::BoardKind kind, const std::string& name)
      : req_(req),
        s_(s),
        matcher_(form, common::Stamp(s.clock, kind)),
        name_(name),
        reader_(s.packet) {}

  void Indexed(int32_t n) {
    if (unreadable_) return;
    if (n == held_) {
      Back();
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
    if (req_.count) return;
    Begin();
    if (req_.json) {
      reader_.Read(n);
      reader_.AppendObject(out_.buffer());
    } else {
      AppendItemLine(out_.buffer(), reader_, n, req_.jsonLines);
    }
  }

  int Finish(const std::string& shown) {
    if (unreadable_) {
      out_.Flush();
      throw Failure(2, shown + ": unable to read packet");
    }
    if (req_.json) Stream().Finish();
    out_.Flush();
    if (req_.count) std::cout << matched_ << "\n";
    return matched_ > 0 ? 0 : 1;
  }

 private:
  ItemStream& Stream() {
    if (!stream_)
      stream_.emplace(out_, JsonMembers{{"packet", JsonText(name_)},
                                        {"criteria", CriteriaJson(req_.criteria)}});
    return *stream_;
  }
  void Begin() {
    if (req_.json) {
      mark_ = Stream().Here();
      Stream().Next();
    } else {
      mark_ = {out_.buffer().size(), false};
    }
  }
  void Back() {
    if (heldMatched_) {
      --matched_;
      if (!req_.count && req_.json) Stream().Back(mark_);
      if (!req_.count && !req_.json) out_.buffer().resize(mark_.at);
    }
  }

  const SearchRequest& req_;
  PacketSession& s_;
  search::Matcher matcher_;
  std::string name_;
  Output out_;
  ItemReader reader_;
  std::optional<ItemStream> stream_;
  ItemStream::Mark mark_;
  int32_t held_ = 0;
  bool heldMatched_ = false, unreadable_ = false;
  int64_t matched_ = 0;
};

int Search(const SearchRequest& req) {
  const search::SearchForm form = FormOf(req.criteria);
  if (search::CountSFlags(form) == 0)
    throw Failure(2, "search: no criteria given (see torva-pkt search --help)");
  const PacketFile file = ResolvePacket(req.packet);
  PacketSession s(req.yes, false);
  // Ages in the unit of the packet's item dates, the kind the load takes.
  SearchRun run(req, s, form, file.kind, file.name);
  s.Load(file, LoadMode::Report, 0, [&](int32_t n) { run.Indexed(n); });
  return run.Finish(file.shown);
}

}  // namespace

int Run(const SearchRequest& req) {
  return Guard([&] { return Search(req); });
}

}  // namespace torva::pkt
