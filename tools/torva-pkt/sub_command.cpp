/*
 * torva-pkt sub: the SUBS.* line that the viewer's sub information (ALT+U) finds for an
 * item, looked up in the packet's own directory (the network directory), with the same
 * cleaning, host test and file order.  Read-only: the packet is scanned in a dry run
 * with its index in a private temporary directory.
 *
 * A SUBS.* file is read up to 16 MB (the rest is named on standard error), devices and
 * FIFOs are passed over, and an ending signal ends the search at once.
 *
 * Exit status: 0 found, 1 no line (no SUBS.* files, no matching line, or an item that
 * belongs to no sub), 2 unreadable input.
 */
#include <iostream>
#include <nlohmann/json.hpp>

#include "board/network_files.h"
#include "board/subs.h"
#include "command_support.h"
#include "commands.h"
#include "common/cp437.h"
#include "common/text.h"
#include "network_json.h"
#include "packet_session.h"

namespace torva::pkt {

namespace {

std::string Utf8(std::string_view cp437) {
  return common::ToUtf8(cp437, false);
}

nlohmann::ordered_json SubJson(const board::SubLine& s, const std::string& subtype) {
  return {{"subtype", Utf8(subtype)},
          {"file", s.file},
          {"lineNumber", s.lineNumber},
          {"line", Utf8(s.line)},
          {"host", s.host},
          {"flags",
           {{"gated", s.flags.gated},
            {"autoReq", s.flags.autoReq},
            {"noTag", s.flags.noTag},
            {"ansi", s.flags.ansi},
            {"netVal", s.flags.netVal}}},
          {"topic", Utf8(s.topic)}};
}

int Sub(const SubRequest& req) {
  const PacketFile file = ResolvePacket(req.packet);
  PacketSession s(req.yes, false);
  s.Load(file, LoadMode::ReadOnly);
  const std::string& shown = file.shown;
  const int32_t number = req.number;
  if (number < 1 || number > s.packet.itemCount())
    throw Failure(2, shown + ": no item " + std::to_string(number) + " (the packet has " +
                         Plural(s.packet.itemCount(), "item") + ")");
  if (!s.packet.GetItem(number))
    throw Failure(2, shown + ": cannot read item " + std::to_string(number));
  const packet::CurrentItem& c = s.packet.current();
  if (!board::BelongsToSub(c.mainType))
    throw Failure(1, shown + ": item " + std::to_string(number) + " (main type " +
                         std::to_string(c.mainType) + ") does not belong to a sub");
  const std::vector<std::string> names = board::ListSubsFiles(s.files, file.dir);
  if (names.empty()) throw Failure(1, "no SUBS.* files in " + file.dir);
  const board::SubQuery query{c.subtype, c.mainType, c.toSystem, c.fromSystem,
                              s.packet.boardKind()};
  board::SubSearchHooks hooks;  // stop: the tick, which ends the run on an ending signal
  hooks.cut = [](const std::string& name) {
    std::cerr << "torva-pkt: " << board::CutSubsText(name) << "\n";
  };
  const auto found = board::FindSubLine(s.files, s.io, file.dir, names, query, "sub", hooks);
  const std::string sub = common::Upper(c.subtype);
  if (!found) throw Failure(1, "no data found for subtype " + Utf8(sub));
  if (req.json) {
    nlohmann::ordered_json out = SubJson(*found, sub);
    // A sub this system hosts has its subscriber list beside the packets.
    const auto subscribers = board::ReadSubscribers(s.files, file.dir, c.subtype);
    TellDamaged(board::SubscriberFileName(c.subtype), subscribers);
    out["subscribers"] =
        subscribers.state == board::NetFileState::Missing
            ? nlohmann::ordered_json(nullptr)
            : nlohmann::ordered_json{{"file", Utf8(board::SubscriberFileName(c.subtype))},
                                     {"nodes", subscribers.records}};
    std::cout << out.dump(2) << "\n";
  } else {
    std::cout << Utf8(found->line) << "\n";
  }
  return 0;
}

}  // namespace

int Run(const SubRequest& req) {
  return Guard([&] { return Sub(req); });
}

}  // namespace torva::pkt
