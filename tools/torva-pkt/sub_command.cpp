/*
 * torva-pkt sub: the SUBS.* line that the viewer's sub information (ALT+U) finds for an
 * item, looked up in the packet's own directory (the network directory), with the same
 * cleaning, host test and file order.  Read-only: the packet is scanned in a dry run
 * with its index in a private temporary directory.
 *
 * Exit status: 0 found, 1 no line (no SUBS.* files, no matching line, or an item that
 * belongs to no sub), 2 unreadable input.
 */
#include "sub_command.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>
#include <variant>

#include "batch_io.h"
#include "board/subs.h"
#include "command_support.h"
#include "commands.h"
#include "common/clock.h"
#include "common/cp437.h"
#include "common/errors.h"
#include "common/text.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "packet/scan.h"

namespace torva::pkt {

namespace {

namespace fs = std::filesystem;

std::string Utf8(std::string_view cp437) {
  return common::ToUtf8(cp437, false);
}

std::string Hex8(uint32_t v) {
  char buf[9];
  std::snprintf(buf, sizeof buf, "%08X", v);
  return buf;
}

nlohmann::ordered_json Json(const items::FlinkRecord& r) {
  return {{"kind", "FLINK"},
          {"originNode", r.originNode},
          {"fromNode", r.fromNode},
          {"blockNumber", r.blockNumber},
          {"blockCount", r.blockCount},
          {"fromNetwork", Utf8(r.fromNet)},
          {"originNetwork", Utf8(r.originNet)}};
}

nlohmann::ordered_json Json(const items::LinkerRecord& r) {
  return {{"kind", "LINKER"},
          {"network", Utf8(r.network)},
          {"fileName", Utf8(r.fileName)},
          {"description", Utf8(r.description)},
          {"blockNumber", r.blockNumber},
          {"blockCount", r.blockCount}};
}

nlohmann::ordered_json Json(const items::PackScanRecord& r) {
  return {{"kind", "PACKSCAN"},
          {"fileName", Utf8(r.fileName)},
          {"size", r.size},
          {"date", r.date},
          {"description", Utf8(r.description)},
          {"crc32", Hex8(r.crc)},
          {"mainType", r.mainType},
          {"minorType", r.minorType},
          {"blockNumber", r.blockNumber},
          {"blockCount", r.blockCount},
          {"remark", Utf8(r.remark)},
          {"toNetwork", Utf8(r.destNet)},
          {"toNode", r.destNode},
          {"toUser", r.destUser},
          {"fromNetwork", Utf8(r.sourceNet)},
          {"fromNode", r.sourceNode},
          {"fromUser", r.sourceUser}};
}

std::string DirectoryOf(const std::string& file) {
  std::error_code ec;
  if (!fs::is_regular_file(file, ec)) throw Failure(2, file + ": no such packet file");
  const std::string dir = fs::path(file).parent_path().string();
  return dir.empty() ? "./" : dir + "/";
}

// The packet, scanned in a dry run; the index goes before the scratch directory does.
class ReadOnlyPacket {
 public:
  explicit ReadOnlyPacket(const std::string& file)
      : dir_(DirectoryOf(file)), io_(false, false), files_(io_, clock_, resolver_) {
    io_.SetClock(&clock_);
    BatchIo::CatchInterrupts();
    packet::ScanOptions options{.ownNode = 0, .dryRun = true, .indexDirectory = scratch_.path()};
    if (!packet_.Scan(dir_, fs::path(file).filename().string(), options)) {
      const std::string why = io_.lastError();
      throw Failure(2, file + ": " + (why.empty() ? "cannot load" : why));
    }
  }

  const std::string& dir() const { return dir_; }
  files::FileAccess& files() { return files_; }
  BatchIo& io() { return io_; }
  packet::LoadedPacket& packet() { return packet_; }

 private:
  std::string dir_;
  ScratchDir scratch_;
  BatchIo io_;
  common::RealClock clock_;
  files::PathResolver resolver_{"."};
  files::FileAccess files_;
  packet::LoadedPacket packet_{files_, io_, clock_};
};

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

int RunSub(const std::string& file, int32_t number, bool json) {
  ReadOnlyPacket p(file);
  if (number < 1 || number > p.packet().itemCount())
    throw Failure(2, file + ": no item " + std::to_string(number) + " (the packet has " +
                         std::to_string(p.packet().itemCount()) +
                         (p.packet().itemCount() == 1 ? " item)" : " items)"));
  if (!p.packet().GetItem(number))
    throw Failure(2, file + ": cannot read item " + std::to_string(number));
  const packet::CurrentItem& c = p.packet().current();
  if (!board::BelongsToSub(c.mainType))
    throw Failure(1, file + ": item " + std::to_string(number) + " (main type " +
                         std::to_string(c.mainType) + ") does not belong to a sub");
  const std::vector<std::string> names = board::ListSubsFiles(p.files(), p.dir());
  if (names.empty()) throw Failure(1, "no SUBS.* files in " + p.dir());
  const board::SubQuery query{c.subtype, c.mainType, c.toSystem, c.fromSystem};
  const auto found = board::FindSubLine(p.files(), p.io(), p.dir(), names, query);
  const std::string sub = common::Upper(c.subtype);
  if (!found) throw Failure(1, "no data found for subtype " + Utf8(sub));
  if (json)
    std::cout << SubJson(*found, sub).dump(2) << "\n";
  else
    std::cout << Utf8(found->line) << "\n";
  return 0;
}

struct SubFlagsIn {
  std::string file;
  int32_t number = 0;
  bool json = false;
};

}  // namespace

nlohmann::ordered_json RecordJson(const items::ExtRecord& record) {
  return std::visit([](const auto& r) { return Json(r); }, record);
}

void RegisterSubCommand(CLI::App& app, CommandList& out) {
  auto flags = std::make_shared<SubFlagsIn>();
  CLI::App* sub = app.add_subcommand("sub", "The SUBS.* line of a post's sub, as ALT+U finds it");
  sub->add_option("PACKET", flags->file, "Packet file (its directory holds the SUBS.* lists)")
      ->required();
  sub->add_option("N", flags->number, "Item number")->required();
  sub->add_flag("--json", flags->json, "Print the line's fields as one JSON object");
  out.push_back({sub, [flags] {
                   return Guard([&] { return RunSub(flags->file, flags->number, flags->json); });
                 }});
}

}  // namespace torva::pkt
