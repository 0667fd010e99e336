// Subcommand registration: each command file adds its subcommands to the app.
#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <vector>

namespace torva::pkt {

struct Command {
  CLI::App* sub;
  std::function<int()> run;  // exit status
};
using CommandList = std::vector<Command>;

// Packet commands: scan, check, dump, show, rewrite.
void RegisterPacketCommands(CLI::App& app, CommandList& out);
// search: items matching search criteria.
void RegisterSearchCommand(CLI::App& app, CommandList& out);
// Board commands: board, nodes, demo-board.
void RegisterBoardCommands(CLI::App& app, CommandList& out);
// sub: the SUBS.* line of an item.
void RegisterSubCommand(CLI::App& app, CommandList& out);
// `nodes --route N`, added to the nodes command registered before it.
void RegisterRouteOption(CLI::App& app, CommandList& out);

// extract: mail and posts to a text file.
void RegisterExtractCommand(CLI::App& app, CommandList& out);

inline void RegisterAll(CLI::App& app, CommandList& out) {
  RegisterPacketCommands(app, out);
  RegisterBoardCommands(app, out);
  RegisterSearchCommand(app, out);
  RegisterRouteOption(app, out);
  RegisterSubCommand(app, out);
  RegisterExtractCommand(app, out);
}

}  // namespace torva::pkt
