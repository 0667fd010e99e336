#include "extract/item_format.h"

#include <algorithm>
#include <array>
#include <charconv>

#include "common/cp437.h"
#include "common/text.h"

namespace torva::extract {
namespace {

constexpr char kCr = '\r', kLf = '\n';
constexpr char kCentre = 2, kOptional = 4, kHardCr = 1;
constexpr size_t kLabelWidth = 10;
constexpr size_t kCentreLimit = 78;
constexpr size_t kScreenWidth = 80;

std::string Repeat(std::string_view piece, size_t times) {
  std::string out;
  for (size_t i = 0; i < times; ++i) out += piece;
  return out;
}

std::string FrameLine(const char* left, const char* join, const char* right) {
  const std::string bar = common::Cp("═");
  return common::Cp(left) + Repeat(bar, 8) + common::Cp(join) +
         Repeat(bar, kRowWidth - kLabelWidth - 1) + common::Cp(right) + "\r\n";
}

bool IsAnsiLine(std::string_view line) {
  return line.find("\x1b[") != std::string_view::npos;
}

bool IsOptionalLine(std::string_view line) {
  return line.size() >= 2 && line[0] == kOptional && line[1] >= '0' && line[1] <= '9';
}

void DropHardCr(std::string& line) {
  const size_t cr = line.find(kCr);
  if (cr != std::string::npos && cr > 0 && line[cr - 1] == kHardCr) line.erase(cr - 1, 1);
}

void AppendHeaderRow(std::string& out, std::string_view label, std::string_view value) {
  const size_t start = out.size();
  out += label;
  out += ' ';
  out += value.substr(0, kValueWidth);
  out.resize(start + kRowWidth - 1, ' ');
  out += common::Cp("║");
  out += "\r\n";
}

// The header block with its values blank, for mail and for posts, made once: an item's
// block is a copy with the values written in.
struct Frame {
  std::string top = FrameLine("╔", "╤", "╗");
  std::string mail = Block("║ To     │"), post = Block("║ Post   │");
  size_t rowSize = 0, valueAt = 0;  // a value row's length, and where its value starts

