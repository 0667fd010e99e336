/*
 * ItemIndex: one 22-byte little-endian record per item of the loaded packet, kept in
 * the index file.  It records the packet as the scan found it; deleting and restoring
 * change headers, not the index, which is what makes a deletion reversible (header
 * deleted, entry's main type 1..64).  `check` is a fingerprint of a live item's whole
 * header and destination list: a write proves with it that the item at the place is
 * still the one loaded, and not another mail that came to stand there.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace torva::packet {

inline constexpr int kItemIndexSize = 22;
inline constexpr uint16_t kAgeOverflow = 65535;  // age above 999 hours

struct ItemIndex {
  int32_t position = 0;  // 1-based
  int32_t length = 0;
  uint16_t mainType = 0;
  uint16_t minorType = 0;
  uint16_t fromSystem = 0;
  uint16_t destination = 0;  // to-system, the single list entry, or the list length
  uint16_t age = 0;          // hours, or kAgeOverflow
  uint32_t check = 0;        // ItemCheck of a live item as indexed

  static ItemIndex Decode(const uint8_t* bytes);
  void Encode(uint8_t* bytes) const;
  std::array<uint8_t, kItemIndexSize> Bytes() const;

  // The item's fields; the fingerprint is compared by SameItem alone.
  friend bool operator==(const ItemIndex& a, const ItemIndex& b) {
    return a.position == b.position && a.length == b.length && a.mainType == b.mainType &&
           a.minorType == b.minorType && a.fromSystem == b.fromSystem &&
           a.destination == b.destination && a.age == b.age;
  }
};

// The fingerprint of an item's 24 header bytes and its destination list.
uint32_t ItemCheck(const uint8_t* header, const uint8_t* list, size_t listBytes);

// The index file of a packet: directory + the name up to its first "." + ".TRV".
std::string Index(std::string_view directory, std::string_view packetName);

}  // namespace torva::packet
