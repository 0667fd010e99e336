#include "support/board_fixture.h"

namespace torva::test {

packet::PacketBuilder SmallPacket(int items) {
  packet::PacketBuilder p;
  for (int i = 0; i < items; ++i) {
    p.AddItem(packet::PacketBuilder::Header(2));
  }
  return p;
}

}  // namespace torva::test
