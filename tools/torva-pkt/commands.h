// The torva-pkt commands, each in its own file, run on the request the command line gave
// (one overload of Run per request, so main visits the request straight into its command);
// each returns the exit status and reports its own failures on standard error.
#pragma once

#include "requests.h"

namespace torva::pkt {

int Run(const ScanRequest& req);
int Run(const CheckRequest& req);
int Run(const DumpRequest& req);
int Run(const ShowRequest& req);
int Run(const RewriteRequest& req);
int Run(const SearchRequest& req);
int Run(const ExtractRequest& req);
int Run(const SubRequest& req);
int Run(const BoardRequest& req);
int Run(const NodesRequest& req);
int RunRoute(const NodesRequest& req);
int Run(const DemoBoardRequest& req);
int Run(const ContactsRequest& req);

}  // namespace torva::pkt
