// show N --render: an item's text drawn as the viewer draws it, for a colour terminal.
#pragma once

#include <CLI/CLI.hpp>
#include <cstdint>
#include <ostream>

#include "packet/scan.h"

namespace torva::pkt {

struct RenderOptions {
  bool render = false;
  int optVal = 0;  // the optional-line level, as OPT_VAL
};

// Adds --render and --opt-val to the show command.
void AddRenderOptions(CLI::App& show, RenderOptions& options);

// Writes item n of the loaded packet as the viewer draws it; the exit status.
int RenderItem(packet::LoadedPacket& packet, int32_t n, const RenderOptions& options,
               std::ostream& out);

}  // namespace torva::pkt
