// The item lines of the packet commands, shared with `search`: scan's one line per item
// (the item picker's columns) and the JSON object of an item in scan --json.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "packet/scan.h"

namespace torva::pkt {

std::string PickerLine(packet::LoadedPacket& p, int32_t n);
nlohmann::ordered_json ItemJson(packet::LoadedPacket& p, int32_t n);

}  // namespace torva::pkt
