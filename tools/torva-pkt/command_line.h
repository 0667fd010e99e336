// The command line of torva-pkt read into the request of one command.
#pragma once

#include <optional>
#include <variant>

#include "requests.h"

namespace torva::pkt {

using Request = std::variant<ScanRequest, CheckRequest, DumpRequest, ShowRequest, RewriteRequest,
                             BoardRequest, NodesRequest, DemoBoardRequest, SearchRequest,
                             SubRequest, ExtractRequest>;

// The request, or with none the exit status: --help and --version are answered here, and
// a wrong command line is reported here, once, on standard error.
struct CommandLine {
  std::optional<Request> request;
  int status = 0;
};
CommandLine ParseCommandLine(int argc, char** argv);

}  // namespace torva::pkt
