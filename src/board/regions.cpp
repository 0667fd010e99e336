/*
 * REGIONS.DAT: cleaned lines (colour codes, tabs, outer blanks removed); a short number
 * is an area code of the region named by the last description line before it.  The
 * table is sorted by code with a counting sort, in time linear in the line count (a
 * shell sort that moves equal codes past each other took quadratic time on a file
 * that lists one code many times); entries of one code keep their file order.
 */
#include "board/regions.h"

#include <cmath>

#include "board/node_table.h"
#include "common/cp437.h"
#include "common/errors.h"
#include "common/text.h"

namespace torva::board {

namespace {

std::string CleanLine(std::string_view line) {
  return std::string(common::Trim(common::NoTabs(common::NoColor(line))));
}

// The leading decimal number of a text (blanks skipped first), rounded half to even.
double LeadingValue(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  double value = 0, scale = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '.' && scale == 0) {
      scale = 1;
    } else if (c >= '0' && c <= '9') {
      if (scale > 0) scale /= 10;
      value = scale > 0 ? value + (c - '0') * scale : value * 10 + (c - '0');
    } else {
      break;
    }
  }
  return std::nearbyint(negative ? -value : value);
}

int16_t Low16(double value) {
  if (!std::isfinite(value)) return 0;  // a run of hundreds of digits
  const auto whole = static_cast<int64_t>(std::fmod(value, 65536.0));
  return static_cast<int16_t>(static_cast<uint16_t>(whole & 0xFFFF));
}

// Entries 1.. by code ascending (signed), stable; entry 0 stays where it is.
void SortByCode(std::vector<RegionEntry>& entries) {
  if (entries.size() <= 2) return;
  constexpr size_t kCodes = 65536;
  auto slot = [](const RegionEntry& e) { return static_cast<size_t>(int32_t{e.code} + 32768); };
  std::vector<uint32_t> start(kCodes + 1, 0);
  for (size_t i = 1; i < entries.size(); ++i) ++start[slot(entries[i]) + 1];
  for (size_t c = 0; c < kCodes; ++c) start[c + 1] += start[c];
  std::vector<RegionEntry> sorted(entries.size());
  sorted[0] = std::move(entries[0]);
  for (size_t i = 1; i < entries.size(); ++i)
    sorted[1 + start[slot(entries[i])]++] = std::move(entries[i]);
  entries = std::move(sorted);
}

}  // namespace

std::string RegionEntry::DescriptionText() const {
  return std::string(common::Trim(description));
}

void RegionTable::Add(int16_t code, std::string_view description) {
  RegionEntry e;
  e.code = code;
  e.description = std::string(description.substr(0, kRegionDescriptionWidth));
  e.description.resize(kRegionDescriptionWidth, ' ');
  entries_.push_back(std::move(e));
}

void ParseRegions(const std::vector<std::string>& lines, RegionTable& table) {
  table.Clear();
  std::string description;
  for (const auto& raw : lines) {
    const std::string line = CleanLine(raw);
    if (line.empty()) continue;
    if (line.size() <= 3 && common::IsNum(line))
      table.Add(Low16(LeadingValue(line)), description);
    else
      description = line;
  }
  SortByCode(table.entries());
}

void ReadRegions(files::FileAccess& files, common::UserIo& io, std::string_view dataDir,
                 RegionTable& table) {
  table.Clear();
  const int file = files.NextFree();
  if (!files.OpenRead(file, std::string(dataDir) + "REGIONS.DAT")) {
    io.ConsoleWrite("Error: Unable to read REGIONS.DAT!\r\n");
    return;
  }
  io.ConsoleWrite(common::Cp("■ Reading REGIONS.DAT\r\n"));
  std::vector<std::string> lines;
  try {
    std::string line;
    while (files.ReadLine(file, line)) lines.push_back(line);
  } catch (const common::RunError& e) {
    files.FClose(file);
    io.ReportError(e.number(), "ReadRegions");
    return;
  }
  files.FClose(file);
  ParseRegions(lines, table);
}

int FindRegion(const RegionTable& table, std::string_view areaCode) {
  const double value = LeadingValue(areaCode);
  if (value == 0 || table.Empty()) return 0;
  return BinarySearch(
      table.entries(), [](const RegionEntry& r) { return r.code; }, Low16(value));
}

}  // namespace torva::board
