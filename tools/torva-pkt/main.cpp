/*
 * torva-pkt: batch work on WWIV packets and boards with the same core as the viewer.
 * Each subcommand lives in its own file and registers itself through commands.h.
 */
#include <CLI/CLI.hpp>
#include <iostream>

#include "commands.h"
#include "common/version.h"
#include "files/work_files.h"

int main(int argc, char** argv) {
  // A reader that goes away (dump | head) ends the command quietly, its private files gone.
  torva::files::InstallCleanupSignals(true);
  CLI::App app{"torva-pkt - batch work on WWIV network packets", "torva-pkt"};
  app.require_subcommand(1);
  app.set_version_flag("--version", torva::common::VersionLine("torva-pkt"));
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return "torva-pkt: " + std::string(e.what()) + " (see torva-pkt --help)\n";
  });
  torva::pkt::CommandList commands;
  torva::pkt::RegisterAll(app, commands);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }
  try {
    for (auto& c : commands)
      if (c.sub->parsed()) return c.run();
  } catch (const std::exception& e) {
    std::cerr << "torva-pkt: " << e.what() << "\n";
    return 2;
  }
  return 0;
}
