/*
 * Appends one bare header per item, so zero items give an empty builder.
 */
#include "support/board_fixture.h"

namespace torva::test {

demo::PacketBuilder SmallPacket(int items) {
  demo::PacketBuilder p;
  for (int i = 0; i < items; ++i) {
    p.AddItem(demo::PacketBuilder::Header(2));
  }
  return p;
}

}  // namespace torva::test
