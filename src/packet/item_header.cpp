/*
 * Little-endian codec of ItemHeader.  Field offsets follow the on-disk layout; the
 * signed fields are read as two's complement of the stored bits.
 */
#include "packet/item_header.h"

namespace torva::packet {
namespace {

uint16_t Get16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t Get32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

ItemHeader ItemHeader::Decode(const uint8_t* bytes) {
  ItemHeader h;
  h.toSystem = Get16(bytes + 0);
  h.toUser = Get16(bytes + 2);
  h.fromSystem = Get16(bytes + 4);
  h.fromUser = Get16(bytes + 6);
  h.mainType = Get16(bytes + 8);
  h.minorType = Get16(bytes + 10);
  h.listLength = static_cast<int16_t>(Get16(bytes + 12));
  h.date = Get32(bytes + 14);
  h.length = static_cast<int32_t>(Get32(bytes + 18));
  h.method = Get16(bytes + 22);
  return h;
}

void ItemHeader::Encode(uint8_t* bytes) const {
  Put16(bytes + 0, toSystem);
  Put16(bytes + 2, toUser);
  Put16(bytes + 4, fromSystem);
  Put16(bytes + 6, fromUser);
  Put16(bytes + 8, mainType);
  Put16(bytes + 10, minorType);
  Put16(bytes + 12, static_cast<uint16_t>(listLength));
  Put32(bytes + 14, date);
  Put32(bytes + 18, static_cast<uint32_t>(length));
  Put16(bytes + 22, method);
}

std::array<uint8_t, kItemHeaderSize> ItemHeader::Bytes() const {
  std::array<uint8_t, kItemHeaderSize> out{};
  Encode(out.data());
  return out;
}

}  // namespace torva::packet
