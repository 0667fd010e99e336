#include "commands.h"

namespace torva::pkt {
void RegisterBoardCommands(CLI::App&, CommandList&) {}
}  // namespace torva::pkt
