#include "commands.h"

namespace torva::pkt {
void RegisterPacketCommands(CLI::App&, CommandList&) {}
}  // namespace torva::pkt
