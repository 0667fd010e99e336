// The packet test fixture.
#include "packet_fixture.h"

#include "packet/item_index.h"

namespace torva::test {

PacketTest::PacketTest() {
  files.options().maxRetry = 1;
}

std::string PacketTest::IndexBytes() const {
  return demo::ReadWholeFile(packet::Index(dir.path(), name));
}

bool PacketTest::Load(packet::ScanOptions options) {
  return loaded.Scan(dir.path(), name, options);
}

// Reads the index from disk at each call, independent of what `loaded` holds in memory.
std::vector<packet::ItemIndex> PacketTest::Entries() const {
  const std::string raw = IndexBytes();
  std::vector<packet::ItemIndex> out;
  // The bound admits whole records only: a file that ends inside its third record gives two
  // entries, and an empty one gives none.
  for (size_t at = 0; at + packet::kItemIndexSize <= raw.size(); at += packet::kItemIndexSize)
    out.push_back(packet::ItemIndex::Decode(reinterpret_cast<const uint8_t*>(raw.data() + at)));
  return out;
}

std::string HeaderBytes(const packet::ItemHeader& h) {
  const auto raw = h.Bytes();
  return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
}

}  // namespace torva::test
