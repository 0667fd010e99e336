/*
 * The 24-byte header at the start of every packet item, read and written with explicit
 * little-endian codecs.  Unsigned 16-bit fields are kept unsigned; list length and length
 * are signed, so a stored list length of 32768 or more reads as negative.
 *
 * Item layout: header, 2 x listLength destination node numbers, length text bytes.
 */
#pragma once

#include <array>
#include <cstdint>

#include "files/mapped_reader.h"

namespace torva::packet {

inline constexpr int kItemHeaderSize = 24;
inline constexpr uint16_t kDeletedType = 65535;

struct ItemHeader {
  uint16_t toSystem = 0;
  uint16_t toUser = 0;
  uint16_t fromSystem = 0;
  uint16_t fromUser = 0;
  uint16_t mainType = 0;
  uint16_t minorType = 0;
  int16_t listLength = 0;
  uint32_t date = 0;
  int32_t length = 0;
  uint16_t method = 0;

  static ItemHeader Decode(const uint8_t* bytes);
  void Encode(uint8_t* bytes) const;
  std::array<uint8_t, kItemHeaderSize> Bytes() const;

  bool Deleted() const { return mainType == kDeletedType; }
  // 24 + 2 x list length + length, with the signed fields as stored.
  int64_t ItemSize() const { return kItemHeaderSize + 2 * int64_t{listLength} + length; }

  friend bool operator==(const ItemHeader&, const ItemHeader&) = default;
};

// The header at a 1-based position of a mapped packet.
ItemHeader HeaderAt(files::MappedReader& reader, int64_t position);

}  // namespace torva::packet
