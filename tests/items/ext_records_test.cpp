/*
 * The FLINK, LINKER and PACKSCAN records: field offsets and widths, signedness, text
 * fields cut at NUL, which items carry a record, and records read from a packet whose
 * item text ends right after the record.
 */
#include "items/ext_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/bytes.h"
#include "support/packet_fixture.h"

namespace torva::items {
namespace {

using Bytes = std::vector<uint8_t>;

// Writes the value low byte first at a byte offset into the record. The index is not checked, so
// the whole value must fit inside the buffer.
void Put16(Bytes& b, size_t at, uint16_t v) {
  common::PutLe16(&b[at], v);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
  common::PutLe32(&b[at], v);
}
void Text(Bytes& b, size_t at, std::string_view text, size_t width) {
  common::PutField(&b[at], text, width);
}

TEST(SpecialRecords, FlinkFields) {
  Bytes b(kFlinkRecordSize, 0xAA);  // unnamed bytes carry noise
  // 40001 is above 32767, so a signed 16-bit read would give -25535 and fail the check below.
  Put16(b, 0, 40001);
  Put16(b, 2, 17);
  Put16(b, 4, 2);
  Put16(b, 6, 5);
  Text(b, 12, "IceNET  ", 16);  // trailing blanks go
  Text(b, 28, "WWIVnet", 16);
  // A span of fixed extent requires a vector of exactly that many elements, which is why each
  // buffer is sized by the record's own constant.
  const FlinkRecord r = FlinkRecord::Decode(std::span<const uint8_t, kFlinkRecordSize>(b));
  EXPECT_EQ(r.originNode, 40001);  // unsigned
  EXPECT_EQ(r.fromNode, 17);
  EXPECT_EQ(r.blockNumber, 2);
  EXPECT_EQ(r.blockCount, 5);
  EXPECT_EQ(r.fromNet, "IceNET");
  EXPECT_EQ(r.originNet, "WWIVnet");
}

TEST(SpecialRecords, LinkerFieldsAreSignedAndCutAtNul) {
  Bytes b(kLinkerRecordSize, 0);
  Text(b, 0, "IceNET", 16);
  Text(b, 16, "FROST.ZIP", 13);
  // A field filled to its width has no NUL: it ends at the width, not in the next field.
  Text(b, 29, std::string(59, 'D'), 59);
  // Offset 88 is the first byte after the description (29 + 59), so a text read running past its
  // width would pick up these 0xFF bytes. As a signed 16-bit number they read as -1.
  Put16(b, 88, 0xFFFF);
  Put16(b, 90, 3);
  b[92] = 'X';  // behind the block count: not read
  const LinkerRecord r = LinkerRecord::Decode(std::span<const uint8_t, kLinkerRecordSize>(b));
  EXPECT_EQ(r.network, "IceNET");
  EXPECT_EQ(r.fileName, "FROST.ZIP");
  EXPECT_EQ(r.description, std::string(59, 'D'));
  EXPECT_EQ(r.blockNumber, -1);
  EXPECT_EQ(r.blockCount, 3);
}

TEST(SpecialRecords, PackScanFields) {
  Bytes b(kPackScanRecordSize, 0);
  Text(b, 10, "ICELIST.ZIP", 13);
  // Read as a signed 32-bit number this is -2; an unsigned read would give 4294967294.
  Put32(b, 23, 0xFFFFFFFE);
  Put32(b, 29, 946684800);
  // The explicit length of 14 keeps the NUL and the junk behind it in the string; decoding must
  // stop after the nine characters of "node list".
  Text(b, 33, std::string("node list\0junk", 14), 59);
  Put32(b, 92, 0x1A2B);
  // The same bits as the source user at offset 210, but this field is signed and gives -1 where
  // that one gives 65535.
  Put16(b, 96, 0xFFFF);
  Put16(b, 98, 7);
  // Block number and count take four bytes each here, against two in the other two records.
  Put32(b, 100, 2);
  Put32(b, 104, 9);
  Text(b, 112, "remark", 60);
  Text(b, 172, "IceNET", 16);
  Put16(b, 188, 65001);
  Put16(b, 190, 3);
  Text(b, 192, "GWARnet", 16);
  Put16(b, 208, 1);
  Put16(b, 210, 65535);
  const PackScanRecord r = PackScanRecord::Decode(std::span<const uint8_t, kPackScanRecordSize>(b));
  EXPECT_EQ(r.fileName, "ICELIST.ZIP");
  EXPECT_EQ(r.size, -2);
  EXPECT_EQ(r.date, 946684800u);
  EXPECT_EQ(r.description, "node list");
  EXPECT_EQ(r.crc, 0x1A2Bu);
  EXPECT_EQ(r.mainType, -1);
  EXPECT_EQ(r.minorType, 7);
  EXPECT_EQ(r.blockNumber, 2);
  EXPECT_EQ(r.blockCount, 9);
  EXPECT_EQ(r.remark, "remark");
  EXPECT_EQ(r.destNet, "IceNET");
  EXPECT_EQ(r.destNode, 65001);
  EXPECT_EQ(r.destUser, 3);
  EXPECT_EQ(r.sourceNet, "GWARnet");
  EXPECT_EQ(r.sourceNode, 1);
  EXPECT_EQ(r.sourceUser, 65535);
}

TEST(SpecialRecords, WhichItemsCarryARecord) {
  struct Case {
    uint16_t main, minor, method;
    int32_t length;
    ExtKind kind;
  };
  // The lengths sit on both sides of each limit: a LINKER text needs 97 bytes, a FLINK text 44 and
  // a PACKSCAN text 232, and one byte less gives None. FLINK also depends on method 555 and
  // PACKSCAN on minor type 69, whereas the LINKER row with method 7 is still accepted.
  const Case cases[] = {
      {10, 0, 0, 97, ExtKind::Linker},     {10, 512, 0, 96, ExtKind::None},
      {10, 0, 7, 500, ExtKind::Linker},    {15, 0, 555, 44, ExtKind::Flink},
      {15, 0, 555, 43, ExtKind::None},     {15, 0, 556, 100, ExtKind::None},
      {27, 69, 0, 232, ExtKind::PackScan}, {27, 69, 0, 231, ExtKind::None},
      {27, 70, 0, 400, ExtKind::None},     {2, 0, 0, 400, ExtKind::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExtKindOf(c.main, c.minor, c.method, c.length), c.kind)
        << c.main << "/" << c.minor << " method " << c.method << " length " << c.length;
  // Each kind must survive the trip to its code and back, so two kinds can't share a code.
  for (ExtKind k : {ExtKind::Linker, ExtKind::Flink, ExtKind::PackScan})
    EXPECT_EQ(KindOfCode(KindCode(k)), k);
  EXPECT_EQ(KindOfCode("XX"), ExtKind::None);
}

class RecordFromPacket : public test::PacketTest {};

TEST_F(RecordFromPacket, TextsEndingRightAfterTheRecord) {
  // The text is exactly one record long, so a reader asking for more would run into the second
  // item.
  Bytes linker(kLinkerRecordSize, 0);
  Text(linker, 0, "IceNET", 16);
  Put16(linker, 88, 1);
  Put16(linker, 90, 1);
  Bytes flink(kFlinkRecordSize, 0);
  Put16(flink, 6, 5);
  demo::PacketBuilder p;
  packet::ItemHeader h = demo::PacketBuilder::Header(10, 513, 946684800);
  p.AddItem(h, std::string(linker.begin(), linker.end()));
  // The header is reused, so the second item keeps whatever is not reassigned here. Main type 15
  // with method 555 is what makes it a FLINK item.
  h.mainType = 15;
  h.method = 555;
  h.toSystem = 0;
  const uint16_t list[] = {12, 40};  // the record starts behind the list
  p.AddItem(h, std::string(flink.begin(), flink.end()), list);
  Write(p);
  ASSERT_TRUE(Load());
  // The record is read from the packet's current item, so GetItem has to select the item before
  // each ReadExtRecord.
  ASSERT_TRUE(loaded.GetItem(1));
  const auto first = ReadExtRecord(loaded);
  ASSERT_TRUE(first.has_value());
  // std::get throws if the variant holds another record type, so this line also checks which kind
  // was recognised.
  EXPECT_EQ(std::get<LinkerRecord>(*first).network, "IceNET");
  EXPECT_EQ(std::get<LinkerRecord>(*first).blockCount, 1);
  ASSERT_TRUE(loaded.GetItem(2));
  const auto last = ReadExtRecord(loaded);  // the last bytes of the file
  ASSERT_TRUE(last.has_value());
  EXPECT_EQ(std::get<FlinkRecord>(*last).blockCount, 5);
  // Asking for a particular kind yields nothing when the current item, here the FLINK one, is of
  // another kind.
  EXPECT_FALSE(ReadExtRecord(loaded, ExtKind::PackScan).has_value());
}

}  // namespace
}  // namespace torva::items
