/*
 * Packet bytes composed in memory.  Nothing here validates: the builder writes what it
 * is told, so that tests can build damaged packets as easily as good ones.
 */
#include "demo/packet_builder.h"

#include <cerrno>
#include <fstream>
#include <iterator>

#include "common/bytes.h"
#include "common/errors.h"

namespace torva::demo {
namespace {

// Appends the value low byte first, so 0x1234 is stored as the bytes 34 12.
void PutU16(std::string& out, uint16_t v) {
  uint8_t raw[2];
  common::PutLe16(raw, v);
  out.append(reinterpret_cast<const char*>(raw), sizeof raw);
}

}  // namespace

packet::ItemHeader PacketBuilder::Header(uint16_t mainType, uint16_t minorType, uint32_t date) {
  packet::ItemHeader h;
  h.toSystem = 2;
  h.fromSystem = 1;
  h.fromUser = 1;
  h.mainType = mainType;
  h.minorType = minorType;
  h.date = date;
  return h;
}

int64_t PacketBuilder::AddItem(packet::ItemHeader header, std::string_view text,
                               std::span<const uint16_t> list) {
  // The header is a by-value copy, so the caller's stays unchanged. The count is narrowed to 16
  // signed bits: 40000 nodes would be stored as -25536, a length at which ParsePacket stops.
  header.listLength = static_cast<int16_t>(list.size());
  header.length = static_cast<int32_t>(text.size());
  return AddRaw(header, text, list);
}

int64_t PacketBuilder::AddRaw(const packet::ItemHeader& header, std::string_view text,
                              std::span<const uint16_t> list) {
  // Must be taken before anything is appended: in an empty builder the first item is at 1, and
  // after 50 bytes the next is at 51.
  const int64_t position = size() + 1;
  positions_.push_back(position);
  const auto raw = header.Bytes();
  bytes_.append(reinterpret_cast<const char*>(raw.data()), raw.size());
  for (uint16_t node : list) PutU16(bytes_, node);
  bytes_.append(text);
  return position;
}

// The position is returned but not added to positions_, which holds item starts only.
int64_t PacketBuilder::AddBytes(std::string_view bytes) {
  const int64_t position = size() + 1;
  bytes_.append(bytes);
  return position;
}

int64_t PacketBuilder::AddFill(size_t count, uint8_t value) {
  return AddBytes(std::string(count, static_cast<char>(value)));
}

void PacketBuilder::WriteTo(const std::string& path) const {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
  out.close();
  // Checked after close, because buffered bytes may reach the disk, and fail, only then.
  if (!out) throw common::RunError(common::ErrnoToError(errno), "cannot write " + path);
}

std::vector<ParsedItem> ParsePacket(std::string_view bytes) {
  std::vector<ParsedItem> items;
  size_t at = 0;
  // The subtraction cannot wrap, since at advances only by sizes already found to fit.
  while (bytes.size() - at >= static_cast<size_t>(packet::kItemHeaderSize)) {
    ParsedItem item;
    item.position = static_cast<int64_t>(at) + 1;
    item.header = packet::ItemHeader::Decode(reinterpret_cast<const uint8_t*>(bytes.data() + at));
    const int64_t listCount = item.header.listLength;
    const int64_t length = item.header.length;
    // A negative length would turn into a huge size_t in the sum below.
    if (listCount < 0 || length < 0) break;
    const size_t need =
        packet::kItemHeaderSize + 2 * static_cast<size_t>(listCount) + static_cast<size_t>(length);
    // An item cut short is dropped whole; those before it are still returned.
    if (need > bytes.size() - at) break;
    const char* p = bytes.data() + at + packet::kItemHeaderSize;
    for (int64_t i = 0; i < listCount; ++i)
      item.list.push_back(common::GetLe16(reinterpret_cast<const uint8_t*>(p + 2 * i)));
    // The text follows the two-byte list entries: with 3 nodes it starts 6 bytes after the header.
    item.text.assign(p + 2 * listCount, static_cast<size_t>(length));
    items.push_back(std::move(item));
    at += need;
  }
  return items;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // An empty file is no error and gives an empty string.
  if (!in) throw common::RunError(53, "cannot read " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace torva::demo
