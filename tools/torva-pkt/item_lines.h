// The item lines of the packet commands, shared with `search`: scan's listing line (the
// item picker's columns) and an item's JSON object as scan --json gives it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "packet/scan.h"

namespace torva::pkt {

class ItemLines {
 public:
  explicit ItemLines(packet::LoadedPacket& p);
  ~ItemLines();
  // Item n's line (a JSON object with `json`), ended by a newline, appended to out.
  void Append(std::string& out, int32_t n, bool json);

 private:
  struct Reader;
  std::unique_ptr<Reader> reader_;
};

}  // namespace torva::pkt
