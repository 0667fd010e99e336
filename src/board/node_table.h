/*
 * The network's node list: BBSDATA.NET, a plain run of 68-byte little-endian records,
 * loaded into a NodeTable sorted by node number for lookups by binary search.
 *
 * Invariants: entry 0 exists and holds node number 0, so FindNode never matches it;
 * entries 1..N() are in ascending node-number order (unsigned) once ReadNet returns
 * true; each entry keeps the 1-based record number it was read from, because sorting
 * makes table index and record number differ and the node display reads the record.
 */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/board_kind.h"
#include "common/user_io.h"
#include "files/file_access.h"

namespace torva::board {

inline constexpr int kNodeRecordSize = 68;

// Flag bits of a node record, with the labels of the node display: a DOS board's, then
// a WWIV 5 board's, where the bits mean other things (bbslist.net's characters in the
// comments).
struct NodeFlag {
  uint16_t bit;
  const char* label;
};
inline constexpr std::array<NodeFlag, 15> kNodeFlags = {{
    {0x0001, "FIDO"},
    {0x0002, "Telebit"},
    {0x0004, "USR HST96"},
    {0x0008, "HayesVS96"},
    {0x0010, "AC"},
    {0x0020, "v.32"},
    {0x0040, "v.32bis"},
    {0x0080, "PCPursuit"},
    {0x0100, "GC"},
    {0x0200, "NC"},
    {0x0400, "Compucom"},
    {0x0800, "Server"},
    {0x1000, "Fax"},
    {0x2000, "End Node"},
    {0x4000, "v.34"},
}};
inline constexpr std::array<NodeFlag, 15> kWwiv5NodeFlags = {{
    {0x0001, "Internet"},   // $ PPP/Internet
    {0x0002, "FidoFront"},  // \ Fido front end
    {0x0004, "Telnet"},     // |
    {0x0008, "No Links"},   // < refuses links
    {0x0010, "FTS/BLT"},    // >
    {0x0020, "Direct"},     // ! accepts direct connects
    {0x0040, "Unreg'd"},    // / unregistered
    {0x0080, "Fax"},        // ?
    {0x0100, "End Node"},   // _
    {0x0200, "Server"},     // + network server
    {0x0400, "Unused"},
    {0x0800, "NC"},  // & network coordinator
    {0x1000, "GC"},  // % group coordinator
    {0x2000, "AC"},  // ^ area coordinator
    {0x4000, "SC"},  // ~ sub coordinator
}};

inline const std::array<NodeFlag, 15>& NodeFlags(common::BoardKind kind) {
  return kind == common::BoardKind::Wwiv5 ? kWwiv5NodeFlags : kNodeFlags;
}
// The group and area coordinator bits, whose extras the node display shows.
inline constexpr uint16_t GroupCoordinatorBit(common::BoardKind kind) {
  return kind == common::BoardKind::Wwiv5 ? 0x1000 : 0x0100;
}
inline constexpr uint16_t AreaCoordinatorBit(common::BoardKind kind) {
  return kind == common::BoardKind::Wwiv5 ? 0x2000 : 0x0010;
}
// The labels of the bits set in `flags`, lowest bit first.
std::vector<std::string> FlagNames(uint16_t flags, common::BoardKind kind);

// One record of BBSDATA.NET.  Text fields keep their raw fixed-width bytes.
struct NodeRecord {
  uint16_t number = 0;
  std::string phone = std::string(13, '\0');
  std::string name = std::string(40, '\0');
  uint8_t group = 0;
  uint16_t speed = 0;
  uint16_t flags = 0;
  uint16_t next = 0;
  uint16_t hops = 0;
  std::array<uint8_t, 4> rest{};

  static NodeRecord Decode(const uint8_t* bytes);
  void Encode(uint8_t* bytes) const;
  std::array<uint8_t, kNodeRecordSize> Bytes() const;

  // The text fields cut at their first NUL, trailing blanks dropped.
  std::string PhoneText() const;
  std::string NameText() const;
};

struct NodeEntry {
  uint16_t number = 0;
  std::string name;  // the 40 raw bytes of the record
  uint16_t next = 0;
  uint16_t hops = 0;
  uint32_t record = 0;  // 1-based record number in BBSDATA.NET

  std::string NameText() const;
};

class NodeTable {
 public:
  NodeTable() { Clear(); }
  void Clear() { entries_.assign(1, NodeEntry{}); }
  // Number of nodes, not counting entry 0.
  int N() const { return static_cast<int>(entries_.size()) - 1; }
  bool Empty() const { return N() == 0; }
  const NodeEntry& operator[](int index) const { return entries_[index]; }
  std::vector<NodeEntry>& entries() { return entries_; }
  const std::vector<NodeEntry>& entries() const { return entries_; }

 private:
  std::vector<NodeEntry> entries_;
};

// What the viewer does around the load; both may be left empty.
struct ReadNetHooks {
  // Before the records are read (the viewer shows item 1 without node names).
  std::function<void()> beforeReading;
};

// Loads directory + "BBSDATA.NET" into `table`, replacing it whole; true on success.
// On failure the user has been told and the table is left empty.
bool ReadNet(files::FileAccess& files, common::UserIo& io, std::string_view directory,
             NodeTable& table, const ReadNetHooks& hooks = {});

// The same for a node list under another name (the batch tool's BBSDATA.NET argument).
bool ReadNodeFile(files::FileAccess& files, common::UserIo& io, const std::string& fileName,
                  NodeTable& table, const ReadNetHooks& hooks = {});

// Record `record` (1-based) of directory + "BBSDATA.NET", for the node detail; false when
// the file cannot be opened or holds no such record.  Read errors throw common::RunError.
bool ReadNodeRecord(files::FileAccess& files, std::string_view directory, uint32_t record,
                    NodeRecord& out);
bool ReadNodeRecordFrom(files::FileAccess& files, const std::string& fileName,
                        uint32_t record, NodeRecord& out);

// Index of node `number` in the table, 0 when not found (and always for 0).
int FindNode(const NodeTable& table, uint32_t number);

// The shell sort of the node list: gap halving, insertion moving entries up while their
// key is greater than or equal to the inserted one.  Sorts entries 1..N; entry 0 stays.
template <typename Entry, typename Key>
void ShellSort(std::vector<Entry>& e, Key key) {
  const int n = static_cast<int>(e.size()) - 1;
  for (int gap = n / 2; gap >= 1; gap /= 2) {
    for (int i = gap + 1; i <= n; ++i) {
      Entry moving = std::move(e[i]);
      int j = i;
      while (j > gap && key(e[j - gap]) >= key(moving)) {
        e[j] = std::move(e[j - gap]);
        j -= gap;
      }
      e[j] = std::move(moving);
    }
  }
}

// Binary search over indices 0..n of a table sorted by `key`; 0 when not found.
template <typename Entry, typename Key, typename Value>
int BinarySearch(const std::vector<Entry>& e, Key key, Value wanted) {
  int lo = 0, hi = static_cast<int>(e.size()) - 1;
  while (lo <= hi) {
    const int mid = lo + (hi - lo) / 2;
    const auto k = key(e[mid]);
    if (wanted == k) return mid;
    if (wanted < k)
      hi = mid - 1;
    else
      lo = mid + 1;
  }
  return 0;
}

}  // namespace torva::board
