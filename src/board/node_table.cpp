/*
 * Loading BBSDATA.NET.  The file is read in one piece and decoded record by record;
 * the table is sorted only when a record is found out of order, so that a list kept
 * sorted by the network software loads without the sorting message.
 */
#include "board/node_table.h"

#include <algorithm>

#include "board/board.h"
#include "common/bytes.h"
#include "common/errors.h"
#include "common/text.h"

namespace torva::board {

namespace {

using common::GetLe16;
using common::PutField;
using common::PutLe16;

std::string Field(const uint8_t* p, size_t width) {
  return std::string(reinterpret_cast<const char*>(p), width);
}

// Waits for a key, with 15 as the limit.
void ReadNetError(common::UserIo& io, std::string_view text) {
  io.LoTone();
  io.Message(1, text, true);
  io.Message(2, "Press any key...", true);
  io.WaitForKey(15);
}

// Decodes the whole node list into `table`, noting whether it was out of order.
void LoadRecords(files::FileAccess& files, common::UserIo& io, int file, uint32_t count,
                 NodeTable& table, bool& unsorted) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count) * kNodeRecordSize);
  // An empty file skips the read and the loop, so the division by `count` below is never reached
  // with 0.
  if (!bytes.empty() && files.Read(file, 1, bytes.data(), bytes.size()) < bytes.size())
    throw common::RunError(62, "BBSDATA.NET shrank while being read");
  auto& e = table.entries();
  e.reserve(count + 1);
  int lastPercent = -1;
  for (uint32_t r = 1; r <= count; ++r) {
    // In 32 bits the product would overflow from record 42,949,673 on.
    const int percent = static_cast<int>(uint64_t{r} * 100 / count);
    // Tick runs at each new percentage and at least every 64 records, so long lists do not starve
    // it; Progress is called only when the percentage changes.
    if (percent != lastPercent || r % 64 == 0) {
      io.Tick();
      if (percent != lastPercent) io.Progress(percent, r);
      lastPercent = percent;
    }
    const auto rec = NodeRecord::Decode(bytes.data() + size_t{r - 1} * kNodeRecordSize);
    // The first record has nothing before it to compare with. Equal neighbouring numbers count as
    // sorted.
    if (r > 1 && rec.number < e.back().number) unsorted = true;
    // The record number r is stored with the entry because sorting moves entries away from their
    // file order; it is 1-based, as ReadNodeRecord expects.
    e.push_back({rec.number, rec.name, rec.next, rec.hops, r});
  }
}

}  // namespace

// Phone and name keep their full stored width of 13 and 40 bytes; PhoneText and NameText convert
// them when text is wanted. The last four bytes go into `rest` so that Encode can write them back.
NodeRecord NodeRecord::Decode(const uint8_t* p) {
  NodeRecord r;
  r.number = GetLe16(p);
  r.phone = Field(p + 2, 13);
  r.name = Field(p + 15, 40);
  r.group = p[55];
  r.speed = GetLe16(p + 56);
  r.flags = GetLe16(p + 58);
  r.next = GetLe16(p + 60);
  r.hops = GetLe16(p + 62);
  std::copy_n(p + 64, 4, r.rest.begin());
  return r;
}

void NodeRecord::Encode(uint8_t* p) const {
  PutLe16(p, number);
  PutField(p + 2, phone, 13);
  PutField(p + 15, name, 40);
  p[55] = group;
  PutLe16(p + 56, speed);
  PutLe16(p + 58, flags);
  PutLe16(p + 60, next);
  PutLe16(p + 62, hops);
  std::copy(rest.begin(), rest.end(), p + 64);
}

std::array<uint8_t, kNodeRecordSize> NodeRecord::Bytes() const {
  std::array<uint8_t, kNodeRecordSize> b{};
  Encode(b.data());
  return b;
}

std::string NodeRecord::PhoneText() const {
  return common::CFix(phone);
}
std::string NodeRecord::NameText() const {
  return common::CFix(name);
}
std::string NodeEntry::NameText() const {
  return common::CFix(name);
}

// The file name is appended directly, so `directory` must end in its separator or be empty.
bool ReadNet(files::FileAccess& files, common::UserIo& io, std::string_view directory,
             NodeTable& table, const ReadNetHooks& hooks) {
  return ReadNodeFile(files, io, std::string(directory) + "BBSDATA.NET", table, hooks);
}

bool ReadNodeFile(files::FileAccess& files, common::UserIo& io, const std::string& name,
                  NodeTable& table, const ReadNetHooks& hooks) {
  table.Clear();
  const int file = files.NextFree();
  if (!files.OpenRead(file, name, kNodeRecordSize)) {
    ReadNetError(io, "Error: Unable to open BBSDATA.NET!");
    return false;
  }
  bool unsorted = false;
  try {
    const auto count =
        board::RecordCount(static_cast<uint64_t>(files.Length(file)), kNodeRecordSize);
    if (!count) {
      files.FClose(file);
      ReadNetError(io, "Error: BBSDATA.NET appears to be corrupt!");
      return false;
    }
    if (hooks.beforeReading) hooks.beforeReading();
    io.Message(1, "Reading BBSDATA.NET", true);
    io.Message(2, "", false);
    LoadRecords(files, io, file, *count, table, unsorted);
  } catch (const common::RunError& e) {
    files.FClose(file);
    table.Clear();
    io.ReportError(e.number(), "ReadNet");
    return false;
  }
  files.FClose(file);
  if (!unsorted) return true;
  io.Message(1, "Sorting node number data", true);
  ShellSort(table.entries(), [](const NodeEntry& n) { return n.number; });
  return true;
}

bool ReadNodeRecord(files::FileAccess& files, std::string_view directory, uint32_t record,
                    NodeRecord& out) {
  return ReadNodeRecordFrom(files, std::string(directory) + "BBSDATA.NET", record, out);
}

bool ReadNodeRecordFrom(files::FileAccess& files, const std::string& fileName, uint32_t record,
                        NodeRecord& out) {
  const int file = files.NextFree();
  if (record == 0 || !files.OpenRead(file, fileName, kNodeRecordSize)) return false;
  uint8_t bytes[kNodeRecordSize];
  size_t got = 0;
  try {
    got = files.Read(file, int64_t{record - 1} * kNodeRecordSize + 1, bytes, sizeof bytes);
  } catch (...) {
    files.FClose(file);
    throw;
  }
  files.FClose(file);
  if (got < sizeof bytes) return false;
  out = NodeRecord::Decode(bytes);
  return true;
}

// Returns a table index, with 0 for not found, so callers test for more than 0. Entry numbers are
// widened to 32 bits for the comparison, so a number above 65535 matches nothing instead of being
// cut to 16 bits.
int FindNode(const NodeTable& table, uint32_t number) {
  if (number == 0 || table.Empty()) return 0;
  return BinarySearch(
      table.entries(), [](const NodeEntry& n) { return uint32_t{n.number}; }, number);
}

// Labels come in the order of NodeFlags(kind); set bits without an entry there are left out.
std::vector<std::string> FlagNames(uint16_t flags, common::BoardKind kind) {
  std::vector<std::string> out;
  for (const NodeFlag& f : NodeFlags(kind))
    if (flags & f.bit) out.emplace_back(f.label);
  return out;
}

}  // namespace torva::board
