// Every state a power loss or a kill can leave a rewrite in, built from a trace of the real
// writes and syncs of `torva-pkt rewrite` (strace): whatever reached the disk before the
// last sync that completed, and any part of what came after it (a write torn at disk
// blocks, writes dropped in any combination).  In each state a reader that follows the
// headers and checks nothing, as WWIV's do, must meet every kept item once, in order, and
// nothing live but the items the rewrite drops (packet/in_packet.h, I1); so it must after a
// board program appends an item and marks one handled, and after the next TORVA load.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "demo/packet_builder.h"
#include "packet/in_packet.h"
#include "support/packet_fixture.h"
#include "support/wwiv_reader.h"

namespace torva::packet {
namespace {

constexpr int64_t kBlock = 4096;

struct Op {
  enum Kind { Write, Truncate, Sync } kind = Write;
  int64_t offset = 0;  // of a write; the length of a truncate
  std::string data;
};

std::string Unhex(const std::string& s, size_t& at) {
  std::string out;
  if (s[at] != '"') throw std::runtime_error("no string at " + std::to_string(at));
  for (++at; s[at] != '"'; at += 4) out += static_cast<char>(std::stoi(s.substr(at + 2, 2), nullptr, 16));
  ++at;
  if (s.compare(at, 3, "...") == 0) throw std::runtime_error("strace cut a string short");
  return out;
}

int64_t NumberAfter(const std::string& s, const std::string& mark) {
  const size_t at = s.rfind(mark);
  return std::stoll(s.substr(at + mark.size()));
}

// The packet's writes, truncations and syncs in the strace log, in order; a kernel copy
// becomes the write of what it copied.
std::vector<Op> ReadTrace(const std::string& log, const std::string& packet, std::string file) {
  std::ifstream in(log);
  std::string line;
  std::set<int> fds;
  std::vector<Op> ops;
  const auto apply = [&](const Op& op) {
    if (op.kind == Op::Truncate) file.resize(static_cast<size_t>(op.offset), '\0');
    if (op.kind != Op::Write) return;
    if (file.size() < op.offset + op.data.size()) file.resize(op.offset + op.data.size(), '\0');
    file.replace(static_cast<size_t>(op.offset), op.data.size(), op.data);
  };
  while (std::getline(in, line)) {
    const size_t open = line.find('(');
    if (open == std::string::npos || line.find(" = -1") != std::string::npos) continue;
    const std::string call = line.substr(line.rfind(' ', open) == std::string::npos ? 0 : line.rfind(' ', open) + 1,
                                         open - (line.rfind(' ', open) == std::string::npos ? 0 : line.rfind(' ', open) + 1));
    const int fd = std::atoi(line.c_str() + open + 1);
    const int64_t result = NumberAfter(line, " = ");
    if (call == "openat") {
      size_t at = line.find('"');
      if (Unhex(line, at) == packet) fds.insert(static_cast<int>(result));
      continue;
    }
    if (call == "close") fds.erase(fd);
    if (call == "copy_file_range" && fds.count(fd)) {
      const int64_t from = std::stoll(line.substr(line.find('[') + 1));
      const int64_t to = std::stoll(line.substr(line.find('[', line.find('[') + 1) + 1));
      Op op{Op::Write, to, file.substr(static_cast<size_t>(from), static_cast<size_t>(result))};
      apply(op);
      ops.push_back(op);
      continue;
    }
    if (!fds.count(fd)) continue;
    if (call == "write" || call == "writev") throw std::runtime_error("a write at the file position");
    Op op;
    if (call == "pwrite64" || call == "pwritev") {
      size_t at = open;
      while ((at = line.find("\"", at)) != std::string::npos && at < line.rfind(')')) {
        op.data += Unhex(line, at);
        if (call == "pwrite64") break;
      }
      op.data.resize(static_cast<size_t>(result));
      op.offset = NumberAfter(line.substr(0, line.rfind(')')), ", ");
    } else if (call == "ftruncate") {
      op.kind = Op::Truncate;
      op.offset = NumberAfter(line.substr(0, line.rfind(')')), ", ");
    } else if (call == "fsync" || call == "fdatasync") {
      op.kind = Op::Sync;
    } else {
      continue;
    }
    apply(op);
    ops.push_back(op);
  }
  return ops;
}

// The pieces a disk may keep or lose on their own: writes cut at block boundaries.
std::vector<Op> Pieces(const std::vector<Op>& ops) {
  std::vector<Op> out;
  for (const Op& op : ops) {
    if (op.kind != Op::Write) {
      out.push_back(op);
      continue;
    }
    for (int64_t at = 0; at < static_cast<int64_t>(op.data.size());) {
      const int64_t end = std::min<int64_t>(op.data.size(), (op.offset + at) / kBlock * kBlock + kBlock - op.offset);
      out.push_back({Op::Write, op.offset + at, op.data.substr(static_cast<size_t>(at), static_cast<size_t>(end - at))});
      at = end;
    }
  }
  return out;
}

void Apply(std::string& file, const Op& op) {
  if (op.kind == Op::Truncate) file.resize(static_cast<size_t>(op.offset), '\0');
  if (op.kind != Op::Write) return;
  if (file.size() < op.offset + op.data.size()) file.resize(op.offset + op.data.size(), '\0');
  file.replace(static_cast<size_t>(op.offset), op.data.size(), op.data);
}

class CrashStatesTest : public test::PacketTest {
 protected:
  // Whether what a reader meets, the items in `dropped` aside, is one of `views`.
  static bool ReadsAs(const std::string& file, const std::set<std::string>& dropped,
                      const std::vector<std::vector<std::string>>& views) {
    std::vector<std::string> seen;
    for (const std::string& item : test::LiveItems(file))
      if (!dropped.count(item)) seen.push_back(item);
    return std::find(views.begin(), views.end(), seen) != views.end();
  }
};

// Whether a reader's last item is a record item of a rewrite that the file cuts off.
bool RecordCutShort(const std::string& file) {
  const auto items = test::ReadLikeWwiv(file);
  if (items.empty() || !items.back().cut || items.back().bytes.size() < kItemHeaderSize) return false;
  Mark mark;
  return MarkOf(ItemHeader::Decode(reinterpret_cast<const uint8_t*>(items.back().bytes.data())), mark) &&
         mark.kind == MarkKind::Record;
}

ItemHeader Mail(uint16_t toUser) {
  ItemHeader h = demo::PacketBuilder::Header(2, 0, 946684800);
  h.toUser = toUser;
  return h;
}

TEST_F(CrashStatesTest, EveryStateAPowerLossCanLeaveReadsWhole) {
  const char* bin = std::getenv("TORVA_BIN_DIR");
  if (!bin || std::system("strace -o /dev/null true >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "strace cannot trace here: no crash states built";
  // Items across several disk blocks, some deleted, a list the rewrite keeps.
  demo::PacketBuilder b;
  for (uint16_t i = 1; i <= 30; ++i) {
    const std::string text = "item " + std::to_string(i) + std::string(700 + 97 * i, 'a' + i % 26);
    if (i == 5) {
      const uint16_t list[] = {4, 5};
      ItemHeader post = demo::PacketBuilder::Header(3, 1, 946684800);
      post.toSystem = 0;
      b.AddItem(post, text, list);
    } else {
      ItemHeader h = Mail(i);
      if (i == 2 || i == 9) h.mainType = kDeletedType;
      b.AddItem(h, text);
    }
  }
  // By a board program just before the rewrite, never synced.  Its length puts the end of
  // the packet where the record item's header lies in one disk block: an end 1 to 23
  // bytes before a block boundary is the one case where a power loss can tear that
  // header, as it can tear any item a board program appends there.
  // The board program's item is written whole (within one block) too.
  const std::string before = b.bytes();
  std::string early;
  for (size_t pad = 0; early.empty() || !WithinBlock(static_cast<int64_t>(before.size()),
                                                     static_cast<int64_t>(early.size())) ||
                       !WithinBlock(static_cast<int64_t>(before.size() + early.size()));
       ++pad) {
    demo::PacketBuilder appendedEarly;
    appendedEarly.AddItem(Mail(100), "appended just before" + std::string(pad, '.'));
    early = appendedEarly.bytes();
    ASSERT_LT(pad, 5000u);
  }
  std::ofstream(PacketPath(), std::ios::binary) << before + early;
  const std::string log = dir.path() + "trace.log";
  const std::string command = "strace -qq -xx -s 100000000 -o " + log +
                              " -e trace=openat,close,pwrite64,pwritev,write,writev,ftruncate,"
                              "fsync,fdatasync,copy_file_range " +
                              std::string(bin) + "/torva-pkt rewrite " + PacketPath() +
                              " --delete 4 --delete 11-12 --delete 25 >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  const std::string after = FileBytes();
  std::vector<Op> ops = ReadTrace(log, PacketPath(), before + early);
  // The board program's append comes first, unsynced.
  ops.insert(ops.begin(), Op{Op::Write, static_cast<int64_t>(before.size()), early});

  const auto oldLive = test::LiveItems(before + early), newLive = test::LiveItems(after);
  std::set<std::string> dropped;
  for (const auto& item : oldLive)
    if (std::find(newLive.begin(), newLive.end(), item) == newLive.end()) dropped.insert(item);
  const auto without = [&](std::vector<std::string> items, const std::set<std::string>& out) {
    items.erase(std::remove_if(items.begin(), items.end(), [&](const auto& i) { return out.count(i) > 0; }),
                items.end());
    return items;
  };
  const auto oldView = without(oldLive, dropped), newView = without(newLive, dropped);
  const auto earlyItem = test::LiveItems(early).front();
  auto noEarly = without(oldView, {earlyItem});

  demo::PacketBuilder writer;
  writer.AddItem(Mail(200), "appended after the crash");
  const std::string late = writer.bytes(), lateItem = test::LiveItems(late).front();

  std::string durable = before;
  std::mt19937 random(31);
  int states = 0, interval = 0, syncs = 0;
  for (size_t first = 0; first < ops.size(); ++interval) {
    size_t end = first;
    while (end < ops.size() && ops[end].kind != Op::Sync) ++end;
    const std::vector<Op> pieces = Pieces({ops.begin() + static_cast<long>(first), ops.begin() + static_cast<long>(end)});
    const size_t n = pieces.size();
    std::vector<uint64_t> subsets;
    if (n <= 12) {
      for (uint64_t m = 0; m < (uint64_t{1} << n); ++m) subsets.push_back(m);
    } else {
      for (size_t k = 0; k <= n && k < 64; ++k) subsets.push_back(k == 64 ? ~0ull : (uint64_t{1} << k) - 1);
      for (int r = 0; r < 400; ++r) subsets.push_back(random());
    }
    for (const uint64_t mask : subsets) {
      std::string state = durable;
      for (size_t p = 0; p < n && p < 64; ++p)
        if (mask >> p & 1) Apply(state, pieces[p]);
      SCOPED_TRACE("interval " + std::to_string(interval) + " of " + std::to_string(n) +
                   " pieces, kept " + std::to_string(mask));
      std::vector<std::vector<std::string>> views = {oldView, newView};
      if (interval == 0) views.push_back(noEarly);
      ASSERT_TRUE(ReadsAs(state, dropped, views));
      // A board program marks the first item a reader meets handled and appends one.
      std::vector<std::vector<std::string>> later;
      for (auto v : views) {
        if (!v.empty()) v.erase(v.begin());
        v.push_back(lateItem);
        later.push_back(v);
      }
      for (const auto& item : test::ReadLikeWwiv(state))
        if (!item.deleted && !dropped.count(item.bytes)) {
          test::MarkHandled(state, item.at);
          break;
        }
      // The one state where an append is not seen at once: the record item's header is on
      // the disk and the file not yet made as long as it says (its first sync), so what is
      // appended lies inside it; the next load shows it again.
      const bool cutShort = RecordCutShort(state);
      state += late;
      if (!cutShort) {
        ASSERT_TRUE(ReadsAs(state, dropped, later));
      }
      std::ofstream(PacketPath(), std::ios::binary | std::ios::trunc) << state;
      ASSERT_TRUE(Load());
      loaded.Close();
      ASSERT_TRUE(ReadsAs(FileBytes(), dropped, later));
      ++states;
    }
    for (size_t i = first; i < end; ++i) Apply(durable, ops[i]);
    if (end < ops.size()) ++syncs;
    first = end + 1;
  }
  EXPECT_EQ(durable, after);
  EXPECT_GE(syncs, 8);
  std::cout << "[ crash states ] " << states << " states over " << syncs << " syncs\n";
}

}  // namespace
}  // namespace torva::packet
