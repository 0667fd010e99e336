/*
 * torva-pkt's packet commands: scan, check, dump, show and rewrite, each a thin layer
 * over the same LoadedPacket, editing and naming code as the viewer, with the viewer's
 * locks (FileAccess).  Only scan (without --dry-run) and rewrite change a packet; every
 * other command scans with a dry run whose index lives in a private temporary
 * directory, so neither the packet nor its directory changes.
 *
 * Exit status: 0 done, 1 damaged packet (check) or a failed edit, 2 unreadable input (for
 * check also bytes that hold no item at all).
 */
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iostream>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <stdexcept>

#include "batch_io.h"
#include "command_support.h"
#include "commands.h"
#include "common/clock.h"
#include "common/cp437.h"
#include "common/dates.h"
#include "common/errors.h"
#include "common/text.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "files/work_files.h"
#include "item_lines.h"
#include "items/item_names.h"
#include "output.h"
#include "packet/editing.h"
#include "packet/packet_format.h"
#include "packet/scan.h"
#include "render_command.h"
#include "search/matching.h"
#include "search_options.h"
#include "sub_command.h"

namespace torva::pkt {
namespace {

namespace fs = std::filesystem;
using packet::LoadedPacket;

std::string Plural(int64_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

struct Target {
  std::string dir, name, shown;
};

Target Locate(const std::string& arg) {
  std::error_code ec;
  const fs::file_status st = fs::status(arg, ec);
  if (fs::is_directory(st)) throw Failure(2, arg + ": not a packet file (a directory)");
  if (fs::exists(st) && !fs::is_regular_file(st))
    throw Failure(2, arg + ": not a packet file (not a regular file)");
  if (!fs::is_regular_file(st)) throw Failure(2, arg + ": no such packet file");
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
  // A rewrite's load holds the packet whole and writes nothing into it.
  void Load(const Target& t, bool dryRun, uint16_t node, bool forRewrite = false,
            std::function<void(int32_t)> onIndexed = {}) {
    packet::ScanOptions options;
    options.onIndexed = std::move(onIndexed);
    options.ownNode = node;
    options.dryRun = dryRun || forRewrite;
    options.forRewrite = forRewrite;
    if (options.dryRun) {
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

// Reads items in file order for listings and dumps through the packet's own GetItem,
// with the reads of a walk and buffers kept from item to item.
class ItemReader {
 public:
  explicit ItemReader(LoadedPacket& p) : p_(p), walk_(p) {}

  // GetItem(n) and the entry; false when the item cannot be read.
  bool Read(int32_t n) {
    entry_ = p_.Entry(n);
    return p_.GetItem(n);
  }
  const packet::ItemIndex& entry() const { return entry_; }
  const packet::CurrentItem& item() const { return p_.current(); }

  // The item's name (CP437), named on a copy so the current values stay as read.
  const std::string& Name() {
    scratch_ = p_.current();
    name_ = items::ItemName(p_, scratch_).name;
    return name_;
  }

  // The current item's text (CP437).
  std::string_view Text() {
    const auto& c = p_.current();
    if (c.length <= 0) return {};
    text_.resize(static_cast<size_t>(c.length));
    text_.resize(p_.ReadBytes(c.textPosition, text_.data(), text_.size()));
    return text_;
  }

  // The fields of the item as `dump` and `scan --json` give them, in this order: the
  // members of a compact JSON object, or one "key: value" line each.
  void AppendFields(std::string& out, bool json) {
    const packet::ItemIndex& e = entry_;
    const auto& c = p_.current();
    const auto& h = c.header;
    bool first = true;
    auto key = [&](std::string_view k) {
      if (json) {
        if (!first) out.push_back(',');
        out.push_back('"');
        out += k;
        out += "\":";
      } else {
        out += k;
        out += ": ";
      }
      first = false;
    };
    auto end = [&] {
      if (!json) out.push_back('\n');
    };
    auto number = [&](std::string_view k, int64_t v) {
      key(k);
      AppendNumber(out, v);
      end();
    };
    number("number", c.number);
    number("position", e.position);
    number("length", e.length);
    number("mainType", e.mainType);
    number("minorType", e.minorType);
    number("method", h.method);
    number("fromSystem", e.fromSystem);
    number("fromUser", h.fromUser);
    number("toSystem", h.toSystem);
    number("toUser", h.toUser);
    number("listLength", h.listLength);
    number("destination", e.destination);
    key("destinations");
    AppendJsonArray(out, c.nodes);
    end();
    number("date", h.date);
    key("dateText");
    char date[common::kDateTextSize + 2] = {'"'};
    common::WriteDateText(h.date, date + 1);
    date[common::kDateTextSize + 1] = '"';
    out.append(date, sizeof date);
    end();
    number("age", e.age);
    key("deleted");
    out += h.Deleted() ? "true" : "false";
    end();
    key("name");
    std::string_view name = Name();
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);  // the display's blank
    AppendJsonString(out, name);
    end();
  }

 private:
  LoadedPacket& p_;
  packet::ItemWalk walk_;
  packet::ItemIndex entry_;
  packet::CurrentItem scratch_;
  std::string name_, text_;
};

// A short piece of a line, made without allocating.
class Piece {
 public:
  Piece& operator<<(std::string_view text) {
    const size_t n = std::min(text.size(), sizeof data_ - size_);
    std::memcpy(data_ + size_, text.data(), n);
    size_ += n;
    return *this;
  }
  Piece& operator<<(int64_t value) {
    size_ =
        static_cast<size_t>(std::to_chars(data_ + size_, data_ + sizeof data_, value).ptr - data_);
    return *this;
  }
  std::string_view view() const { return {data_, size_}; }

 private:
  char data_[40];
  size_t size_ = 0;
};

// A line's fixed columns, made in place and appended whole.
class Columns {
 public:
  // The text right-aligned (or left-aligned) in width, never cut, as printf pads.
  Columns& Pad(std::string_view text, size_t width, bool left = false) {
    const size_t fill = text.size() < width ? width - text.size() : 0;
    if (!left) Blanks(fill);
    std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
    if (left) Blanks(fill);
    return *this;
  }
  Columns& Blanks(size_t n) {
    std::memset(data_ + size_, ' ', n);
    size_ += n;
    return *this;
  }
  std::string_view view() const { return {data_, size_}; }

 private:
  char data_[6 * (40 + 11) + 8];  // six pieces of at most 40 characters in their columns
  size_t size_ = 0;
};

// One line per item, with the item picker's columns.
void AppendPickerLine(std::string& out, ItemReader& r) {
  const packet::ItemIndex& e = r.entry();
  const auto& h = r.item().header;
  const bool deleted = h.Deleted();
  Piece type, from, to, age, number, size;
  number << int64_t{r.item().number};
  size << int64_t{h.length} + 2 * int64_t{h.listLength};
  if (deleted) {
    type << "deleted";
  } else {
    type << int64_t{e.mainType} << "/" << int64_t{e.minorType};
    from << "@" << int64_t{e.fromSystem};
    if (h.listLength > 1)
      to << int64_t{h.listLength} << " Nodes";
    else
      to << "@" << int64_t{e.destination};
    if (e.age == packet::kAgeOverflow)
      age << "+999";
    else
      age << int64_t{e.age};
    age << (e.age == 1 ? " Hour" : " Hours");
  }
  Columns line;
  line.Pad(number.view(), 8).Blanks(2).Pad(type.view(), 9, true).Blanks(1);
  line.Pad(from.view(), 7).Blanks(1).Pad(to.view(), 11).Blanks(1);
  line.Pad(age.view(), 11).Blanks(1).Pad(size.view(), 6).Blanks(2);
  out += line.view();
  // A subtype name is the packet's bytes: shown as glyphs it cannot drive the terminal.
  common::AppendUtf8(out, r.Name(), true);
}

}  // namespace

struct ItemLines::Reader : ItemReader {
  using ItemReader::ItemReader;
};

ItemLines::ItemLines(LoadedPacket& p) : reader_(std::make_unique<Reader>(p)) {}
ItemLines::~ItemLines() = default;

void ItemLines::Append(std::string& out, int32_t n, bool json) {
  reader_->Read(n);
  if (json) {
    out.push_back('{');
    reader_->AppendFields(out, true);
    out.push_back('}');
  } else {
    AppendPickerLine(out, *reader_);
  }
  out.push_back('\n');
}

namespace {

// One JSON object whose "items" array is written as it is made, one item to a line, so
// that a packet of any size prints in constant memory.  The other fields go one to a
// line before and after the items.
class ItemStream {
 public:
  ItemStream(Output& out, const nlohmann::ordered_json& head) : out_(out) {
    out_ << "{";
    for (auto it = head.begin(); it != head.end(); ++it)
      out_ << "\n  " << nlohmann::json(it.key()).dump() << ": " << it.value().dump() << ",";
    out_ << "\n  \"items\": [";
  }
  // Starts the next item; the caller appends the object to out.buffer().
  std::string& Next() {
    out_ << (first_ ? "\n    " : ",\n    ");
    first_ = false;
    return out_.buffer();
  }
  void Finish(const nlohmann::ordered_json& tail) {
    out_ << (first_ ? "]" : "\n  ]");
    for (auto it = tail.begin(); it != tail.end(); ++it)
      out_ << ",\n  " << nlohmann::json(it.key()).dump() << ": " << it.value().dump();
    out_ << "\n}\n";
  }

 private:
  Output& out_;
  bool first_ = true;
};

// A fold changes a deleted item's list length and length and nothing else.  The header
// before may be any bytes recovery wrote over, so the sum is taken in 64 bits.
bool IsFold(const packet::OverlayWrite& w) {
  if (!w.before.Deleted() || w.before.listLength == 0) return false;
  const int64_t length =
      int64_t{w.before.length} + 2 * int64_t{static_cast<uint16_t>(w.before.listLength)};
  if (length > std::numeric_limits<int32_t>::max()) return false;  // never folded
  packet::ItemHeader folded = w.before;
  folded.length = static_cast<int32_t>(length);
  folded.listLength = 0;
  return folded == w.after;
}

// One header the scan wrote (or would write): "would write the header at byte 30
// (deleted placeholder of 76 text bytes)".
std::string RepairLine(const packet::OverlayWrite& w, bool dryRun) {
  return std::string(dryRun ? "would write" : "wrote") + " the header at byte " +
         std::to_string(w.position) +
         (IsFold(w) ? " (destination list folded into the text)"
                    : " (deleted placeholder of " + Plural(w.after.length, "text byte") + ")");
}

// All the scan changed, in one line: "repaired: 1 placeholder of 100 bytes, file grew by
// 22 bytes" (placeholders with their headers); with a dry run what it would change.
std::string RepairSummary(const std::vector<packet::OverlayWrite>& writes, int64_t grown,
                          bool dryRun) {
  int64_t placeholders = 0, bytes = 0, folds = 0;
  for (const auto& w : writes) {
    if (IsFold(w)) {
      ++folds;
    } else {
      ++placeholders;
      bytes += packet::kItemHeaderSize + int64_t{w.after.length};  // as the scan's lines count
    }
  }
  std::vector<std::string> parts;
  if (placeholders > 0)
    parts.push_back(Plural(placeholders, "placeholder") + " of " + Plural(bytes, "byte"));
  if (folds > 0) parts.push_back(Plural(folds, "destination list") + " folded");
  if (grown > 0)
    parts.push_back(std::string(dryRun ? "file would grow by " : "file grew by ") +
                    Plural(grown, "byte"));
  if (parts.empty()) return dryRun ? "would repair nothing" : "repaired nothing";
  std::string out = dryRun ? "would repair: " : "repaired: ";
  for (size_t i = 0; i < parts.size(); ++i) out += (i ? ", " : "") + parts[i];
  return out;
}

// How often a walk over the items looks for an interrupt.
constexpr int32_t kTickItems = 1024;

void ReportScanWrites(Session& s, int64_t before, bool dryRun, bool json) {
  // What the scan changed goes beside its progress, so the listing stays the listing.  A
  // real scan's progress has told each change already, in the engine's words.
  if (dryRun || json)
    for (const auto& w : s.packet.scanWrites()) std::cerr << RepairLine(w, dryRun) << "\n";
  std::cerr << RepairSummary(s.packet.scanWrites(), s.packet.FileSize() - before, dryRun) << "\n";
}

int RunScan(const std::string& file, bool json, bool dryRun, uint16_t node, bool yes) {
  const Target t = Locate(file);
  Session s(yes, !json);
  const auto before = static_cast<int64_t>(fs::file_size(t.shown));
  Output out;
  if (!json) {
    // The listing is made while the scan walks the packet, from the bytes the scan has
    // just mapped; an item's line is written once the next item shows that recovery will
    // not replace it.
    ItemLines lines(s.packet);
    int32_t heldItem = 0;
    size_t heldStart = 0;  // where the held item's line starts in the output buffer
    s.Load(t, dryRun, node, false, [&](int32_t n) {
      if (n == heldItem) {
        out.buffer().resize(heldStart);
      } else {
        out.Spill();  // every line in the buffer is final now
        heldItem = n;
        heldStart = out.buffer().size();
      }
      lines.Append(out.buffer(), n, false);
    });
    out.Flush();
    ReportScanWrites(s, before, dryRun, json);
    return 0;
  }
  // The head of the JSON holds the size the scan leaves, so its items follow the scan.
  s.Load(t, dryRun, node);
  ReportScanWrites(s, before, dryRun, json);
  ItemReader reader(s.packet);
  ItemStream stream(out, {{"packet", t.name}, {"size", s.packet.FileSize()}});
  for (int32_t n = 1; n <= s.packet.itemCount(); ++n) {
    if (n % kTickItems == 0) s.io.Tick();
    reader.Read(n);
    std::string& b = stream.Next();
    b.push_back('{');
    reader.AppendFields(b, true);
    b.push_back('}');
    out.Spill();
  }
  stream.Finish({{"log", s.io.log()}, {"messages", s.io.Notices()}});
  out.Flush();
  return 0;
}

// True when every item the scan found is a placeholder it wrote: the bytes hold no item.
bool HoldsNoItem(LoadedPacket& p) {
  std::set<int64_t> placeholders;
  for (const auto& w : p.scanWrites())
    if (!IsFold(w)) placeholders.insert(w.position);
  for (int32_t n = 1; n <= p.itemCount(); ++n)
    if (!placeholders.contains(p.Entry(n).position)) return false;
  return true;
}

// 0 clean, 1 damaged, 2 unreadable or holding no item.
int CheckOne(const std::string& file) {
  const Target t = Locate(file);
  Session s(true, false);
  s.Load(t, true, 0);
  const auto notices = s.io.Notices();
  const auto& writes = s.packet.scanWrites();
  if (HoldsNoItem(s.packet)) throw Failure(2, t.shown + ": holds no item at all; not a packet");
  Output out;
  if (s.io.log().empty() && notices.empty() && writes.empty()) {
    out << file << ": clean, " << Plural(s.packet.itemCount(), "item") << "\n";
    return 0;
  }
  out << file << ": damaged, " << Plural(s.packet.itemCount(), "item") << " after recovery\n";
  for (const auto& l : s.io.log()) out << "  invalid: " << l << "\n";
  for (const auto& m : notices) out << "  recovery: " << m << "\n";
  for (const auto& w : writes) out << "  " << RepairLine(w, true) << "\n";
  const int64_t grown = s.packet.FileSize() - static_cast<int64_t>(fs::file_size(file));
  if (grown > 0) out << "  the file would grow by " << Plural(grown, "byte") << "\n";
  return 1;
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
  Output out;
  ItemReader reader(s.packet);
  std::optional<ItemStream> stream;
  if (json) stream.emplace(out, nlohmann::ordered_json{{"packet", t.name}});
  const std::string count = std::to_string(s.packet.itemCount());
  for (int32_t n = 1; n <= s.packet.itemCount(); ++n) {
    if (n % kTickItems == 0) s.io.Tick();
    reader.Read(n);
    const std::string_view text = reader.Text();
    if (json) {
      std::string& b = stream->Next();
      b.push_back('{');
      reader.AppendFields(b, true);
      b += ",\"text\":";
      AppendJsonString(b, text);
      b.push_back('}');
      out.Spill();
      continue;
    }
    std::string& b = out.buffer();
    b += "=== item ";
    AppendNumber(b, n);
    b += " of ";
    b += count;
    b += " ===\n";
    reader.AppendFields(b, false);
    b += "--- text (";
    AppendNumber(b, static_cast<int64_t>(text.size()));
    b += " bytes) ---\n";
    // The fields of a message's head end in NUL and CR LF: shown as marks, they tell
    // where a title ends and an author begins.
    const auto& item = reader.item();
    const size_t head =
        packet::HasMessageHead(item.mainType)
            ? packet::ReadMessageHead(
                  item.mainType, item.minorType,
                  std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()))
                  .bodyStart
        : packet::SubtypeSourceOf(item.mainType, item.minorType) == packet::SubtypeSource::Named
            ? static_cast<size_t>(item.textProperPosition - item.textPosition)
            : 0;
    // A head that runs to the end of the text is no head (a text without its NULs).
    const size_t marked = head < text.size() ? head : 0;
    AppendMarked(b, text.substr(0, marked));
    AppendVisible(b, text.substr(marked));
    b.push_back('\n');
    out.Spill();
  }
  if (json) stream->Finish({});
  out.Flush();
  return 0;
}

int RunShow(const std::string& file, int32_t number, bool raw, bool json, bool yes,
            const RenderOptions& render) {
  const Target t = Locate(file);
  Session s(yes, false);
  s.Load(t, true, 0);
  if (number < 1 || number > s.packet.itemCount())
    throw Failure(2, t.shown + ": no item " + std::to_string(number) + " (the packet has " +
                         Plural(s.packet.itemCount(), "item") + ")");
  if (render.render) return RenderItem(s.packet, number, render, std::cout);
  Output out;
  ItemReader reader(s.packet);
  reader.Read(number);
  const std::string_view text = reader.Text();
  if (json) {
    // One object as dump --json gives each item, with the record of a special item.
    std::string& b = out.buffer();
    b.push_back('{');
    reader.AppendFields(b, true);
    b += ",\"text\":";
    AppendJsonString(b, text);
    if (const auto record = items::ReadExtRecord(s.packet)) {
      b += ",\"record\":";
      b += RecordJson(*record).dump();
    }
    b += "}\n";
  } else if (raw) {
    out << text;
  } else {
    AppendVisible(out.buffer(), common::NoColor(text));
    if (!text.empty() && text.back() != '\n') out << "\n";
  }
  out.Flush();
  return 0;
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

// The items of the ranges (of the whole packet without ranges) that match the form, as
// runs for the rewrite to leave out; `deleted` counts those not deleted already.
std::vector<packet::ItemRange> MatchingRuns(LoadedPacket& p, const search::SearchForm& form,
                                            const std::vector<packet::ItemRange>& within,
                                            int32_t& deleted) {
  const auto inside = [&](int32_t n) {
    if (within.empty()) return true;
    for (const packet::ItemRange& r : within)
      if (n >= std::min(r.from, r.to) && n <= std::max(r.from, r.to)) return true;
    return false;
  };
  std::vector<packet::ItemRange> runs;
  search::Matcher matcher(form, common::Stamp(p.clock()));
  const bool read = matcher.ForEachMatch(p, [&](int32_t n) {
    if (!inside(n)) return;
    if (!p.ReadHeader(p.Entry(n).position).Deleted()) ++deleted;
    if (!runs.empty() && runs.back().to == n - 1)
      runs.back().to = n;
    else
      runs.push_back({n, n});
  });
  if (!read) throw Failure(2, p.name() + ": unable to read packet; nothing changed");
  return runs;
}

// The load writes nothing: the scan's repairs and the deletions take effect in the
// rewrite only, which writes the packet in place under its lock, so an ending at any
// moment leaves the old packet byte for byte or a journal from which the next load
// finishes the new one.
int RunRewrite(const std::string& file, const std::vector<std::string>& deletes, uint16_t node,
               bool yes, const std::optional<search::SearchForm>& matching) {
  const Target t = Locate(file);
  packet::RewriteOptions options;
  for (const auto& d : deletes) options.deletions.push_back(ParseItemRange(d));
  Session s(yes, true);
  BatchIo::OnlyTicksEnd();
  packet::RewriteResult result;
  try {
    try {
      s.Load(t, false, node, true);
    } catch (const Failure& f) {
      throw Failure(f.status, std::string(f.what()) + " (not rewritten, the packet is unchanged)");
    }
    for (const packet::ItemRange& r : options.deletions)
      if (std::max(r.from, r.to) > s.packet.itemCount())
        throw Failure(2, t.shown + ": item " + std::to_string(std::max(r.from, r.to)) +
                             " is beyond the packet's " + Plural(s.packet.itemCount(), "item") +
                             "; nothing changed");
    if (matching) {
      int32_t deleted = 0;
      options.deletions = MatchingRuns(s.packet, *matching, options.deletions, deleted);
      std::cout << t.shown << ": deleted " << Plural(deleted, "matching item") << "\n";
    }
    result = packet::Rewrite(s.packet, options);
  } catch (const common::ProgramExit&) {
    // Interrupted, or a failure already reported: the copy never replaced the packet.
    std::cerr << "torva-pkt: " << t.shown << ": not rewritten, the packet is unchanged\n";
    throw;
  }
  using packet::RewriteOutcome;
  switch (result.outcome) {
    case RewriteOutcome::Rewritten:
    case RewriteOutcome::Removed: {
      std::cout << t.shown << ": kept " << Plural(result.kept, "item") << ", dropped "
                << result.dropped.size();
      if (!result.dropped.empty()) std::cout << ": " << RangesText(result.dropped);
      if (result.outcome == RewriteOutcome::Removed)
        std::cout << "\n" << t.shown << ": nothing was kept; the packet file was removed\n";
      else
        std::cout << "\n" << t.shown << ": " << Plural(result.size, "byte") << "\n";
      return 0;
    }
    case RewriteOutcome::Changed:
      throw Failure(3, s.io.lastError());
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
  RenderOptions render;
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
  CLI::Option* raw = show->add_flag(
      "--raw", f.raw, "The text's bytes unchanged, control codes too: for a pipe or a file");
  show->add_flag("--json", f.json, "The item's fields, text and decoded record as one JSON object")
      ->excludes(raw);
  show->add_flag("--yes", f.yes, "Read a packet whose first item is bad");
  AddRenderOptions(*show, f.render);
  out.push_back({show, [flags] {
                   return Guard([&] {
                     return RunShow(flags->file, flags->number, flags->raw, flags->json, flags->yes,
                                    flags->render);
                   });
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
