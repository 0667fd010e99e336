/*
 * The board's telephone regions: REGIONS.DAT in the data directory is a list of blocks,
 * a region name followed by its area codes, one per line.  RegionTable holds one entry
 * per area code, sorted by code (signed) for binary search.
 *
 * Invariant: entry 0 exists and holds code 0, so FindRegion never matches it; entries
 * 1..M() are ascending after ReadRegions.  Descriptions are 48 characters, blank-padded.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/user_io.h"
#include "files/file_access.h"

namespace torva::board {

inline constexpr size_t kRegionDescriptionWidth = 48;

struct RegionEntry {
  int16_t code = 0;
  std::string description = std::string(kRegionDescriptionWidth, ' ');

  // The description without its padding.
  std::string DescriptionText() const;
};

class RegionTable {
 public:
  RegionTable() { Clear(); }
  void Clear() { entries_.assign(1, RegionEntry{}); }
  int M() const { return static_cast<int>(entries_.size()) - 1; }
  bool Empty() const { return M() == 0; }
  const RegionEntry& operator[](int index) const { return entries_[index]; }
  std::vector<RegionEntry>& entries() { return entries_; }
  const std::vector<RegionEntry>& entries() const { return entries_; }
  // Appends a code with its description, cut or padded to 48 characters.
  void Add(int16_t code, std::string_view description);

 private:
  std::vector<RegionEntry> entries_;
};

// Builds the table from the lines of a REGIONS.DAT (already split, line ends removed),
// then sorts it.
void ParseRegions(const std::vector<std::string>& lines, RegionTable& table);

// Loads dataDir + "REGIONS.DAT", with its console lines; an unreadable file leaves the
// table empty.
void ReadRegions(files::FileAccess& files, common::UserIo& io, std::string_view dataDir,
                 RegionTable& table);

// Index of the region of an area code given as text (the first characters of a phone
// number), 0 when none.
int FindRegion(const RegionTable& table, std::string_view areaCode);

}  // namespace torva::board
