/*
 * torva-pkt's packet commands: scan, check, dump, show and rewrite, each a thin layer
 * over the same LoadedPacket, editing and naming code as the viewer, with the viewer's
 * locks (FileAccess).  Only scan (without --dry-run) and rewrite change a packet; every
 * other command scans with a dry run whose index lives in a private temporary
 * directory, so neither the packet nor its directory changes.
 *
 * Exit status: 0 done, 1 damaged packet (check) or a failed edit, 2 unreadable input.
 */
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <filesystem>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>

#include "batch_io.h"
#include "commands.h"
#include "common/clock.h"
#include "common/cp437.h"
#include "common/dates.h"
#include "common/errors.h"
#include "common/text.h"
#include "items/item_names.h"
#include "packet/editing.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "packet/scan.h"
#include "item_lines.h"
#include "search/matching.h"
#include "search_options.h"

namespace torva::pkt {
namespace {

namespace fs = std::filesystem;
using packet::LoadedPacket;

struct Failure : std::runtime_error {
  Failure(int status, const std::string& what) : std::runtime_error(what), status(status) {}
  int status;
};

// A private directory for a dry run's index, removed with its contents.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "torva-pkt-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw Failure(2, "cannot create a temporary directory");
    path_ = pattern + "/";
  }
  ~ScratchDir() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

struct Target {
  std::string dir, name, shown;
};

Target Locate(const std::string& arg) {
  std::error_code ec;
  if (!fs::is_regular_file(arg, ec)) throw Failure(2, arg + ": no such packet file");
  const fs::path p(arg);
  std::string dir = p.parent_path().string();
  dir = dir.empty() ? "./" : dir + "/";
  return {dir, p.filename().string(), arg};
}

// The services one packet command needs, owned together.
struct Session {
  Session(bool yes, bool echo)
      : io(yes, echo), files(io, clock, resolver), packet(files, io, clock) {
    io.SetClock(&clock);
    BatchIo::CatchInterrupts();
  }
  BatchIo io;
  common::RealClock clock;
  files::PathResolver resolver{"."};
  files::FileAccess files;
  LoadedPacket packet;
  std::unique_ptr<ScratchDir> scratch;

