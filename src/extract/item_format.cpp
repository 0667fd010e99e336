#include "extract/item_format.h"

#include <array>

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

// The length of the next line: up to and including its first CR, and the LF after it.
size_t LineLength(std::string_view text) {
  const size_t cr = text.find(kCr);
  if (cr == std::string_view::npos) return text.size();
  return cr + 1 < text.size() && text[cr + 1] == kLf ? cr + 2 : cr + 1;
}

void DropHardCr(std::string& line) {
  const size_t cr = line.find(kCr);
  if (cr != std::string::npos && cr > 0 && line[cr - 1] == kHardCr) line.erase(cr - 1, 1);
}

void Centre(std::string& line) {
  std::string t = common::NoColor(std::string_view(line).substr(1));
  while (!t.empty() && (t.back() == kCr || t.back() == kLf)) t.pop_back();
  if (IsAnsiLine(t) || t.size() > kCentreLimit) return;
  line = std::string((kScreenWidth - t.size()) / 2, ' ') + line.substr(1);
}

// One body line as it goes to the file; `optional` tells whether it is an optional line.
std::string CleanLine(std::string_view raw, const Options& options, bool& optional) {
  std::string line(raw);
  optional = false;
  if (IsAnsiLine(raw)) {
    if ((optional = IsOptionalLine(line))) line.erase(0, 2);
    return line;
  }
  if (!options.colour) line = common::NoColor(line);
  DropHardCr(line);
  if ((optional = IsOptionalLine(line))) line.erase(0, 2);
  if (!line.empty() && line[0] == kCentre) Centre(line);
  return line;
}

struct Head {
  std::string toRow;  // the To or Post row, built by the caller's type
  std::string title, author, date;
  size_t bodyStart = 0;
};

// A field ended by `end` at `pos`: its value (colour codes removed) and the position after
// the end mark; nothing when the mark is missing.
std::optional<std::string> Field(std::string_view text, size_t& pos, std::string_view end) {
  const size_t at = text.find(end, pos);
  if (at == std::string_view::npos) return std::nullopt;
  std::string value = common::NoColor(text.substr(pos, at - pos));
  pos = at + end.size();
  return value;
}

std::string PostRow(const ItemFacts& item) {
  const bool named = item.mainType == 26 && !item.subtype.empty();
  std::string row = "SubType " + (named ? item.subtype : std::to_string(item.minorType));
  return item.networkName.empty() ? row : item.networkName + " " + row;
}

std::optional<Head> ReadHead(const ItemFacts& item, std::string_view text) {
  Head head;
  size_t pos = 0;
  if (item.mainType == 7) {
    auto to = Field(text, pos, std::string_view("\0", 1));
    if (!to) return std::nullopt;
    head.toRow = *to;
  } else if (item.mainType == 2) {
    head.toRow = "#" + std::to_string(item.toUser) + " @" + std::to_string(item.toSystem) + ".";
  } else {
    head.toRow = PostRow(item);
  }
  auto title = Field(text, pos, std::string_view("\0", 1));
  auto author = title ? Field(text, pos, "\r\n") : std::nullopt;
  auto date = author ? Field(text, pos, "\r\n") : std::nullopt;
  if (!date) return std::nullopt;
  head.title = std::move(*title);
  head.author = std::move(*author);
  head.date = std::move(*date);
  head.bodyStart = pos;
  return head;
}

std::string HeaderBlock(const ItemFacts& item, const Head& head) {
  const bool mail = item.mainType == 2 || item.mainType == 7;
  std::string out = FrameLine("╔", "╤", "╗");
  out += HeaderRow(common::Cp("║ Item # │"),
                   std::to_string(item.number) + " of " + std::to_string(item.count));
  out += HeaderRow(common::Cp(mail ? "║ To     │" : "║ Post   │"), head.toRow);
  out += HeaderRow(common::Cp("║ Title  │"), head.title);
  out += HeaderRow(common::Cp("║ Author │"), head.author);
  out += HeaderRow(common::Cp("║ Date   │"), head.date);
  out += FrameLine("╚", "╧", "╝");
  return out + "\r\n";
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
  std::string row(label);
  row += ' ';
  row += value.substr(0, kValueWidth);
  row.resize(kRowWidth - 1, ' ');
  return row + common::Cp("║") + "\r\n";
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
  bool lastAnsi = false;
  while (!body.empty()) {
    const size_t length = LineLength(body);
    const std::string_view raw = body.substr(0, length);
    body.remove_prefix(length);
    bool optional = false;
    const std::string line = CleanLine(raw, options, optional);
    lastAnsi = IsAnsiLine(raw);
    if (!optional || options.optionalLines) out += line;
  }
  if (!lastAnsi) out += "\r\n";
  return out;
}

std::optional<std::string> FormatItem(const ItemFacts& item, std::string_view text,
                                      const Options& options) {
  const std::optional<Head> head = ReadHead(item, text);
  if (!head) return std::nullopt;
  std::string out = options.header ? HeaderBlock(item, *head) : std::string();
  std::string_view body = text.substr(head->bodyStart);
  std::string forced;
  if (options.forceLf) body = forced = ForceLf(body);
  return out + BodyLines(body, options);
}

}  // namespace torva::extract
