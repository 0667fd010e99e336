/*
 * ItemIndex: one 18-byte little-endian record per item of the loaded packet, kept in
 * the index file beside the packet.  It records the packet as the scan found it;
 * deleting and restoring change headers, not the index, which is what makes a deletion
 * reversible (header deleted, entry's main type 1..64).
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace torva::packet {

inline constexpr int kItemIndexSize = 18;
inline constexpr uint16_t kAgeOverflow = 65535;  // age above 999 hours

struct ItemIndex {
  int32_t position = 0;  // 1-based
  int32_t length = 0;
  uint16_t mainType = 0;
  uint16_t minorType = 0;
  uint16_t fromSystem = 0;
  uint16_t destination = 0;  // to-system, the single list entry, or the list length
  uint16_t age = 0;          // hours, or kAgeOverflow

  static ItemIndex Decode(const uint8_t* bytes);
  void Encode(uint8_t* bytes) const;
  std::array<uint8_t, kItemIndexSize> Bytes() const;

  friend bool operator==(const ItemIndex&, const ItemIndex&) = default;
};

// The index file of a packet: directory + the name up to its first "." + ".TRV".
std::string Index(std::string_view directory, std::string_view packetName);

}  // namespace torva::packet
