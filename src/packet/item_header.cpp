/*
 * Little-endian codec of ItemHeader.  Field offsets follow the on-disk layout; the
 * signed fields are read as two's complement of the stored bits.
 */
#include "packet/item_header.h"

#include "common/bytes.h"

namespace torva::packet {

using common::GetLe16;
using common::GetLe32;
using common::PutLe16;
using common::PutLe32;

ItemHeader ItemHeader::Decode(const uint8_t* bytes) {
  ItemHeader h;
  h.toSystem = GetLe16(bytes + 0);
  h.toUser = GetLe16(bytes + 2);
  h.fromSystem = GetLe16(bytes + 4);
  h.fromUser = GetLe16(bytes + 6);
  h.mainType = GetLe16(bytes + 8);
  h.minorType = GetLe16(bytes + 10);
  // The cast keeps all 16 bits, so a stored 65535 becomes -1 and ItemSize then yields 24 - 2 +
  // length. Nothing is range-checked here, so callers must test listLength and length before
  // trusting them.
  h.listLength = static_cast<int16_t>(GetLe16(bytes + 12));
  h.date = GetLe32(bytes + 14);
  h.length = static_cast<int32_t>(GetLe32(bytes + 18));
  h.method = GetLe16(bytes + 22);
  return h;
}

// Writes all 24 bytes with no gaps, so encoding a decoded header gives back the same bytes,
// negative lengths included. The caller's buffer must hold kItemHeaderSize bytes.
void ItemHeader::Encode(uint8_t* bytes) const {
  PutLe16(bytes + 0, toSystem);
  PutLe16(bytes + 2, toUser);
  PutLe16(bytes + 4, fromSystem);
  PutLe16(bytes + 6, fromUser);
  PutLe16(bytes + 8, mainType);
  PutLe16(bytes + 10, minorType);
  PutLe16(bytes + 12, static_cast<uint16_t>(listLength));
  PutLe32(bytes + 14, date);
  PutLe32(bytes + 18, static_cast<uint32_t>(length));
  PutLe16(bytes + 22, method);
}

std::array<uint8_t, kItemHeaderSize> ItemHeader::Bytes() const {
  std::array<uint8_t, kItemHeaderSize> out{};
  Encode(out.data());
  return out;
}

ItemHeader HeaderAt(files::MappedReader& reader, int64_t position) {
  std::array<uint8_t, kItemHeaderSize> raw{};
  // The 1-based position goes to the reader as it is; subtracting 1 here would shift every field.
  reader.Bytes(position, raw.data(), raw.size());
  return ItemHeader::Decode(raw.data());
}

}  // namespace torva::packet