  // Scans the packet; throws Failure(2) with the engine's own words when it cannot load.
  void Load(const Target& t, bool dryRun, uint16_t node) {
    packet::ScanOptions options;
    options.ownNode = node;
    options.dryRun = dryRun;
    if (dryRun) {
      scratch = std::make_unique<ScratchDir>();
      options.indexDirectory = scratch->path();
    }
    if (packet.Scan(t.dir, t.name, options)) return;
    std::string why = io.lastError();
    if (why.empty() && io.questions() > 0) why = "first item bad; not loaded (--yes loads it)";
    if (why.empty()) why = "cannot open";
    throw Failure(2, t.shown + ": " + why);
  }
};

// Runs a command body, turning failures into one line on standard error.
int Guard(const std::function<int()>& body) {
  try {
    return body();
  } catch (const Failure& f) {
    std::cerr << "torva-pkt: " << f.what() << "\n";
    return f.status;
  } catch (const common::ProgramExit& e) {
    return e.code() ? e.code() : 2;
  } catch (const common::RunError& e) {
    std::cerr << "torva-pkt: error " << e.number() << ": " << e.what() << "\n";
    return 2;
  }
}

std::string Text(std::string_view cp437) {
  return common::ToUtf8(cp437, false);
}

// CP437 text for a terminal: line ends become newlines, other control characters their
// PC glyphs, so the text shows what is there without driving the terminal.
std::string Visible(std::string_view cp437) {
  std::string out;
  for (size_t i = 0; i < cp437.size(); ++i) {
    const auto c = static_cast<uint8_t>(cp437[i]);
    if (c == '\r') {
      out += '\n';
      if (i + 1 < cp437.size() && cp437[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += '\n';
    } else if (c == 0) {
      out += ' ';  // the NULs that end a subtype, recipient or title
    } else {
      out += common::ToUtf8(std::string_view(&cp437[i], 1), true);
    }
  }
  return out;
}

std::string ReadText(LoadedPacket& p) {
  const auto& c = p.current();
  if (c.length <= 0) return {};
  std::string text(static_cast<size_t>(c.length), '\0');
  text.resize(p.ReadBytes(c.textPosition, text.data(), text.size()));
  return text;
}

std::string NameOf(LoadedPacket& p) {
  packet::CurrentItem item = p.current();
  return Text(items::ItemName(p, item).name);
}

}  // namespace

nlohmann::ordered_json ItemJson(LoadedPacket& p, int32_t n) {
  const packet::ItemIndex e = p.Entry(n);
  p.GetItem(n);
  const auto& c = p.current();
  const auto& h = c.header;
  return {{"number", n},
          {"position", e.position},
          {"length", e.length},
          {"mainType", e.mainType},
          {"minorType", e.minorType},
          {"method", h.method},
          {"fromSystem", e.fromSystem},
          {"fromUser", h.fromUser},
          {"toSystem", h.toSystem},
          {"toUser", h.toUser},
          {"listLength", h.listLength},
          {"destination", e.destination},
          {"destinations", c.nodes},
          {"date", h.date},
          {"age", e.age},
          {"deleted", h.Deleted()},
          {"name", NameOf(p)}};
}

// One line per item, with the item picker's columns.
std::string PickerLine(LoadedPacket& p, int32_t n) {
  const packet::ItemIndex e = p.Entry(n);
  p.GetItem(n);
  const auto& h = p.current().header;
  const bool deleted = h.Deleted();
  const std::string type =
      deleted ? "deleted" : std::to_string(e.mainType) + "/" + std::to_string(e.minorType);
  std::string from, to, age;
  if (!deleted) {
    from = "@" + std::to_string(e.fromSystem);
    to = h.listLength > 1 ? std::to_string(h.listLength) + " Nodes"
                          : "@" + std::to_string(e.destination);
    age = (e.age == packet::kAgeOverflow ? std::string("+999") : std::to_string(e.age)) +
          (e.age == 1 ? " Hour" : " Hours");
  }
  const int64_t size = int64_t{h.length} + 2 * int64_t{h.listLength};
  char line[160];
  std::snprintf(line, sizeof line, "%8d  %-9s %7s %11s %11s %6lld  ", n, type.c_str(), from.c_str(),
                to.c_str(), age.c_str(), static_cast<long long>(size));
  return line + NameOf(p);
}

namespace {

// One JSON object whose "items" array is written as it is made, one item to a line, so
// that a packet of any size prints in constant memory.  The other fields go one to a
// line before and after the items.
class ItemStream {
 public:
  ItemStream(std::ostream& out, const nlohmann::ordered_json& head) : out_(out) {
    out_ << "{";
    for (auto it = head.begin(); it != head.end(); ++it)
      out_ << "\n  " << nlohmann::json(it.key()).dump() << ": " << it.value().dump() << ",";
    out_ << "\n  \"items\": [";
  }
  void Add(const nlohmann::ordered_json& item) {
    out_ << (first_ ? "\n    " : ",\n    ") << item.dump();
    first_ = false;
  }
  void Finish(const nlohmann::ordered_json& tail) {
    out_ << (first_ ? "]" : "\n  ]");
    for (auto it = tail.begin(); it != tail.end(); ++it)
      out_ << ",\n  " << nlohmann::json(it.key()).dump() << ": " << it.value().dump();
    out_ << "\n}\n";
  }

 private:
  std::ostream& out_;
  bool first_ = true;
};

int RunScan(const std::string& file, bool json, bool dryRun, uint16_t node, bool yes) {
  const Target t = Locate(file);
  Session s(yes, !json);
  s.Load(t, dryRun, node);
  if (!json) {
    for (int32_t n = 1; n <= s.packet.itemCount(); ++n)
      std::cout << PickerLine(s.packet, n) << "\n";
    return 0;
  }
  ItemStream out(std::cout, {{"packet", t.name}, {"size", s.packet.FileSize()}});
  for (int32_t n = 1; n <= s.packet.itemCount(); ++n) out.Add(ItemJson(s.packet, n));
  out.Finish({{"log", s.io.log()}, {"messages", s.io.Notices()}});
  return 0;
}

// A fold changes a deleted item's list length and length and nothing else.
bool IsFold(const packet::OverlayWrite& w) {
  packet::ItemHeader folded = w.before;
  folded.length += 2 * static_cast<uint16_t>(w.before.listLength);
  folded.listLength = 0;
  return w.before.Deleted() && w.before.listLength != 0 && folded == w.after;
}

// 0 clean, 1 damaged, 2 unreadable.
int CheckOne(const std::string& file) {
  try {
    const Target t = Locate(file);
    Session s(true, false);
    s.Load(t, true, 0);
    const auto notices = s.io.Notices();
    const auto& writes = s.packet.overlayWrites();
    if (s.io.log().empty() && notices.empty() && writes.empty()) {
      std::cout << file << ": clean, " << s.packet.itemCount() << " items\n";
      return 0;
    }
    std::cout << file << ": damaged, " << s.packet.itemCount() << " items after recovery\n";
    for (const auto& l : s.io.log()) std::cout << "  invalid: " << l << "\n";
    for (const auto& m : notices) std::cout << "  recovery: " << m << "\n";
    for (const auto& w : writes)
      std::cout << "  would write the header at byte " << w.position
                << (IsFold(w) ? " (destination list folded into the text)"
                              : " (deleted placeholder of " + std::to_string(w.after.length) +
                                    " text bytes)")
                << "\n";
    const int64_t grown = s.packet.FileSize() - fs::file_size(file);
    if (grown > 0) std::cout << "  the file would grow by " << grown << " bytes\n";
    return 1;
  } catch (const Failure& f) {
    std::cout << f.what() << "\n";
    throw;
  }
}

int RunCheck(const std::vector<std::string>& files) {
  int status = 0;
  for (const auto& f : files) status = std::max(status, Guard([&] { return CheckOne(f); }));
  return status;
}

int RunDump(const std::string& file, bool json, bool yes) {
  const Target t = Locate(file);
  Session s(yes, false);
  s.Load(t, true, 0);
  std::optional<ItemStream> stream;
  if (json) stream.emplace(std::cout, nlohmann::ordered_json{{"packet", t.name}});
  for (int32_t n = 1; n <= s.packet.itemCount(); ++n) {
    nlohmann::ordered_json item = ItemJson(s.packet, n);
    const std::string text = ReadText(s.packet);
    if (json) {
      item["text"] = Text(text);
      stream->Add(item);
      continue;
    }
    std::cout << "=== item " << n << " of " << s.packet.itemCount() << " ===\n";
    for (auto it = item.begin(); it != item.end(); ++it)
      std::cout << it.key() << ": " << it.value().dump() << "\n";
    std::cout << "--- text (" << text.size() << " bytes) ---\n" << Visible(text) << "\n";
  }
  if (json) stream->Finish({});
  return 0;
}

int RunShow(const std::string& file, int32_t number, bool raw, bool yes) {
  const Target t = Locate(file);
  Session s(yes, false);
  s.Load(t, true, 0);
  if (number < 1 || number > s.packet.itemCount())
    throw Failure(2, t.shown + ": no item " + std::to_string(number) + " (the packet has " +
                         std::to_string(s.packet.itemCount()) + ")");
  s.packet.GetItem(number);
  const std::string text = ReadText(s.packet);
  if (raw) {
    std::cout.write(text.data(), static_cast<std::streamsize>(text.size()));
  } else {
    std::cout << Visible(common::NoColor(text));
    if (!text.empty() && text.back() != '\n') std::cout << "\n";
  }
  return 0;
}

struct Range {
  int32_t from, to;
};

Range ParseRange(const std::string& text) {
  const auto dash = text.find('-', 1);
  try {
    size_t used = 0;
    const int32_t from = std::stoi(text.substr(0, dash), &used);
    if (used != text.substr(0, dash).size() || from < 1) throw std::invalid_argument(text);
    if (dash == std::string::npos) return {from, from};
    const std::string rest = text.substr(dash + 1);
    const int32_t to = std::stoi(rest, &used);
    if (used != rest.size() || to < 1) throw std::invalid_argument(text);
    return {from, to};
  } catch (const std::logic_error&) {
    throw Failure(2, "bad item range '" + text + "' (use N or N-M)");
  }
}

// Ascending item numbers as "2, 5-9, 12"; a long list ends after kShownRanges runs.
std::string RangesText(const std::vector<int32_t>& items) {
  constexpr int kShownRanges = 20;
  std::string out;
  int runs = 0;
  for (size_t i = 0; i < items.size(); ++runs) {
    size_t j = i;
    while (j + 1 < items.size() && items[j + 1] == items[j] + 1) ++j;
    if (runs == kShownRanges) return out + ", ... (" + std::to_string(items.size() - i) + " more)";
    if (!out.empty()) out += ", ";
    out += std::to_string(items[i]);
    if (j > i) out += "-" + std::to_string(items[j]);
    i = j + 1;
  }
  return out;
}

int RunRewrite(const std::string& file, const std::vector<std::string>& deletes, uint16_t node,
               bool yes, const std::optional<search::SearchForm>& matching) {
  const Target t = Locate(file);
  std::vector<Range> ranges;
  for (const auto& d : deletes) ranges.push_back(ParseRange(d));
  if (!ranges.empty()) {
    // A range beyond the packet must fail before the scan repairs anything, so the item
    // count comes from a dry run (the real scan finds the same items).
    Session probe(yes, false);
    probe.Load(t, true, node);
    for (const Range& r : ranges)
      if (std::max(r.from, r.to) > probe.packet.itemCount())
        throw Failure(2, t.shown + ": item " + std::to_string(std::max(r.from, r.to)) +
                             " is beyond the packet's " + std::to_string(probe.packet.itemCount()) +
                             " items; nothing changed");
  }
  Session s(yes, true);
  s.Load(t, false, node);
  if (matching) {
    // Only matching items go: within the ranges when some are given, else in the whole packet.
    search::Matcher matcher(*matching, common::Stamp(s.clock));
    const packet::ItemFilter filter = [&](int32_t i) {
      return matcher.IsMatch(s.packet, i) == search::Match::Yes;
    };
    if (ranges.empty()) ranges.push_back({1, s.packet.itemCount()});
    int32_t deleted = 0;
    for (const Range& r : ranges) deleted += packet::DeleteItem(s.packet, r.from, r.to, filter);
    std::cout << t.shown << ": deleted " << deleted << " matching item" << (deleted == 1 ? "" : "s")
              << "\n";
  } else {
    for (const Range& r : ranges) packet::DeleteItem(s.packet, r.from, r.to);
  }
  const packet::RewriteResult result = packet::Rewrite(s.packet);
  using packet::RewriteOutcome;
  switch (result.outcome) {
    case RewriteOutcome::Rewritten:
    case RewriteOutcome::Removed: {
      std::cout << t.shown << ": kept " << result.kept << " items, dropped "
                << result.dropped.size();
      if (!result.dropped.empty()) std::cout << ": " << RangesText(result.dropped);
      if (result.outcome == RewriteOutcome::Removed)
        std::cout << "\n" << t.shown << ": nothing was kept; the packet file was removed\n";
      else
        std::cout << "\n" << t.shown << ": " << result.size << " bytes\n";
      return 0;
    }
    default:
      throw Failure(1, t.shown + ": not rewritten, the packet is unchanged" +
                           (s.io.lastError().empty() ? "" : " (" + s.io.lastError() + ")"));
  }
}

struct Flags {
  bool json = false, dryRun = false, yes = false, raw = false;
  uint16_t node = 0;
  int32_t number = 0;
  std::string file;
  std::vector<std::string> files, deletes;
  bool deleteMatching = false;
  Criteria criteria;
};

// --delete-matching's form; the criteria belong to it and it needs at least one.
std::optional<search::SearchForm> MatchingForm(const Flags& f) {
  if (!f.deleteMatching) {
    if (AnyCriterion(f.criteria)) throw Failure(2, "search criteria need --delete-matching");
    return std::nullopt;
  }
  if (!AnyCriterion(f.criteria))
    throw Failure(2, "--delete-matching needs at least one criterion (see rewrite --help)");
  try {
    return FormOf(f.criteria);
  } catch (const std::invalid_argument& e) {
    throw Failure(2, e.what());
  }
}

}  // namespace

void RegisterPacketCommands(CLI::App& app, CommandList& out) {
  auto flags = std::make_shared<Flags>();
  Flags& f = *flags;

  CLI::App* scan =
      app.add_subcommand("scan", "Pre-scan a packet as loading does, recovery included");
  scan->add_flag("--json", f.json, "Print one JSON object");
  scan->add_flag("--dry-run", f.dryRun, "Change nothing in the file");
  scan->add_option("--node", f.node, "This system's node number for placeholders")
      ->check(CLI::Range(0, 65535));
  scan->add_flag("--yes", f.yes, "Load a packet whose first item is bad");
  scan->add_option("PACKET", f.file, "Packet file")->required();
  out.push_back({scan, [flags] {
                   return Guard([&] {
                     return RunScan(flags->file, flags->json, flags->dryRun, flags->node,
                                    flags->yes);
                   });
                 }});

  CLI::App* check = app.add_subcommand("check", "Report damage and what recovery would do");
  check->add_option("PACKET", f.files, "Packet files")->required();
  out.push_back({check, [flags] { return RunCheck(flags->files); }});

  CLI::App* dump = app.add_subcommand("dump", "Every item's header fields and text");
  dump->add_flag("--json", f.json, "Print one JSON object");
  dump->add_flag("--yes", f.yes, "Read a packet whose first item is bad");
  dump->add_option("PACKET", f.file, "Packet file")->required();
  out.push_back({dump, [flags] {
                   return Guard([&] { return RunDump(flags->file, flags->json, flags->yes); });
                 }});

  CLI::App* show = app.add_subcommand("show", "The text of one item");
  show->add_option("PACKET", f.file, "Packet file")->required();
  show->add_option("N", f.number, "Item number")->required();
  show->add_flag("--raw", f.raw, "The text's bytes unchanged");
  show->add_flag("--yes", f.yes, "Read a packet whose first item is bad");
  out.push_back({show, [flags] {
                   return Guard(
                       [&] { return RunShow(flags->file, flags->number, flags->raw, flags->yes); });
                 }});

  CLI::App* rewrite = app.add_subcommand("rewrite", "Delete items and rewrite the packet");
  rewrite->add_option("PACKET", f.file, "Packet file")->required();
  rewrite->add_option("--delete", f.deletes, "Items to delete, such as 3-7 or 12");
  rewrite->add_option("--node", f.node, "This system's node number for placeholders")
      ->check(CLI::Range(0, 65535));
  rewrite->add_flag("--yes", f.yes, "Load a packet whose first item is bad");
  rewrite->add_flag("--delete-matching", f.deleteMatching,
                    "Delete the items matching the criteria below (within --delete ranges)");
  AddCriteriaOptions(*rewrite, f.criteria);
  out.push_back({rewrite, [flags] {
                   return Guard([&] {
                     return RunRewrite(flags->file, flags->deletes, flags->node, flags->yes,
                                       MatchingForm(*flags));
                   });
                 }});
}

}  // namespace torva::pkt
