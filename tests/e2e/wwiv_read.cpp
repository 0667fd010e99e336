// A reader of packets that knows nothing of TORVA, for the e2e scripts: it follows the
// headers from byte 0 and checks nothing, as WWIV's programs do, and prints one line per
// live item it meets (a hash of its bytes), or "CUT" for a live item the file cuts off.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

// With --offsets each line also gives the item's 0-based offset.
int main(int argc, char** argv) {
  const bool offsets = argc == 3 && std::string(argv[1]) == "--offsets";
  if (argc != 2 && !offsets) return 2;
  std::ifstream in(argv[argc - 1], std::ios::binary);
  if (!in) return 2;
  const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto byte = [&](size_t i) { return static_cast<uint8_t>(file[i]); };
  for (size_t at = 0; at + 24 <= file.size();) {
    const auto list = static_cast<int16_t>(byte(at + 12) | byte(at + 13) << 8);
    const auto length = static_cast<int32_t>(uint32_t{byte(at + 18)} | uint32_t{byte(at + 19)} << 8 |
                                             uint32_t{byte(at + 20)} << 16 |
                                             uint32_t{byte(at + 21)} << 24);
    const int64_t size = 24 + 2 * int64_t{list} + length;
    const bool deleted = byte(at + 8) == 0xFF && byte(at + 9) == 0xFF;
    const bool cut = size < 24 || at + static_cast<uint64_t>(size) > file.size();
    if (!deleted && cut) std::puts("CUT");
    // TORVA's record item (marked "TV" and "RW", kind 1) cut short: a rewrite ended in
    // the first sync of its staging, when an item appended lies inside it until the next
    // load of TORVA's shows it again.
    const auto word = [&](size_t i) { return byte(at + i) | byte(at + i + 1) << 8; };
    if (deleted && cut && at + 24 <= file.size() && word(10) == 0x5654 && word(22) == 0x5752 &&
        word(0) == 1 && std::getenv("WWIV_READ_NOTE_STAGING"))
      std::puts("STAGING-CUT");
    if (cut) break;
    if (!deleted) {
      uint64_t h = 1469598103934665603ull;
      for (int64_t i = 0; i < size; ++i) h = (h ^ byte(at + static_cast<size_t>(i))) * 1099511628211ull;
      if (offsets)
        std::printf("%016llx %zu\n", static_cast<unsigned long long>(h), at);
      else
        std::printf("%016llx\n", static_cast<unsigned long long>(h));
    }
    at += static_cast<size_t>(size);
  }
  return 0;
}
