#include "board/network_files.h"

#include <algorithm>
#include <cctype>

#include "common/bytes.h"
#include "common/dates.h"
#include "common/errors.h"

namespace torva::board {

namespace {

// contact.net holds at most a record per node; the text files are a line per node.
constexpr int64_t kMaxContactBytes = int64_t{65536} * kContactRecordSize;
constexpr int64_t kMaxTextBytes = int64_t{4} << 20;

enum class Whole { Missing, Read, TooLarge, Unreadable };

// The whole file, opened for reading only and without a lock: the board's programs
// rewrite these files under their own locks, and a reader must never make them wait.
Whole ReadWhole(files::FileAccess& files, const std::string& name, int64_t limit,
                std::string& bytes) {
  if (!files.Exists(name)) return Whole::Missing;
  const int file = files.NextFree();
  if (!files.OpenRead(file, name, 0, files::Sharing::PerWrite)) return Whole::Unreadable;
  Whole result = Whole::Read;
  try {
    const int64_t size = files.Length(file);
    if (size > limit) {
      result = Whole::TooLarge;
    } else {
      bytes.assign(static_cast<size_t>(size), '\0');
      const size_t got =
          size == 0 ? 0
                    : files.Read(file, 1, reinterpret_cast<uint8_t*>(bytes.data()), bytes.size());
      bytes.resize(got);
    }
  } catch (const common::RunError&) {
    result = Whole::Unreadable;
  }
  files.FClose(file);
  return result;
}

template <typename T>
bool Opened(Whole whole, NetFile<T>& out, int64_t limit) {
  switch (whole) {
    case Whole::Missing:
      return false;
    case Whole::TooLarge:
      out.state = NetFileState::Damaged;
      out.problem = "larger than " + std::to_string(limit >> 10) + " KB";
      return false;
    case Whole::Unreadable:
      out.state = NetFileState::Damaged;
      out.problem = "cannot be read";
      return false;
    case Whole::Read:
      out.state = NetFileState::Read;
      return true;
  }
  return false;
}

std::optional<uint32_t> Digits(std::string_view text, size_t& at, uint32_t max) {
  const size_t start = at;
  uint32_t value = 0;
  while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at]))) {
    value = value * 10 + static_cast<uint32_t>(text[at] - '0');
    if (value > max) return std::nullopt;
    ++at;
  }
  if (at == start) return std::nullopt;
  return value;
}

// "@N" at the start of a trimmed line: the node, `at` past it.
std::optional<uint16_t> NodeAt(std::string_view line, size_t& at) {
  at = 0;
  if (line.empty() || line[0] != '@') return std::nullopt;
  at = 1;
  const auto node = Digits(line, at, 65535);
  if (!node) return std::nullopt;
  return static_cast<uint16_t>(*node);
}

// Blanks, TABs and a CR trimmed from both ends.
std::string_view Trimmed(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// The lines of a text file, CR LF or LF, trimmed.
template <typename Fn>
void EachLine(const std::string& text, Fn take) {
  size_t at = 0;
  int n = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    take(Trimmed(std::string_view(text).substr(at, end - at)), ++n);
    at = end + 1;
  }
}

}  // namespace

std::vector<Contact> ParseContacts(std::span<const uint8_t> bytes) {
  std::vector<Contact> out;
  for (size_t at = 0; at + kContactRecordSize <= bytes.size(); at += kContactRecordSize) {
    const uint8_t* p = bytes.data() + at;
    Contact c;
    c.node = common::GetLe16(p);
    c.contacts = common::GetLe16(p + 2);
    c.failures = common::GetLe16(p + 4);
    c.firstContact = common::GetLe32(p + 6);
    c.lastContact = common::GetLe32(p + 10);
    c.lastContactSent = common::GetLe32(p + 14);
    c.lastTry = common::GetLe32(p + 18);
    c.bytesReceived = common::GetLe32(p + 22);
    c.bytesSent = common::GetLe32(p + 26);
    c.bytesWaiting = common::GetLe32(p + 30);
    out.push_back(c);
  }
  return out;
}

