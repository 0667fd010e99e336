/*
 * Finds the line of a network's sub lists that describes one message sub, and breaks it into host,
 * flags and topic. FindSubLine opens the listed files in turn and has EachLine cut them into lines
 * of bounded length; each whole line goes to MatchSubLine, which cleans it and reads it by words
 * or by columns, depending on the board kind. Both readings share the same helpers for node
 * numbers, flag letters and topics, and HostPasses has the last word on a line.
 */
#include "board/subs.h"

#include <sys/stat.h>

#include <algorithm>

#include "common/errors.h"
#include "common/text.h"

namespace torva::board {

namespace {

// Columns of a cleaned line, from 1; shorter lines give what they have.
std::string_view Columns(std::string_view line, size_t first, size_t count) {
  // A start past the end would make substr throw, so a line of 8 characters gives an empty host
  // field instead.
  if (line.size() < first) return {};
  return line.substr(first - 1, count);
}

// Empty text is no number, so a blank host field fails and a bare closing "~" stays in the topic.
bool AllDigits(std::string_view text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<uint32_t> NodeNumber(std::string_view field) {
  if (!AllDigits(field)) return std::nullopt;
  uint32_t value = 0;
  for (char c : field) {
    value = value * 10 + static_cast<uint32_t>(c - '0');
    // Checked after each digit, so the value is at most 65535 before the next multiplication and
    // 655359 after it; a long run of digits cannot wrap around to a valid node.
    if (value > 65535) return std::nullopt;
  }
  return value;
}

SubFlags FlagsOf(std::string_view letters) {
  SubFlags f;
  for (char c : letters) {
    switch (c) {
      case 'G':
        f.gated = true;
        break;
      case 'R':
        f.autoReq = true;
        break;
      case 'T':
        f.noTag = true;
        break;
      case 'A':
        f.ansi = true;
        break;
      case 'N':
        f.netVal = true;
        break;
      default:
        break;
    }
  }
  return f;
}

std::string WithoutListNumber(std::string_view topic) {
  topic = common::Trim(topic);
  // Only the last tilde counts: "Talk ~ all ~12" becomes "Talk ~ all", while "Talk ~ all" stays
  // whole because no digits follow its tilde.
  const size_t tilde = topic.rfind('~');
  if (tilde != std::string_view::npos && AllDigits(topic.substr(tilde + 1)))
    topic = common::Trim(topic.substr(0, tilde));
  return std::string(topic);
}

// The next word of `rest` (which starts at a non-blank); `rest` moves past it.
std::string_view TakeWord(std::string_view& rest) {
  const size_t end = std::min(rest.find(' '), rest.size());
  const std::string_view word = rest.substr(0, end);
  rest.remove_prefix(end);
  return word;
}

size_t TakeBlanks(std::string_view& rest) {
  const size_t end = std::min(rest.find_first_not_of(' '), rest.size());
  rest.remove_prefix(end);
  return end;
}

}  // namespace

// For "CHAT 12 GR Talk ~3" one blank follows the host, so GR sets gated and autoReq and the topic
// is "Talk". With five blanks after 12 and no flag word, the topic starts at once and the flags
// stay false.
SubWords Wwiv5SubWords(std::string_view cleaned) {
  SubWords w;
  std::string_view rest = cleaned;
  TakeBlanks(rest);
  w.subtype = std::string(TakeWord(rest));
  TakeBlanks(rest);
  w.host = NodeNumber(TakeWord(rest));
  // Fewer than four blanks after the host: a word of flag letters comes before the topic.
  if (TakeBlanks(rest) < 4 && !rest.empty()) {
    w.flags = FlagsOf(TakeWord(rest));
    TakeBlanks(rest);
  }
  w.topic = WithoutListNumber(rest);
  return w;
}

std::string CleanSubLine(std::string_view raw) {
  return common::NoColor(common::NoTabs(common::Trim(raw)));
}

std::optional<uint32_t> SubHost(std::string_view cleaned) {
  // With 12 in columns 12 and 13 the field is three blanks and the number, which trims to host 12.
  return NodeNumber(common::Trim(Columns(cleaned, 9, 5)));
}

SubFlags SubFlagsOf(std::string_view cleaned) {
  return FlagsOf(Columns(cleaned, 15, 5));
}

std::string SubTopic(std::string_view cleaned) {
  return WithoutListNumber(Columns(cleaned, 21, std::string_view::npos));
}

// These are the types HostPasses has a case for; a type added to one must be added to the other.
bool BelongsToSub(uint16_t mainType) {
  return mainType == 3 || mainType == 5 || (mainType >= 16 && mainType <= 19) || mainType == 26;
}

bool HostPasses(uint16_t mainType, uint32_t host, uint16_t toSystem, uint16_t fromSystem) {
  // Comes before the comparisons, since a query whose system number is 0 would otherwise match a
  // line with host 0.
  if (host == 0) return false;
  switch (mainType) {
    case 3:
    case 26:
      return true;
    case 5:
    case 16:
    case 17:
      return host == toSystem;
    case 18:
    case 19:
      return host == fromSystem;
    default:
      return false;
  }
}

std::optional<SubLine> MatchSubLine(std::string_view raw, const SubQuery& query) {
  const std::string line = CleanSubLine(raw);
  const std::string sub = common::Upper(query.subtype);
  if (query.kind == common::BoardKind::Wwiv5) {
    SubWords w = Wwiv5SubWords(line);
    // The host must be tested for presence before it is dereferenced, so the order of these
    // conditions matters.
    if (common::Upper(w.subtype) != sub || !w.host ||
        !HostPasses(query.mainType, *w.host, query.toSystem, query.fromSystem))
      return std::nullopt;
    SubLine found;
    found.line = line;
    found.host = *w.host;
    found.flags = w.flags;
    found.topic = std::move(w.topic);
    return found;
  }
  // A prefix is enough here: a query for CHAT also accepts a line starting with CHATTER if its
  // host passes.
  if (!common::Upper(line).starts_with(sub)) return std::nullopt;
  const std::optional<uint32_t> host = SubHost(line);
  if (!host || !HostPasses(query.mainType, *host, query.toSystem, query.fromSystem))
    return std::nullopt;
  // The file name and line number are not known here; FindSubLine fills them in.
  SubLine found;
  found.line = line;
  found.host = *host;
  found.flags = SubFlagsOf(line);
  found.topic = SubTopic(line);
  return found;
}

std::vector<std::string> ListSubsFiles(const files::FileAccess& files,
                                       std::string_view networkDir) {
  std::vector<std::string> names = files.resolver().List(networkDir, kSubsPattern);
  // Fixes which file wins when several match. The order is by character, so SUBS.10 comes before
  // SUBS.2.
  std::sort(names.begin(), names.end());
  return names;
}

std::string CutSubsText(const std::string& name) {
  const std::string mb = std::to_string(kMaxSubsBytes >> 20);
  return name + " is larger than " + mb + " MB: only its first " + mb + " MB were searched";
}

namespace {

// Ended means the data ran out without a match, Cut that bytes remain beyond kMaxSubsBytes.
enum class Reading { Ended, Found, Stopped, Cut };

// Hands each line of an open file to `take` (CR LF or LF removed) until it answers true:
// pieces of a fixed size, so no line and no file makes memory or time grow past the
// bounds.  A line longer than kMaxSubLine comes cut, marked so.
Reading EachLine(files::FileAccess& files, int file, const std::function<bool()>& stop,
                 const std::function<bool(std::string_view line, bool cut)>& take) {
  constexpr size_t kPiece = size_t{64} * 1024;
  // A line keeps at most the limit, its CR and one byte more, which marks it as cut.
  constexpr size_t kKept = kMaxSubLine + 2;
  std::string piece(kPiece, '\0'), line;
  bool dropped = false;
  int64_t position = 0;
  const auto end = [&]() {
    // Once bytes were dropped, a CR at the end of the kept text is not the line's end and stays. A
    // line of 4096 characters plus CR is 4097 long here and passes after the CR is removed; one of
    // 4097 characters is cut.
    if (!dropped && !line.empty() && line.back() == '\r') line.pop_back();
    const bool cut = dropped || line.size() > kMaxSubLine;
    const bool found = take(line, cut);
    line.clear();
    dropped = false;
    return found;
  };
  while (position < kMaxSubsBytes) {
    if (stop()) return Reading::Stopped;
    const size_t want = static_cast<size_t>(std::min<int64_t>(kPiece, kMaxSubsBytes - position));
    const size_t got = files.Read(file, position + 1, piece.data(), want);
    // A last line without a line end is still offered; after a closing line end nothing is left
    // over.
    if (got == 0) return !line.empty() && end() ? Reading::Found : Reading::Ended;
    position += static_cast<int64_t>(got);
    std::string_view rest(piece.data(), got);
    while (!rest.empty()) {
      const size_t nl = rest.find('\n');
      const std::string_view part = rest.substr(0, nl);
      // The kept text never exceeds 4098 bytes; once it is full, room is 0 and the rest of the
      // line is only noted as dropped.
      const size_t room = kKept - std::min(line.size(), kKept);
      line.append(part.substr(0, room));
      dropped = dropped || part.size() > room;
      // The line goes on in the next piece, so its beginning stays in `line`.
      if (nl == std::string_view::npos) break;
      if (end()) return Reading::Found;
      rest.remove_prefix(nl + 1);
    }
  }
  // One byte more tells a file of exactly the limit, which was read whole, from a larger one. In a
  // larger one the unfinished last line is not offered.
  char more = 0;
  if (files.Read(file, position + 1, &more, 1) == 0)
    return !line.empty() && end() ? Reading::Found : Reading::Ended;
  return Reading::Cut;
}

}  // namespace

std::optional<SubLine> FindSubLine(files::FileAccess& files, common::UserIo& io,
                                   std::string_view networkDir,
                                   const std::vector<std::string>& names, const SubQuery& query,
                                   std::string_view source, const SubSearchHooks& hooks) {
  const std::function<bool()> stop = hooks.stop ? hooks.stop : [&io] {
    io.Tick();
    return false;
  };
  for (const std::string& name : names) {
    const int file = files.NextFree();
    // One that cannot be opened (unreadable, gone since the listing) is passed over.
    if (!files.OpenRead(file, std::string(networkDir) + name)) continue;
    // So is what is no list at all: a device would never end, a FIFO never begin.
    struct stat st {};
    // Asks the open descriptor rather than the name, so the answer is about the very file that
    // will be read.
    if (::fstat(files.Descriptor(file), &st) != 0 || !S_ISREG(st.st_mode)) {
      files.FClose(file);
      continue;
    }
    std::optional<SubLine> found;
    Reading reading = Reading::Ended;
    try {
      int n = 0;
      reading = EachLine(files, file, stop, [&](std::string_view raw, bool cut) {
        // Counts cut lines too, so that lineNumber agrees with the file.
        ++n;
        if (cut) return false;
        found = MatchSubLine(raw, query);
        if (found) {
          found->file = name;
          found->lineNumber = n;
        }
        return found.has_value();
      });
    } catch (const common::RunError& e) {
      // The file is closed before the error is reported, and the search goes on with the next
      // name.
      files.FClose(file);
      io.ReportError(e.number(), source);
      continue;
    }
    files.FClose(file);
    if (found) return found;
    // A stop ends the whole search, not just this file.
    if (reading == Reading::Stopped) return std::nullopt;
    // Reached only without a match, so the notice appears just when the unread rest could have
    // held one.
    if (reading == Reading::Cut) {
      if (hooks.cut)
        hooks.cut(name);
      else
        io.Message(2, CutSubsText(name), true);
    }
  }
  return std::nullopt;
}

}  // namespace torva::board
