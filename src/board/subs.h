/*
 * SUBS.*: the network's sub lists, text files in the network directory with one message
 * sub to a line.  A line is cleaned (outer blanks trimmed, each TAB one blank, colour
 * codes removed) and then read by column: the subtype from column 1, the host node in
 * columns 9..13, flag letters in 15..19 (G R T A N, upper case, any order), the topic
 * from column 21, where a closing "~" + number is the list's own bookkeeping and not
 * part of the topic.
 *
 * A WWIV 5 board's lists (subs.lst, subs.1 ...) are read as WWIV 5 reads them, by words:
 * the subtype, the host, then, when fewer than four blanks follow the host, a word of
 * flag letters and the topic after it; with four or more the topic follows at once.
 * Its subtype must be the whole first word.
 *
 * FindSubLine walks the files in name order and each file's lines in order; the first
 * line whose subtype begins with the one asked for and whose host passes the item's
 * test ends the search.  A line too short, blank or with no number for the host simply
 * does not match; a file that cannot be opened, or is not a regular file (a device, a
 * FIFO), is passed over.  Reading is bounded whatever a file holds: a line is read in
 * pieces and one longer than kMaxSubLine is cut and does not match, and a file is read
 * up to kMaxSubsBytes only.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/board_kind.h"
#include "common/user_io.h"
#include "files/file_access.h"

namespace torva::board {

inline constexpr std::string_view kSubsPattern = "SUBS.*";
inline constexpr size_t kMaxSubLine = 4096;
inline constexpr int64_t kMaxSubsBytes = 16 << 20;

struct SubFlags {
  bool gated = false;    // G
  bool autoReq = false;  // R
  bool noTag = false;    // T
  bool ansi = false;     // A
  bool netVal = false;   // N
  friend bool operator==(const SubFlags&, const SubFlags&) = default;
};

// What the search needs of the item.
struct SubQuery {
  std::string subtype;  // as the item names it; compared in upper case
  uint16_t mainType = 0;
  uint16_t toSystem = 0, fromSystem = 0;
  common::BoardKind kind = common::BoardKind::Dos;  // how the lines are read
};

struct SubLine {
  std::string file;    // the SUBS.* file's name
  int lineNumber = 0;  // from 1
  std::string line;    // cleaned
  uint32_t host = 0;
  SubFlags flags;
  std::string topic;  // trimmed, without a closing "~" + number
};

std::string CleanSubLine(std::string_view raw);
// The host of columns 9..13 of a cleaned line: digits with blanks around them, a node
// number (0..65535); nothing otherwise.
std::optional<uint32_t> SubHost(std::string_view cleaned);
SubFlags SubFlagsOf(std::string_view cleaned);
std::string SubTopic(std::string_view cleaned);
// A cleaned line read by words as WWIV 5 reads it; the host is empty when the second word
// is no node number.
struct SubWords {
  std::string subtype;
  std::optional<uint32_t> host;
  SubFlags flags;
  std::string topic;  // without a closing "~" + number
};
SubWords Wwiv5SubWords(std::string_view cleaned);

// The test of a line's host by the item's main type: 3 and 26 take any host but 0; 5,
// 16 and 17 the item's to-system; 18 and 19 its from-system; other types none.
bool HostPasses(uint16_t mainType, uint32_t host, uint16_t toSystem, uint16_t fromSystem);
bool BelongsToSub(uint16_t mainType);

// The line as a sub line for the query, or nothing.
std::optional<SubLine> MatchSubLine(std::string_view raw, const SubQuery& query);

// Names of the SUBS.* files of the network directory (case-insensitive DOS wildcard
// match, files only), in plain character order.
std::vector<std::string> ListSubsFiles(const files::FileAccess& files, std::string_view networkDir);

struct SubSearchHooks {
  // Asked between pieces of reading; true gives the search up (it then finds nothing).
  // Empty: io.Tick(), which applies the program's own abort check.
  std::function<bool()> stop;
  // A file larger than kMaxSubsBytes, searched only that far.  Empty: a message line.
  std::function<void(const std::string& name)> cut;
};

// The first matching line of the files, in the order given.  A read failure is passed to
// io.ReportError under `source` and that file's search ends.
std::optional<SubLine> FindSubLine(files::FileAccess& files, common::UserIo& io,
                                   std::string_view networkDir,
                                   const std::vector<std::string>& names, const SubQuery& query,
                                   std::string_view source = "ShowSub",
                                   const SubSearchHooks& hooks = {});

// "SUBS.2 is larger than 16 MB: only its first 16 MB were searched"
std::string CutSubsText(const std::string& name);

}  // namespace torva::board
