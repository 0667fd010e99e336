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

namespace {

using namespace torva::pkt;

int Run(const ScanRequest& r) {
  return RunScan(r);
}
int Run(const CheckRequest& r) {
  return RunCheck(r);
}
int Run(const DumpRequest& r) {
  return RunDump(r);
}
int Run(const ShowRequest& r) {
  return RunShow(r);
}
int Run(const RewriteRequest& r) {
  return RunRewrite(r);
}
int Run(const BoardRequest& r) {
  return RunBoard(r);
}
int Run(const NodesRequest& r) {
  return RunNodes(r);
}
int Run(const DemoBoardRequest& r) {
  return RunDemoBoard(r);
}
int Run(const SearchRequest& r) {
  return RunSearch(r);
}
int Run(const SubRequest& r) {
  return RunSub(r);
}
int Run(const ExtractRequest& r) {
  return RunExtract(r);
}

}  // namespace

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
