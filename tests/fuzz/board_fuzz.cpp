/*
 * Fuzz target: arbitrary bytes read as a SUBS.* file and as a node list (BBSDATA.NET),
 * from files in a private directory.  Properties checked on every input:
 *   - both readings end (libFuzzer's timeout catches a hang);
 *   - the first SUBS.* line found is the first line that, read on its own, matches the
 *     query: the bounded reader splits the file into the same lines as a plain split,
 *     and a line longer than the bound never matches;
 *   - WWIV 5's reading of the lines (by words) keeps the same property;
 *   - the network's own files read whole records only, and callout.net's quoted session
 *     passwords never reach what is kept of a line;
 *   - a loaded node list is in node-number order, every node is found by its number, its
 *     record reads back with that number, and the route from each node ends within the
 *     list's length.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "board/network_files.h"
#include "board/node_route.h"
#include "board/node_table.h"
#include "board/subs.h"
#include "common/clock.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "fuzz_support.h"

namespace {

using namespace torva;
using fuzz::Require;

// The first matching line by a plain split of the whole text, 1-based; 0 for none.
int FirstMatchBySplit(std::string_view text, const board::SubQuery& query) {
  int n = 0;
  while (!text.empty()) {
    const size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ++n;
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (line.size() <= board::kMaxSubLine && board::MatchSubLine(line, query)) return n;
  }
  return 0;
}

void CheckSubs(files::FileAccess& files, common::UserIo& io, const std::string& dir,
               std::string_view text) {
  // The input's own first word as the subtype, so that matches happen.
  const std::string first(text.substr(0, std::min(text.find_first_of(" \t\r\n"), size_t{8})));
  for (const std::string& subtype : {first, std::string("A"), std::string("7")}) {
    for (const uint16_t mainType : {uint16_t{26}, uint16_t{5}, uint16_t{18}}) {
      for (const common::BoardKind kind : {common::BoardKind::Dos, common::BoardKind::Wwiv5}) {
        const board::SubQuery query{subtype, mainType, 2050, 1, kind};
        const std::optional<board::SubLine> found =
            board::FindSubLine(files, io, dir, {"SUBS.1"}, query);
        const int expected = FirstMatchBySplit(text, query);
        Require(found.has_value() == (expected != 0), "found exactly when a line matches");
        if (!found) continue;
        Require(found->lineNumber == expected, "the first matching line is found");
        Require(board::HostPasses(mainType, found->host, 2050, 1), "the host passes its test");
      }
    }
  }
}

void CheckNetworkFiles(files::FileAccess& files, const std::string& dir, size_t size) {
  const auto contacts = board::ReadContacts(files, dir);
  Require(contacts.records.size() == size / board::kContactRecordSize,
          "one contact per whole record");
  Require(
      (contacts.state == board::NetFileState::Damaged) == (size % board::kContactRecordSize != 0),
      "a part record is damage");
  for (const board::Callout& c : board::ReadCallouts(files, dir).records)
    Require(c.other.find('"') == std::string::npos, "no quoted text is kept");
  board::ReadBinkp(files, dir);
}

void CheckNodes(files::FileAccess& files, common::UserIo& io, const std::string& dir, size_t size) {
  board::NodeTable table;
  if (!board::ReadNet(files, io, dir, table)) return;
  Require(static_cast<size_t>(table.N()) == size / board::kNodeRecordSize,
          "one node per whole record");
  for (int i = 1; i <= table.N(); ++i) {
    const board::NodeEntry& e = table[i];
    if (i > 1) Require(table[i - 1].number <= e.number, "nodes in number order");
    if (e.number != 0) {
      const int at = board::FindNode(table, e.number);
      Require(at >= 1 && table[at].number == e.number, "every node found by its number");
      const board::Route route = board::RouteTowards(table, e.number, 1);
      Require(route.indices.size() <= static_cast<size_t>(table.N()) + 1,
              "a route visits each node once");
    }
    board::NodeRecord record;
    Require(board::ReadNodeRecord(files, dir, e.record, record) && record.number == e.number,
            "the record reads back");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = fuzz::WorkDir();
  fuzz::WriteAll(dir + "SUBS.1", data, size);
  fuzz::WriteAll(dir + "BBSDATA.NET", data, size);
  for (const char* name : {"contact.net", "callout.net", "binkp.net"})
    fuzz::WriteAll(dir + name, data, size);
  fuzz::QuietIo io;
  common::FakeClock clock;
  files::PathResolver resolver(dir);
  files::FileAccess files(io, resolver);
  CheckSubs(files, io, dir, std::string_view(reinterpret_cast<const char*>(data), size));
  CheckNodes(files, io, dir, size);
  CheckNetworkFiles(files, dir, size);
  return 0;
}
