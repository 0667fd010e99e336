/*
 * Codecs of the 22-byte index record and the index file's name.
 */
#include "packet/item_index.h"

#include <cstring>

#include "common/bytes.h"

namespace torva::packet {

using common::GetLe16;
using common::GetLe32;
using common::PutLe16;
using common::PutLe32;

// The caller provides 22 readable bytes; check starts at 18, right after the 16-bit age, so the
// record has no padding.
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

// Uses the same offsets as Decode, so a change to one must be made in both.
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
  // Eight bytes a step: the scan makes one for every item.
  const auto mix = [](uint64_t h, uint64_t w) { return (h ^ w) * 0x9FB21C651E98DF25ull; };
  uint64_t h = 0x9E3779B97F4A7C15ull;
  for (size_t i = 0; i < 24; i += 8) {
    uint64_t w;
    // Copied rather than cast, since header need not be aligned for a 64-bit read.
    std::memcpy(&w, header + i, 8);
    h = mix(h, w);
  }
  size_t i = 0;
  for (; i + 8 <= listBytes; i += 8) {
    uint64_t w;
    std::memcpy(&w, list + i, 8);
    h = mix(h, w);
  }
  // Starting from the length mixes it in even when no bytes are left over. For 10 list bytes, the
  // loop takes 8 and the last two enter at bits 8 and 16; seven leftovers end at bit 63.
  uint64_t tail = listBytes;
  for (size_t k = 0; i < listBytes; ++i, ++k) tail ^= uint64_t{list[i]} << (8 * k + 8);
  h = mix(h, tail);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

std::array<uint8_t, kItemIndexSize> ItemIndex::Bytes() const {
  std::array<uint8_t, kItemIndexSize> out{};
  Encode(out.data());
  return out;
}

std::string Index(std::string_view directory, std::string_view packetName) {
  // Without a dot, find gives npos and substr keeps the whole name. No separator is added, so
  // directory must bring its own.
  const auto dot = packetName.find('.');
  return std::string(directory) + std::string(packetName.substr(0, dot)) + ".TRV";
}

}  // namespace torva::packet
