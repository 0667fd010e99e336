// A reader of packets that knows nothing of TORVA, for the e2e scripts: it follows the
// headers from byte 0 and checks nothing, as WWIV's programs do (test::ReadLikeWwiv), and
// prints one line per live item it meets (a hash of its bytes), or "CUT" for a live item
// the file cuts off.  With --offsets each line also gives the item's 0-based offset.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "common/bytes.h"
#include "support/wwiv_reader.h"

int main(int argc, char** argv) {
  const bool offsets = argc == 3 && std::string(argv[1]) == "--offsets";
  if (argc != 2 && !offsets) return 2;
  std::ifstream in(argv[argc - 1], std::ios::binary);
  if (!in) return 2;
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (const auto& item : torva::test::ReadLikeWwiv(file)) {
    const auto* p = reinterpret_cast<const uint8_t*>(item.bytes.data());
    if (item.deleted) {
      // TORVA's record item (marked "TV" and "RW", kind 1) cut short: a rewrite ended in
      // the first sync of its staging, when an item appended lies inside it until the
      // next load of TORVA's shows it again.
      if (item.cut && item.bytes.size() >= 24 && torva::common::GetLe16(p + 10) == 0x5654 &&
          torva::common::GetLe16(p + 22) == 0x5752 && torva::common::GetLe16(p) == 1 &&
          std::getenv("WWIV_READ_NOTE_STAGING"))
        std::puts("STAGING-CUT");
      continue;
    }
    if (item.cut) {
      std::puts("CUT");
      continue;
    }
    uint64_t h = 1469598103934665603ull;
    for (const char c : item.bytes) h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
    if (offsets)
      std::printf("%016llx %lld\n", static_cast<unsigned long long>(h), static_cast<long long>(item.at));
    else
      std::printf("%016llx\n", static_cast<unsigned long long>(h));
  }
  return 0;
}