  Frame() {
    const std::string row = HeaderRow(common::Cp("║ Item # │"), "");
    rowSize = row.size();
    valueAt = common::Cp("║ Item # │").size() + 1;
  }
  std::string Block(const char* toLabel) const {
    std::string out = FrameLine("╔", "╤", "╗");
    for (const char* label : {"║ Item # │", toLabel, "║ Title  │", "║ Author │", "║ Date   │"})
      AppendHeaderRow(out, common::Cp(label), "");
    return out + FrameLine("╚", "╧", "╝") + "\r\n";
  }
};

const Frame& TheFrame() {
  static const Frame frame;
  return frame;
}

void Centre(std::string& line) {
  std::string t = common::NoColor(std::string_view(line).substr(1));
  while (!t.empty() && (t.back() == kCr || t.back() == kLf)) t.pop_back();
  if (IsAnsiLine(t) || t.size() > kCentreLimit) return;
  line = std::string((kScreenWidth - t.size()) / 2, ' ') + line.substr(1);
}

// Bytes that give a line more to do than a copy, as bits: ESC (of an ANSI line), the heart
// and bar of colour codes, the hard-CR mark.
constexpr uint8_t kEscBit = 1, kCodeBit = 2, kHardCrBit = 4;
constexpr std::array<uint8_t, 256> kSpecial = [] {
  std::array<uint8_t, 256> t{};
  t[0x1b] = kEscBit;
  t[3] = t['|'] = kCodeBit;
  t[static_cast<uint8_t>(kHardCr)] = kHardCrBit;
  return t;
}();

// One body line as it goes to the file, into `line`; true when it is an optional line.
// `marks` are the kSpecial bits of the line's bytes: only what they show is looked for.
bool CleanLine(std::string_view raw, bool ansi, uint8_t marks, const Options& options,
               std::string& line) {
  line.assign(raw);
  if (!ansi) {
    if (!options.colour && (marks & kCodeBit)) common::StripColor(line, options.userColours);
    if (marks & kHardCrBit) DropHardCr(line);
  }
  const bool optional = IsOptionalLine(line);
  if (optional) line.erase(0, 2);
  if (!ansi && !line.empty() && line[0] == kCentre) Centre(line);
  return optional;
}

void AppendBodyLines(std::string& out, std::string_view body, const Options& options) {
  std::string line;
  bool lastAnsi = false;
  while (!body.empty()) {
    const size_t end = std::min(body.find(kCr), body.size());
    const size_t length = end == body.size()                              ? end
                          : end + 1 < body.size() && body[end + 1] == kLf ? end + 2
                                                                          : end + 1;
    // Most lines are their bytes: nothing in them to remove, mark or centre.
    uint8_t marks = 0;
    for (size_t i = 0; i < end; ++i) marks |= kSpecial[static_cast<uint8_t>(body[i])];
    const std::string_view raw = body.substr(0, length);
    body.remove_prefix(length);
    if (marks == 0 && raw[0] != kOptional && raw[0] != kCentre) {
      out += raw;
      lastAnsi = false;
      continue;
    }
    lastAnsi = (marks & kEscBit) && IsAnsiLine(raw);
    const bool optional = CleanLine(raw, lastAnsi, marks, options, line);
    if (!optional || options.optionalLines) out += line;
  }
  if (!lastAnsi) out += "\r\n";
}

struct Head {
  std::string toRow;  // the To or Post row, built by the caller's type
  std::string title, author, date;
  size_t bodyStart = 0;
};

// A field ended by `end` at `pos`: its value (colour codes removed) into `value`, and `pos`
// past the end mark; false when the mark is missing.  Without `value` only `pos` moves (a
// head whose values are not shown).
bool Field(std::string_view text, size_t& pos, std::string_view end, std::string* value) {
  const size_t at = text.find(end, pos);
  if (at == std::string_view::npos) return false;
  if (value) {
    value->assign(text.substr(pos, at - pos));
    common::StripColor(*value);
  }
  pos = at + end.size();
  return true;
}

std::string PostRow(const ItemFacts& item) {
  const bool named = item.mainType == 26 && !item.subtype.empty();
  std::string row = "SubType " + (named ? item.subtype : std::to_string(item.minorType));
  return item.networkName.empty() ? row : item.networkName + " " + row;
}

// The head's fields, their values only when `values` (for the header block).
bool ReadHead(const ItemFacts& item, std::string_view text, bool values, Head& head) {
  size_t pos = 0;
  constexpr std::string_view kNul("\0", 1);
  if (item.mainType == 7) {
    if (!Field(text, pos, kNul, values ? &head.toRow : nullptr)) return false;
  } else if (values && item.mainType == 2) {
    char row[16] = {'#'};  // "#USER @NODE."
    char* end = std::to_chars(row + 1, row + 6, item.toUser).ptr;
    end = std::copy_n(" @", 2, end);
    end = std::to_chars(end, row + 14, item.toSystem).ptr;
    *end++ = '.';
    head.toRow.assign(row, end);
  } else if (values) {
    head.toRow = PostRow(item);
  }
  if (!Field(text, pos, kNul, values ? &head.title : nullptr) ||
      !Field(text, pos, "\r\n", values ? &head.author : nullptr) ||
      !Field(text, pos, "\r\n", values ? &head.date : nullptr))
    return false;
  head.bodyStart = pos;
  return true;
}

void AppendHeaderBlock(std::string& out, const ItemFacts& item, const Head& head) {
  const Frame& f = TheFrame();
  const bool mail = item.mainType == 2 || item.mainType == 7;
  const size_t block = out.size();
  out += mail ? f.mail : f.post;
  char number[32];
  char* end = std::to_chars(number, number + 12, item.number).ptr;
  end = std::copy_n(" of ", 4, end);
  end = std::to_chars(end, number + sizeof number, item.count).ptr;
  const std::string_view values[] = {
      {number, static_cast<size_t>(end - number)}, head.toRow, head.title, head.author, head.date};
  char* row = out.data() + block + f.top.size() + f.valueAt;
  for (const std::string_view v : values) {
    const std::string_view shown = v.substr(0, kValueWidth);
    std::copy(shown.begin(), shown.end(), row);
    row += f.rowSize;
  }
}

}  // namespace

bool IsExtractable(uint16_t mainType, uint16_t method) {
  static constexpr std::array<uint16_t, 5> kTypes = {2, 3, 5, 7, 26};
  if (method != 0) return false;
  for (const uint16_t t : kTypes)
    if (t == mainType) return true;
  return false;
}

std::string HeaderRow(std::string_view label, std::string_view value) {
  std::string row;
  AppendHeaderRow(row, label, value);
  return row;
}

std::string ForceLf(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 32);
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == kCr && (i + 1 == text.size() || text[i + 1] != kLf)) out += kLf;
  }
  return out;
}

std::string BodyLines(std::string_view body, const Options& options) {
  std::string out;
  AppendBodyLines(out, body, options);
  return out;
}

bool AppendItem(std::string& out, const ItemFacts& item, std::string_view text,
                const Options& options) {
  Head head;
  if (!ReadHead(item, text, options.header, head)) return false;
  if (options.header) AppendHeaderBlock(out, item, head);
  std::string_view body = text.substr(head.bodyStart);
  std::string forced;
  if (options.forceLf) body = forced = ForceLf(body);
  AppendBodyLines(out, body, options);
  return true;
}

std::optional<std::string> FormatItem(const ItemFacts& item, std::string_view text,
                                      const Options& options) {
  std::string out;
  if (!AppendItem(out, item, text, options)) return std::nullopt;
  return out;
}

}  // namespace torva::extract
