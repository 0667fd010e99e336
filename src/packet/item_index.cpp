/*
 * Codecs of the 18-byte index record and the index file's name.
 */
#include "packet/item_index.h"

namespace torva::packet {
namespace {

uint16_t U16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
int32_t I32(const uint8_t* p) {
  return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) |
                              (static_cast<uint32_t>(p[2]) << 16) |
                              (static_cast<uint32_t>(p[3]) << 24));
}
void Put16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}
void Put32(uint8_t* p, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

ItemIndex ItemIndex::Decode(const uint8_t* b) {
  ItemIndex e;
  e.position = I32(b);
  e.length = I32(b + 4);
  e.mainType = U16(b + 8);
  e.minorType = U16(b + 10);
  e.fromSystem = U16(b + 12);
  e.destination = U16(b + 14);
  e.age = U16(b + 16);
  return e;
}

void ItemIndex::Encode(uint8_t* b) const {
  Put32(b, position);
  Put32(b + 4, length);
  Put16(b + 8, mainType);
  Put16(b + 10, minorType);
  Put16(b + 12, fromSystem);
  Put16(b + 14, destination);
  Put16(b + 16, age);
}

std::array<uint8_t, kItemIndexSize> ItemIndex::Bytes() const {
  std::array<uint8_t, kItemIndexSize> out{};
  Encode(out.data());
  return out;
}

std::string Index(std::string_view directory, std::string_view packetName) {
  const auto dot = packetName.find('.');
  return std::string(directory) + std::string(packetName.substr(0, dot)) + ".TRV";
}

}  // namespace torva::packet
