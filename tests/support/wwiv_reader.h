// A reader of packets that knows nothing of TORVA, as WWIV's are: it follows the headers
// from byte 0 to the end of the file and checks nothing.  Its view of a packet is what
// a crash or kill must never spoil.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/bytes.h"

namespace torva::test {

struct ReadItem {
  int64_t at = 0;    // 0-based
  std::string bytes;  // header, list and text
  bool deleted = false;
  bool cut = false;  // the file ended inside it
};

inline std::vector<ReadItem> ReadLikeWwiv(const std::string& file) {
  std::vector<ReadItem> out;
  for (size_t at = 0; at + 24 <= file.size();) {
    const auto* p = reinterpret_cast<const uint8_t*>(file.data() + at);
    const auto list = static_cast<int16_t>(common::GetLe16(p + 12));
    const auto length = static_cast<int32_t>(common::GetLe32(p + 18));
    const int64_t size = 24 + 2 * int64_t{list} + length;
    ReadItem item;
    item.at = static_cast<int64_t>(at);
    item.deleted = common::GetLe16(p + 8) == 65535;
    item.cut = size < 24 || at + static_cast<size_t>(size) > file.size();
    item.bytes = file.substr(at, item.cut ? std::string::npos : static_cast<size_t>(size));
    out.push_back(item);
    if (item.cut) break;
    at += static_cast<size_t>(size);
  }
  return out;
}

// The live items a reader meets, whole; a live item the file cuts off counts as garbage
// and is returned as "<cut>".
inline std::vector<std::string> LiveItems(const std::string& file) {
  std::vector<std::string> out;
  for (const ReadItem& item : ReadLikeWwiv(file))
    if (!item.deleted) out.push_back(item.cut ? std::string("<cut>") : item.bytes);
  return out;
}

// Marks the live item at a 0-based offset handled, as network2 does: main type 65535.
inline void MarkHandled(std::string& file, int64_t at) {
  file[static_cast<size_t>(at) + 8] = '\xFF';
  file[static_cast<size_t>(at) + 9] = '\xFF';
}

}  // namespace torva::test
