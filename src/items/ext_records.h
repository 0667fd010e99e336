/*
 * The fixed binary records that FLINK, LINKER and PACKSCAN items carry at the start of
 * their text (right after the destination list).  Each decoder reads the record's own
 * bytes only: integers little-endian, text fields cut at their first NUL with the
 * trailing blanks dropped; byte ranges the record does not name are left alone.
 *
 * Which items carry a record is decided by the item's main type, minor type, method and
 * text length (ExtKindOf); an item whose text is shorter than its kind's record is an
 * ordinary item, so a decoder is never asked to read past the text.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "packet/scan.h"

namespace torva::items {

inline constexpr size_t kFlinkRecordSize = 44;
inline constexpr size_t kLinkerRecordSize = 97;
inline constexpr size_t kPackScanRecordSize = 232;

struct FlinkRecord {
  uint16_t originNode = 0;
  uint16_t fromNode = 0;  // the FLINK sender
  uint16_t blockNumber = 0, blockCount = 0;
  std::string fromNet, originNet;

  static FlinkRecord Decode(std::span<const uint8_t, kFlinkRecordSize> bytes);
};

struct LinkerRecord {
  std::string network, fileName, description;
  int16_t blockNumber = 0, blockCount = 0;

  static LinkerRecord Decode(std::span<const uint8_t, kLinkerRecordSize> bytes);
};

struct PackScanRecord {
  std::string fileName;
  int32_t size = 0;
  uint32_t date = 0;  // seconds since 1970, as the item header's date
  std::string description;
  uint32_t crc = 0;
  int16_t mainType = 0, minorType = 0;
  int32_t blockNumber = 0, blockCount = 0;
  std::string remark;
  std::string destNet;
  uint16_t destNode = 0, destUser = 0;
  std::string sourceNet;
  uint16_t sourceNode = 0, sourceUser = 0;

  static PackScanRecord Decode(std::span<const uint8_t, kPackScanRecordSize> bytes);
};

enum class ExtKind { None, Linker, Flink, PackScan };

// The kind of record an item carries, tried in the order of the view dispatch: LINKER
// (main type 10, text of 97 bytes or more), FLINK (15, method 555, 44 or more), PACKSCAN
// (27, minor 69, 232 or more).
ExtKind ExtKindOf(uint16_t mainType, uint16_t minorType, uint16_t method, int32_t length);
ExtKind ExtKindOf(const packet::CurrentItem& item);

// "LR", "FL", "PS" (the help topics and the program's kind codes); "" for None.
const char* KindCode(ExtKind kind);
// The kind of a code; None for anything else.
ExtKind KindOfCode(std::string_view code);
size_t RecordSize(ExtKind kind);

using ExtRecord = std::variant<FlinkRecord, LinkerRecord, PackScanRecord>;

// The record of the item GetItem read last, read from its text; nothing when the item
// carries none.  Bytes the file does not hold read as NUL.
std::optional<ExtRecord> ReadExtRecord(packet::LoadedPacket& packet, ExtKind kind);
std::optional<ExtRecord> ReadExtRecord(packet::LoadedPacket& packet);

// The record decoded from the first bytes of a text; nothing when it is too short.
std::optional<ExtRecord> DecodeExtRecord(ExtKind kind, std::span<const uint8_t> text);

}  // namespace torva::items
