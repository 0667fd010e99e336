// Helpers of the node screen tests: packets whose items come from given systems, and
// cells read back from the in-memory screen.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "demo/packet_builder.h"
#include "screen/screen.h"
#include "support/control_app.h"

namespace torva::test {

// Mail items, one from each system in `from`, each to @3.
inline demo::PacketBuilder FromPacket(std::initializer_list<uint16_t> from) {
  demo::PacketBuilder p;
  for (uint16_t f : from) {
    packet::ItemHeader h = demo::PacketBuilder::Header(2);
    h.fromSystem = f;
    h.toSystem = 3;
    p.AddItem(h, "text");
  }
  return p;
}

// `width` cells of `row` from `col`, as UTF-8.
inline std::string At(const ControlApp& t, int row, int col, int width) {
  return common::ToUtf8(
      t.app->screen.RowText(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(width)),
      true);
}

inline uint8_t AttrAt(const ControlApp& t, int row, int col) {
  return t.app->screen.At(row, col).attr;
}

// The text right-aligned in a field of `width`.
inline std::string Right(const std::string& text, size_t width) {
  return std::string(width - text.size(), ' ') + text;
}
inline std::string Left(const std::string& text, size_t width) {
  return text + std::string(width - text.size(), ' ');
}

}  // namespace torva::test
