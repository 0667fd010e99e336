// Temporary directories and the packet test fixture.
#include "packet_fixture.h"

#include <cstdlib>
#include <stdexcept>

#include "packet/item_index.h"

namespace torva::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "torva-packet-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  path_ = pattern + "/";
}

TempDir::~TempDir() {
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

PacketTest::PacketTest() {
  files.options().maxRetry = 1;
}

std::string PacketTest::IndexBytes() const {
  return packet::ReadWholeFile(packet::Index(dir.path(), name));
}

bool PacketTest::Load(packet::ScanOptions options) {
  return loaded.Scan(dir.path(), name, options);
}

std::vector<packet::ItemIndex> PacketTest::Entries() const {
  const std::string raw = IndexBytes();
  std::vector<packet::ItemIndex> out;
  for (size_t at = 0; at + packet::kItemIndexSize <= raw.size(); at += packet::kItemIndexSize)
    out.push_back(packet::ItemIndex::Decode(reinterpret_cast<const uint8_t*>(raw.data() + at)));
  return out;
}

std::string HeaderBytes(const packet::ItemHeader& h) {
  const auto raw = h.Bytes();
  return std::string(reinterpret_cast<const char*>(raw.data()), raw.size());
}

}  // namespace torva::test
