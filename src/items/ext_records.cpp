/*
 * Recognises three kinds of fixed binary record at the start of an item's text and turns the bytes
 * into a typed struct. ExtKindOf picks the kind from the item's types, method and length, and
 * RecordSize gives the byte count. ReadExtRecord fetches that many bytes for the packet's current
 * item, and DecodeExtRecord checks the size again before it hands a fixed-extent span to the
 * matching Decode. Nothing is kept between calls, so a caller must have the right item current in
 * the packet before reading.
 */
#include "items/ext_records.h"

#include <array>
#include <vector>

#include "common/bytes.h"
#include "common/text.h"

namespace torva::items {

namespace {

using common::GetLe16;
using common::GetLe32;

// The offset plus the width must lie inside the record, since subspan does no bounds check of its
// own.
std::string Field(std::span<const uint8_t> bytes, size_t offset, size_t width) {
  return common::CFix(bytes.subspan(offset, width));
}

int16_t Signed16(const uint8_t* p) {
  return static_cast<int16_t>(GetLe16(p));
}

int32_t Signed32(const uint8_t* p) {
  return static_cast<int32_t>(GetLe32(p));
}

}  // namespace

FlinkRecord FlinkRecord::Decode(std::span<const uint8_t, kFlinkRecordSize> b) {
  FlinkRecord r;
  r.originNode = GetLe16(&b[0]);
  r.fromNode = GetLe16(&b[2]);
  r.blockNumber = GetLe16(&b[4]);
  r.blockCount = GetLe16(&b[6]);
  // Bytes 8 to 11 are skipped, and the last field ends at 28 + 16 = 44, exactly the record size.
  r.fromNet = Field(b, 12, 16);
  r.originNet = Field(b, 28, 16);
  return r;
}

LinkerRecord LinkerRecord::Decode(std::span<const uint8_t, kLinkerRecordSize> b) {
  LinkerRecord r;
  r.network = Field(b, 0, 16);
  r.fileName = Field(b, 16, 13);
  r.description = Field(b, 29, 59);
  r.blockNumber = Signed16(&b[88]);
  r.blockCount = Signed16(&b[90]);
  return r;
}

PackScanRecord PackScanRecord::Decode(std::span<const uint8_t, kPackScanRecordSize> b) {
  PackScanRecord r;
  r.fileName = Field(b, 10, 13);
  r.size = Signed32(&b[23]);
  r.date = GetLe32(&b[29]);
  r.description = Field(b, 33, 59);
  r.crc = GetLe32(&b[92]);
  r.mainType = Signed16(&b[96]);
  r.minorType = Signed16(&b[98]);
  r.blockNumber = Signed32(&b[100]);
  r.blockCount = Signed32(&b[104]);
  r.remark = Field(b, 112, 60);
  r.destNet = Field(b, 172, 16);
  r.destNode = GetLe16(&b[188]);
  r.destUser = GetLe16(&b[190]);
  r.sourceNet = Field(b, 192, 16);
  r.sourceNode = GetLe16(&b[208]);
  r.sourceUser = GetLe16(&b[210]);
  return r;
}

// The sizes are cast to int32_t because a negative length compared with a size_t would turn into a
// huge number and pass.
ExtKind ExtKindOf(uint16_t mainType, uint16_t minorType, uint16_t method, int32_t length) {
  if (mainType == 10 && length >= static_cast<int32_t>(kLinkerRecordSize)) return ExtKind::Linker;
  if (mainType == 15 && method == 555 && length >= static_cast<int32_t>(kFlinkRecordSize))
    return ExtKind::Flink;
  if (mainType == 27 && minorType == 69 && length >= static_cast<int32_t>(kPackScanRecordSize))
    return ExtKind::PackScan;
  return ExtKind::None;
}

ExtKind ExtKindOf(const packet::CurrentItem& item) {
  return ExtKindOf(item.mainType, item.minorType, item.method, item.length);
}

const char* KindCode(ExtKind kind) {
  switch (kind) {
    case ExtKind::Linker:
      return "LR";
    case ExtKind::Flink:
      return "FL";
    case ExtKind::PackScan:
      return "PS";
    case ExtKind::None:
      break;
  }
  return "";
}

ExtKind KindOfCode(std::string_view code) {
  // Searching through KindCode keeps both directions in step; a new kind has to be added to this
  // list as well.
  for (ExtKind k : {ExtKind::Linker, ExtKind::Flink, ExtKind::PackScan})
    if (code == KindCode(k)) return k;
  return ExtKind::None;
}

size_t RecordSize(ExtKind kind) {
  switch (kind) {
    case ExtKind::Linker:
      return kLinkerRecordSize;
    case ExtKind::Flink:
      return kFlinkRecordSize;
    case ExtKind::PackScan:
      return kPackScanRecordSize;
    case ExtKind::None:
      break;
  }
  return 0;
}

std::optional<ExtRecord> DecodeExtRecord(ExtKind kind, std::span<const uint8_t> text) {
  // The size test must come first, because first<N>() is undefined on a shorter span. With None
  // gone here, the default case below can only be PackScan.
  if (kind == ExtKind::None || text.size() < RecordSize(kind)) return std::nullopt;
  switch (kind) {
    case ExtKind::Linker:
      return LinkerRecord::Decode(text.first<kLinkerRecordSize>());
    case ExtKind::Flink:
      return FlinkRecord::Decode(text.first<kFlinkRecordSize>());
    default:
      return PackScanRecord::Decode(text.first<kPackScanRecordSize>());
  }
}

std::optional<ExtRecord> ReadExtRecord(packet::LoadedPacket& packet, ExtKind kind) {
  const packet::CurrentItem& item = packet.current();
  const size_t size = RecordSize(kind);
  if (size == 0 || item.length < static_cast<int32_t>(size)) return std::nullopt;
  // The buffer has the full record size and starts zeroed, so a short read still passes the size
  // test in DecodeExtRecord.
  std::vector<uint8_t> bytes(size, 0);
  packet.ReadBytes(item.textPosition, bytes.data(), bytes.size());
  return DecodeExtRecord(kind, bytes);
}

std::optional<ExtRecord> ReadExtRecord(packet::LoadedPacket& packet) {
  return ReadExtRecord(packet, ExtKindOf(packet.current()));
}

}  // namespace torva::items
