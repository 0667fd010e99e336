// ReadNet and FindNode over node lists written to a scratch board.
#include "board/node_table.h"

#include <gtest/gtest.h>

#include "support/board_fixture.h"

namespace torva::board {
namespace {

using demo::MakeNode;
using test::BoardFixture;

// Appends by length, since the records hold zero bytes that would end a C string early.
std::string Records(const std::vector<NodeRecord>& nodes) {
  std::string out;
  for (const auto& n : nodes) {
    const auto b = n.Bytes();
    out.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  return out;
}

std::vector<NodeRecord> Numbered(std::initializer_list<uint16_t> numbers) {
  std::vector<NodeRecord> out;
  for (uint16_t n : numbers)
    out.push_back(MakeNode(n, "213-555-1212", "Node " + std::to_string(n)));
  return out;
}

struct Loaded {
  bool ok;
  NodeTable table;
};

// The list is written under a lower-case name with a slash but read through "NET\\", so each load
// also relies on DOS-style paths being matched to the real names on the board.
Loaded Load(BoardFixture& f, const std::string& bytes) {
  f.dir.Write("net/bbsdata.net", bytes);
  Loaded l;
  l.ok = ReadNet(f.files, f.io, "NET\\", l.table);
  return l;
}

// Table positions run from 1 to N(), which leaves 0 free as FindNode's answer for "not found".
std::vector<uint16_t> Numbers(const NodeTable& t) {
  std::vector<uint16_t> out;
  for (int i = 1; i <= t.N(); ++i) out.push_back(t[i].number);
  return out;
}

TEST(NodeRecordTest, FieldsSitAtTheirOffsets) {
  // Values above 32767, such as 0xBEEF and 40000, would come back negative from a signed 16-bit
  // field.
  NodeRecord r = MakeNode(0xBEEF, "310-555-0000", "The Outpost", 3, 28800, 0x4021, 40000, 7);
  r.rest = {1, 2, 3, 4};
  const auto b = r.Bytes();
  EXPECT_EQ(b[0], 0xEF);
  EXPECT_EQ(b[1], 0xBE);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[2]), 12), "310-555-0000");
  // The 12 characters of the phone number fill bytes 2 to 13, and the zero that ends them sits at
  // 14, just before the name.
  EXPECT_EQ(b[14], 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[15]), 11), "The Outpost");
  EXPECT_EQ(b[55], 3);
  // Words are stored low byte first, and the shift binds tighter than the OR: 28800 is 0x7080, so
  // byte 56 holds 0x80 and byte 57 holds 0x70.
  EXPECT_EQ(b[56] | b[57] << 8, 28800);
  EXPECT_EQ(b[58] | b[59] << 8, 0x4021);
  EXPECT_EQ(b[60] | b[61] << 8, 40000);
  EXPECT_EQ(b[62] | b[63] << 8, 7);
  EXPECT_EQ(b[67], 4);
  const NodeRecord back = NodeRecord::Decode(b.data());
  EXPECT_EQ(back.Bytes(), b);
  EXPECT_EQ(back.NameText(), "The Outpost");
  EXPECT_EQ(back.PhoneText(), "310-555-0000");
}

TEST(ReadNetTest, SortedListLoadsWithoutSorting) {
  BoardFixture f;
  // The two equal 5s stand side by side and still count as sorted, so no sorting message may
  // appear.
  const Loaded l = Load(f, Records(Numbered({1, 5, 5, 900, 40000})));
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(Numbers(l.table), (std::vector<uint16_t>{1, 5, 5, 900, 40000}));
  EXPECT_TRUE(f.io.Saw("1c|Reading BBSDATA.NET"));
  EXPECT_FALSE(f.io.Saw("Sorting"));
  EXPECT_EQ(f.io.progress.back(), 100);
}

TEST(ReadNetTest, OneRecordOutOfOrderIsSortedAndKeepsItsRecordNumber) {
  BoardFixture f;
  const Loaded l = Load(f, Records(Numbered({1, 2, 3, 50000, 4, 5})));
  ASSERT_TRUE(l.ok);
  EXPECT_TRUE(f.io.Saw("1c|Sorting node number data"));
  EXPECT_EQ(Numbers(l.table), (std::vector<uint16_t>{1, 2, 3, 4, 5, 50000}));
  // Record numbers count from 1 in file order and travel with the entry: 50000 was the fourth
  // record and ends up in slot 6, while node 4 was the fifth and ends up in slot 4.
  EXPECT_EQ(l.table[6].record, 4u);
  EXPECT_EQ(l.table[4].record, 5u);
  EXPECT_EQ(l.table[6].NameText(), "Node 50000");
}

TEST(ReadNetTest, ShellSortMovesEqualNumbersAsTheRuleSays) {
  // Insertion moves entries up while they are >= the inserted one, so of two equal
  // numbers the later record ends up first.
  BoardFixture f;
  // Record 2 is inserted before record 1 because 5 >= 5, then record 3 with number 1 goes in front
  // of both, giving 3, 2, 1. A stable sort would give 3, 1, 2, so replacing the algorithm changes
  // which duplicate comes first.
  const Loaded l = Load(f, Records(Numbered({5, 5, 1})));
  ASSERT_TRUE(l.ok);
  EXPECT_EQ(Numbers(l.table), (std::vector<uint16_t>{1, 5, 5}));
  EXPECT_EQ(l.table[1].record, 3u);
  EXPECT_EQ(l.table[2].record, 2u);
  EXPECT_EQ(l.table[3].record, 1u);
}

