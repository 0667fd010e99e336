// The torva-pkt commands, each in its own file, run on the request the command line gave;
// each returns the exit status and reports its own failures on standard error.
#pragma once

#include "requests.h"

namespace torva::pkt {

int RunScan(const ScanRequest& req);
int RunCheck(const CheckRequest& req);
int RunDump(const DumpRequest& req);
int RunShow(const ShowRequest& req);
int RunRewrite(const RewriteRequest& req);
int RunSearch(const SearchRequest& req);
int RunExtract(const ExtractRequest& req);
int RunSub(const SubRequest& req);
int RunBoard(const BoardRequest& req);
int RunNodes(const NodesRequest& req);
int RunRoute(const NodesRequest& req);
int RunDemoBoard(const DemoBoardRequest& req);

}  // namespace torva::pkt
