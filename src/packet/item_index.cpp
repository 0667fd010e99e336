/*
 * Codecs of the 22-byte index record and the index file's name.
 */
#include "packet/item_index.h"

#include "common/bytes.h"

namespace torva::packet {

using common::GetLe16;
using common::GetLe32;
using common::PutLe16;
using common::PutLe32;

ItemIndex ItemIndex::Decode(const uint8_t* b) {
  ItemIndex e;
  e.position = static_cast<int32_t>(GetLe32(b));
  e.length = static_cast<int32_t>(GetLe32(b + 4));
  e.mainType = GetLe16(b + 8);
  e.minorType = GetLe16(b + 10);
  e.fromSystem = GetLe16(b + 12);
  e.destination = GetLe16(b + 14);
  e.age = GetLe16(b + 16);
  e.check = GetLe32(b + 18);
  return e;
}

void ItemIndex::Encode(uint8_t* b) const {
  PutLe32(b, static_cast<uint32_t>(position));
  PutLe32(b + 4, static_cast<uint32_t>(length));
  PutLe16(b + 8, mainType);
  PutLe16(b + 10, minorType);
  PutLe16(b + 12, fromSystem);
  PutLe16(b + 14, destination);
  PutLe16(b + 16, age);
  PutLe32(b + 18, check);
}

uint32_t ItemCheck(const uint8_t* header, const uint8_t* list, size_t listBytes) {
  // FNV-1a: a few dozen bytes an item, where a mix of words gains nothing.
  uint32_t h = 2166136261u;
  for (size_t i = 0; i < 24; ++i) h = (h ^ header[i]) * 16777619u;
  for (size_t i = 0; i < listBytes; ++i) h = (h ^ list[i]) * 16777619u;
  return h;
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