std::optional<Callout> ParseCalloutLine(std::string_view line) {
  size_t at = 0;
  const auto node = NodeAt(line, at);
  if (!node) return std::nullopt;
  Callout c;
  c.node = *node;
  while (at < line.size()) {
    const char ch = line[at++];
    const auto number = [&]() -> std::optional<int> {
      const auto v = Digits(line, at, 1u << 30);
      if (!v) return std::nullopt;
      return static_cast<int>(*v);
    };
    switch (ch) {
      case ' ':
      case '\t':
      case '\r':
        break;
      case '+':
        c.neverCall = true;
        break;
      case '=':
        c.hidePending = true;
        break;
      case '/':
        if (const auto m = number()) c.minutes = std::max(*m, 10);  // WWIV calls no oftener
        break;
      case '(':
        c.firstHour = number();
        break;
      case ')':
        c.lastHour = number();
        break;
      case '|':
        c.minKilobytes = number();
        break;
      case '"': {
        // The session password: passed over, never kept.
        const size_t close = line.find('"', at);
        const size_t end = close == std::string_view::npos ? line.size() : close;
        c.hasPassword = c.hasPassword || end > at;
        at = close == std::string_view::npos ? line.size() : close + 1;
        break;
      }
      default:
        c.other += ch;
        break;
    }
  }
  return c;
}

std::optional<BinkpHost> ParseBinkpLine(std::string_view line) {
  size_t at = 0;
  const auto node = NodeAt(line, at);
  if (!node || at >= line.size() || (line[at] != ' ' && line[at] != '\t')) return std::nullopt;
  const std::string_view host = Trimmed(line.substr(at));
  if (host.empty()) return std::nullopt;
  return BinkpHost{*node, std::string(host.substr(0, host.find_first_of(" \t")))};
}

NetFile<Contact> ReadContacts(files::FileAccess& files, std::string_view networkDir) {
  NetFile<Contact> out;
  std::string bytes;
  const Whole whole =
      ReadWhole(files, std::string(networkDir) + std::string(kContactNet), kMaxContactBytes, bytes);
  if (!Opened(whole, out, kMaxContactBytes)) return out;
  out.records =
      ParseContacts(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (bytes.size() % kContactRecordSize != 0) {
    out.state = NetFileState::Damaged;
    out.problem = std::to_string(bytes.size()) + " bytes are no whole number of " +
                  std::to_string(kContactRecordSize) + "-byte records";
  }
  return out;
}

namespace {

template <typename T, typename Parse>
NetFile<T> ReadNodeLines(files::FileAccess& files, std::string_view networkDir,
                         std::string_view name, Parse parse, bool onlyAtLines) {
  NetFile<T> out;
  std::string text;
  const Whole whole =
      ReadWhole(files, std::string(networkDir) + std::string(name), kMaxTextBytes, text);
  if (!Opened(whole, out, kMaxTextBytes)) return out;
  int bad = 0;
  EachLine(text, [&](std::string_view line, int n) {
    if (line.empty() || (onlyAtLines && line[0] != '@')) return;
    if (auto r = parse(line)) {
      out.records.push_back(std::move(*r));
    } else if (bad++ == 0) {
      out.state = NetFileState::Damaged;
      out.problem = "line " + std::to_string(n) + " names no node";
    }
  });
  return out;
}

}  // namespace

NetFile<Callout> ReadCallouts(files::FileAccess& files, std::string_view networkDir) {
  // WWIV passes over lines that do not start with "@".
  return ReadNodeLines<Callout>(files, networkDir, kCalloutNet, ParseCalloutLine, true);
}

NetFile<BinkpHost> ReadBinkp(files::FileAccess& files, std::string_view networkDir) {
  return ReadNodeLines<BinkpHost>(files, networkDir, kBinkpNet, ParseBinkpLine, true);
}

std::string SubscriberFileName(std::string_view subtype) {
  return "n" + std::string(subtype) + ".net";
}

NetFile<uint16_t> ReadSubscribers(files::FileAccess& files, std::string_view networkDir,
                                  std::string_view subtype) {
  // A subtype that could name another path is no sub of this directory.
  if (subtype.empty() || subtype.find_first_of("/\\:.") != std::string_view::npos) return {};
  const auto parse = [](std::string_view line) -> std::optional<uint16_t> {
    size_t at = 0;
    const auto v = Digits(line, at, 65535);
    if (!v || !Trimmed(line.substr(at)).empty()) return std::nullopt;
    return static_cast<uint16_t>(*v);
  };
  return ReadNodeLines<uint16_t>(files, networkDir, SubscriberFileName(subtype), parse, false);
}

std::string DamagedText(std::string_view file, const std::string& problem) {
  return std::string(file) + " is damaged: " + problem;
}

std::string ContactTimeText(uint32_t seconds) {
  if (seconds == 0) return "never";
  return common::DateText(seconds, common::BoardKind::Wwiv5);
}

}  // namespace torva::board
