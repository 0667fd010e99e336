// show N --render: an item's text drawn as the viewer draws it, for a colour terminal.
#pragma once

#include <cstdint>
#include <ostream>

#include "packet/scan.h"

namespace torva::pkt {

// Writes item n of the loaded packet as the viewer draws it, showing the optional lines
// of level optVal and above (as OPT_VAL); the exit status.
int RenderItem(packet::LoadedPacket& packet, int32_t n, int optVal, std::ostream& out);

}  // namespace torva::pkt
