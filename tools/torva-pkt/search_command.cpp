/*
 * torva-pkt search: the items of a packet that match criteria given as options, in the
 * syntax of the viewer's search form, tested by the same Matcher.  The packet is read
 * with a dry run whose index lives in a private temporary directory, so nothing changes.
 * Like grep: exit 0 when some item matched, 1 when none did, 2 when the packet cannot
 * be read or a criterion is invalid.
 */
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "batch_io.h"
#include "command_support.h"
#include "commands.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/errors.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "item_lines.h"
#include "output.h"
#include "packet/scan.h"
#include "search/matching.h"
#include "search_options.h"

namespace torva::pkt {
namespace {

namespace fs = std::filesystem;
using search::Field;

struct OptionField {
  const char* name;
  std::optional<std::string> Criteria::*value;
  Field field;
};
constexpr OptionField kOptions[] = {
    {"--main-type", &Criteria::mainType, Field::MainType},
    {"--minor-type", &Criteria::minorType, Field::MinorType},
    {"--subtype", &Criteria::subtype, Field::Subtype},
    {"--from", &Criteria::from, Field::From},
    {"--to", &Criteria::to, Field::To},
    {"--age", &Criteria::age, Field::Age},
    {"--size", &Criteria::size, Field::Size},
    {"--method", &Criteria::method, Field::Method},
    {"--text", &Criteria::text, Field::Text},
};

std::string Help(Field field) {
  switch (field) {
    case Field::Subtype:
    case Field::Text:
    case Field::From:
    case Field::To:
      return std::string(search::AcceptedText(field));
    default:
      return "[=|<|<=|>|>=|<>]N with N " + std::string(search::AcceptedText(field));
  }
}

struct SearchFlags {
  Criteria criteria;
  bool json = false, count = false, yes = false;
  std::string file;
};

int Fail(const std::string& text) {
  std::cerr << "torva-pkt: " << text << "\n";
  return 2;
}

int RunSearch(const SearchFlags& f) {
  search::SearchForm form;
  try {
    form = FormOf(f.criteria);
  } catch (const std::invalid_argument& e) {
    return Fail(e.what());
  }
  if (search::CountSFlags(form) == 0)
    return Fail("search: no criteria given (see torva-pkt search --help)");
  std::error_code ec;
  const fs::file_status st = fs::status(f.file, ec);
  if (fs::exists(st) && !fs::is_regular_file(st)) return Fail(f.file + ": not a packet file");
  if (!fs::is_regular_file(st)) return Fail(f.file + ": no such packet file");
  const fs::path path(f.file);
  const std::string dir = path.parent_path().empty() ? "./" : path.parent_path().string() + "/";

  BatchIo io(f.yes, false);
  common::RealClock clock;
  io.SetClock(&clock);
  BatchIo::CatchInterrupts();
  files::PathResolver resolver{"."};
  files::FileAccess files(io, clock, resolver);
  packet::LoadedPacket packet(files, io, clock);
  const ScratchDir scratch;
  packet::ScanOptions options;
  options.dryRun = true;
  options.indexDirectory = scratch.path();
  if (!packet.Scan(dir, path.filename().string(), options)) {
    std::string why = io.lastError();
    if (why.empty() && io.questions() > 0) why = "first item bad; not loaded (--yes reads it)";
    return Fail(f.file + ": " + (why.empty() ? "cannot open" : why));
  }
  search::Matcher matcher(form, common::Stamp(clock));
  Output out;
  ItemLines lines(packet);
  int64_t matched = 0;
  const bool read = matcher.ForEachMatch(packet, [&](int32_t n) {
    ++matched;
    if (f.count) return;
    lines.Append(out.buffer(), n, f.json);
    out.Spill();
  });
  out.Flush();
  if (!read) return Fail(f.file + ": unable to read packet");
  if (f.count) std::cout << matched << "\n";
  return matched > 0 ? 0 : 1;
}

}  // namespace

void AddCriteriaOptions(CLI::App& sub, Criteria& c) {
  for (const OptionField& o : kOptions)
    sub.add_option(o.name, c.*(o.value), Help(o.field))->type_name("VALUE");
  sub.add_flag("--deleted", c.deleted, "Search deleted items too");
  sub.add_flag("--all", c.all, "An item must meet every criterion (default: any one)");
}

bool AnyCriterion(const Criteria& c) {
  for (const OptionField& o : kOptions)
    if (c.*(o.value)) return true;
  return false;
}

search::SearchForm FormOf(const Criteria& c) {
  search::SearchForm form;
  for (const OptionField& o : kOptions) {
    const std::optional<std::string>& value = c.*(o.value);
    if (!value) continue;
    if (search::ApplyField(form, o.field, *value) != search::Applied::Set)
      throw std::invalid_argument(std::string(o.name) + " '" + *value + "': expected " +
                                  Help(o.field));
  }
  form.includeDeleted = c.deleted ? search::kSet : 0;
  form.matchOnAll = c.all ? search::kSet : 0;
  return form;
}

void RegisterSearchCommand(CLI::App& app, CommandList& out) {
  auto flags = std::make_shared<SearchFlags>();
  CLI::App* sub = app.add_subcommand(
      "search", "Items matching criteria, in the syntax of the viewer's search form (F10)");
  sub->add_option("PACKET", flags->file, "Packet file")->required();
  AddCriteriaOptions(*sub, flags->criteria);
  sub->add_flag("--json", flags->json, "One JSON object per matching item, as scan --json's items");
  sub->add_flag("--count", flags->count, "Only the number of matching items");
  sub->add_flag("--yes", flags->yes, "Read a packet whose first item is bad");
  sub->footer(
      "Exit status: 0 some item matched, 1 none did, 2 unreadable packet or invalid criteria.");
  out.push_back({sub, [flags] { return Guard([&] { return RunSearch(*flags); }); }});
}

}  // namespace torva::pkt
