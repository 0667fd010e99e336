/*
 * torva-pkt: batch work on WWIV packets and boards with the same core as the viewer.
 * The command line is read into one command's request (command_line.cpp); each command
 * lives in its own file.
 */
#include <exception>
#include <iostream>

#include "command_line.h"
#include "commands.h"
#include "files/work_files.h"
#include "progress.h"

using namespace torva::pkt;

int main(int argc, char** argv) {
  // A reader that goes away (dump | head) ends the command quietly, its private files gone.
  torva::files::InstallCleanupSignals(true);
  const CommandLine line = ParseCommandLine(argc, argv);
  if (!line.request) return line.status;
  progress::Configure(line.verbosity);
  int status = 2;
  try {
    status = std::visit([](const auto& r) { return Run(r); }, *line.request);
  } catch (const std::exception& e) {
    progress::Line(std::string("torva-pkt: ") + e.what());
  }
  progress::Done();
  return status;
}
