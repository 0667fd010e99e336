// The command line of torva-pkt read into the request of one command.
#pragma once

#include <optional>
#include <variant>

#include "progress.h"
#include "requests.h"

namespace torva::pkt {

using Request = std::variant<ScanRequest, CheckRequest, DumpRequest, ShowRequest, RewriteRequest,
                             BoardRequest, NodesRequest, DemoBoardRequest, SearchRequest,
                             SubRequest, ExtractRequest, ContactsRequest>;

// The request, or with none the exit status: --help and --version are answered here (0),
// and a wrong command line is reported here in one line on standard error (2).
struct CommandLine {
  std::optional<Request> request;
  int status = 0;
  Verbosity verbosity = Verbosity::Normal;
};
CommandLine ParseCommandLine(int argc, char** argv);

}  // namespace torva::pkt