TEST(ReadNetTest, TrailingFragmentRule) {
  std::vector<uint16_t> ten;
  for (uint16_t n = 1; n <= 10; ++n) ten.push_back(n * 100);
  std::vector<NodeRecord> nodes;
  for (uint16_t n : ten) nodes.push_back(MakeNode(n, "", ""));
  {
    BoardFixture f;
    // Twenty stray bytes after ten whole records are ignored; the forty below make the whole list
    // fail, and the ten good records are not kept either.
    const Loaded l = Load(f, Records(nodes) + std::string(20, 'x'));
    ASSERT_TRUE(l.ok);
    EXPECT_EQ(l.table.N(), 10);
  }
  {
    // A new fixture keeps the messages, tones and delays compared below free of those from the
    // first load.
    BoardFixture f;
    const Loaded l = Load(f, Records(nodes) + std::string(40, 'x'));
    EXPECT_FALSE(l.ok);
    EXPECT_TRUE(l.table.Empty());
    EXPECT_EQ(f.io.messages,
              (std::vector<std::string>{"1c|Error: BBSDATA.NET appears to be corrupt!",
                                        "2c|Press any key..."}));
    EXPECT_EQ(f.io.loTones, 1);
    EXPECT_EQ(f.io.delays, std::vector<double>{15});
  }
}

TEST(ReadNetTest, MissingOrEmptyList) {
  BoardFixture f;
  NodeTable table;
  bool called = false;
  // The callback must not run when the list cannot be opened.
  EXPECT_FALSE(ReadNet(f.files, f.io, "NET\\", table, {[&] { called = true; }}));
  EXPECT_FALSE(called);
  EXPECT_TRUE(f.io.Saw("1c|Error: Unable to open BBSDATA.NET!"));
  EXPECT_TRUE(f.io.Saw("2c|Press any key..."));

  BoardFixture g;
  // A list of zero bytes is a success with no entries, unlike a list that is not there, so callers
  // cannot take an empty table as a sign of failure.
  const Loaded empty = Load(g, "");
  EXPECT_TRUE(empty.ok);
  EXPECT_TRUE(empty.table.Empty());
  EXPECT_EQ(FindNode(empty.table, 1), 0);
}

TEST(ReadNetTest, ReplacesThePreviousTableWhole) {
  BoardFixture f;
  Loaded l = Load(f, Records(Numbered({1, 2, 3})));
  f.dir.Write("net/bbsdata.net", Records(Numbered({9})));
  // The same table is passed again while it still holds 1, 2, 3; adding to it instead of replacing
  // it would leave four entries.
  ASSERT_TRUE(ReadNet(f.files, f.io, "NET\\", l.table));
  EXPECT_EQ(Numbers(l.table), std::vector<uint16_t>{9});
}

TEST(ReadNodeRecordTest, TheDetailReadFindsTheRecordASortedEntryCameFrom) {
  BoardFixture f;
  // Sorting gives 100, 200, 300, 40000 from records 2, 4, 1, 3. Slot 4 therefore has to lead back
  // to record 3, which is nodes[2], and slot 1 to record 2.
  std::vector<NodeRecord> nodes = Numbered({300, 100, 40000, 200});
  nodes[2] = MakeNode(40000, "416-555-2050", "Harbor Light", 4, 28800, 0x4040, 12, 3);
  const Loaded l = Load(f, Records(nodes) + std::string(20, 'x'));
  ASSERT_TRUE(l.ok);
  const int at = FindNode(l.table, 40000);
  ASSERT_EQ(at, 4);
  NodeRecord r;
  ASSERT_TRUE(ReadNodeRecord(f.files, "NET\\", l.table[at].record, r));
  EXPECT_EQ(r.Bytes(), nodes[2].Bytes());
  ASSERT_TRUE(ReadNodeRecordFrom(f.files, "NET\\BBSDATA.NET", l.table[1].record, r));
  EXPECT_EQ(r.number, 100);

  // Record 0, one past the end, the trailing fragment, and a missing file.
  for (uint32_t record : {0u, 5u, 6u, 70000u})
    EXPECT_FALSE(ReadNodeRecord(f.files, "NET\\", record, r));
  EXPECT_FALSE(ReadNodeRecord(f.files, "NONE\\", 1, r));
  // File number 1 is free again, so neither the good reads nor the failed ones left a file open.
  EXPECT_EQ(f.files.NextFree(), 1);
}

TEST(ReadNodeFileTest, ReadsAListUnderAnyName) {
  BoardFixture f;
  f.dir.Write("saved/old-list.bin", Records(Numbered({7, 3})));
  NodeTable table;
  ASSERT_TRUE(ReadNodeFile(f.files, f.io, "saved/old-list.bin", table));
  EXPECT_EQ(Numbers(table), (std::vector<uint16_t>{3, 7}));
  EXPECT_FALSE(ReadNodeFile(f.files, f.io, "saved/missing.bin", table));
  // A failed read also clears the table, which held 3 and 7 from the read before.
  EXPECT_TRUE(table.Empty());
}

TEST(FindNodeTest, FindsUnsignedNumbersAndNeverZero) {
  BoardFixture f;
  // Taken as signed 16-bit values, 32768, 40000 and 65535 would be negative and sort before 1.
  const Loaded l = Load(f, Records(Numbered({65535, 1, 32767, 32768, 40000, 2, 12})));
  ASSERT_TRUE(l.ok);
  for (uint16_t n : {1, 2, 12, 32767, 32768, 40000, 65535})
    EXPECT_EQ(l.table[FindNode(l.table, n)].number, n) << n;
  EXPECT_EQ(FindNode(l.table, 0), 0);
  EXPECT_EQ(FindNode(l.table, 3), 0);
  // 65537 cut to 16 bits is 1, which is in the table, so the number has to be checked before it is
  // narrowed.
  EXPECT_EQ(FindNode(l.table, 65536 + 1), 0);
  EXPECT_EQ(FindNode(NodeTable{}, 1), 0);
}

}  // namespace
}  // namespace torva::board
