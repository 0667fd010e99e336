/*
 * The message head is parsed from at most the first 1024 bytes of the text, and never
 * from bytes past the item's end: a short item must not show the next item's header in
 * its title.  Two types get their prefix taken off before the head is read, so that the
 * title is the title: the recipient name of type 7 (shown as the To row) and the
 * subtype name of type 26 (shown as the Post row).  A short subscription response has no
 * sender line, so its System row names the item's source system.
 */
#include "items/item_text.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/errors.h"
#include "common/text.h"

namespace torva::items {

namespace {

constexpr size_t kHeadBytes = 1024;
constexpr size_t kChunk = size_t{64} * 1024;
// A value is cut to 66 characters and laid in a 68-wide area after one leading blank, so at least
// one blank stays before the right border. Rule repeats the 68 as a literal, and the two must
// change together or the borders no longer line up.
constexpr size_t kValueWidth = 66;
constexpr size_t kAreaWidth = 68;
constexpr size_t kFidoLineLimit = 160;

// The literal is split because a hex escape takes in every hex digit that follows: written as one
// piece, the 7 would become part of the escape instead of a character of its own. The same holds
// for the other split literals here.
const std::string kFrame =
    "\x03"
    "7";
const std::string kLabel =
    "\x03"
    "4";
const std::string kCrLf = "\r\n";

bool IsSubtypeType(uint16_t t) {
  return t >= 16 && t <= 19;
}

bool IsResponse(uint16_t t) {
  return t == 18 || t == 19;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         common::Upper(text.substr(0, prefix.size())) == common::Upper(prefix);
}

// INSTR: the 1-based position of `what` in `text` from position `from` on; 0 if none.
size_t Find(std::string_view text, std::string_view what, size_t from) {
  // Positions here are 1-based, so raising `from` to 1 keeps `from - 1` below from wrapping
  // around. Callers rely on this when they pass on the result of an earlier search that was 0.
  if (from < 1) from = 1;
  if (from > text.size()) return 0;
  const size_t at = text.find(what, from - 1);
  return at == std::string_view::npos ? 0 : at + 1;
}

// The position of the LF of the second CR LF after k (1 when there is none).
size_t SecondLineBreak(std::string_view bytes, size_t k) {
  // Since positions are 1-based, the position of the LF is also the count of bytes up to and
  // including it, which can be added directly to a text start. For "T", NUL, "A", CR LF, "D", CR
  // LF and k = 2, the first break is at 4, the second at 7, and the result 8 leads to the byte
  // just after the date line.
  const size_t p = Find(bytes, kCrLf, k + 1);
  return Find(bytes, kCrLf, p + 1) + 1;
}

std::string Before(std::string_view bytes, char c) {
  return std::string(bytes.substr(0, bytes.find(c)));
}

std::string Num(int64_t v) {
  return std::to_string(v);
}

// Reads the header and finds where the text begins and ends.
bool ReadHead(packet::LoadedPacket& packet, int32_t n, ItemText& it) {
  // Fills the header fields and the two file positions the other steps work from. A RunError
  // becomes false, and ReadItemText reports that as Unreadable; fields set before the error keep
  // their values.
  try {
    const packet::ItemIndex entry = packet.Entry(n);
    it.header = packet.ReadHeader(entry.position);
    // The destination list takes two bytes per entry and lies between header and text; a count of
    // zero or less is taken as no list.
    const int64_t list = it.header.listLength > 0 ? 2 * int64_t{it.header.listLength} : 0;
    it.textStart = entry.position + packet::kItemHeaderSize + list;
    const int64_t size = packet.FileSize();
    // itemEnd is exclusive: the next item's position or, for the last item, one past the file
    // size, because file positions are 1-based.
    it.itemEnd = n < packet.itemCount() ? packet.Entry(n + 1).position : size + 1;
    it.mainType = it.header.mainType;
    it.minorType = it.header.minorType;
    it.method = it.header.method;
    it.length = it.header.length;
    return true;
  } catch (const common::RunError&) {
    return false;
  }
}

std::string ReadBytesAt(packet::LoadedPacket& packet, int64_t position, size_t count) {
  std::string bytes(count, '\0');
  // A read that comes back short shrinks the string, so callers see only bytes that were read and
  // must check the size before indexing.
  bytes.resize(packet.ReadBytes(position, bytes.data(), count));
  return bytes;
}

void FindTextStart(packet::LoadedPacket& packet, ItemText& it) {
  // Moves textStart past a binary record at the head of the text, so the record is not shown as
  // lines. The length tests keep a text shorter than its record whole. This must run before
  // ParseHead and CountLines, which both start from textStart.
  switch (it.mainType) {
    case 2:
    case 3:
    case 5:
    case 7:
    case 18:
    case 19:
    case 26:
      it.isMessage = true;
      break;
    case 10:
      if (it.length >= 97) it.textStart += 97;
      break;
    case 15:
      it.isPlainSsm = it.method == 0;
      if ((it.method == 3 || it.method == 555) && it.length >= 44) it.textStart += 44;
      break;
    case kNewExternalType:
      it.netUp = IsZEBNetUp(packet, it.number);
      it.isNetUp = it.netUp.has_value();
      // The NetUp test comes first: a verified item skips its 20-byte record even when its minor
      // type is 69 and its text is long enough for the 232-byte one.
      if (it.isNetUp)
        it.textStart += static_cast<int64_t>(kNetUpRecordSize);
      else if (it.minorType == 69 && it.length >= 232)
        it.textStart += 232;
      break;
    default:
      break;
  }
}

// The head of a message or plain SSM: subtype or response code, and where the body begins.
void ParseHead(ItemText& it, const std::string& bytes) {
  size_t k = 1;
  it.subtypeText.clear();
  const uint16_t t = it.mainType;
  if (t == 7 || t == 18 || t == 19 || t == 26) {
    // k becomes the position of the NUL that ends the leading name, so the two line breaks
    // searched for below are those after the sender and date lines, not any inside the name.
    k = Find(bytes, std::string_view("\0", 1), 1);
    if (IsResponse(t)) {
      // A response of at most 9 bytes has no message head. With minor type 0 it is a subtype name,
      // a NUL and a code in the last byte: for length 5 and "ABC", NUL, 4, index 4 gives code 4.
      // With a numeric subtype the first byte is the code.
      it.shortResponse = it.length <= 9;
      if (it.shortResponse && it.minorType == 0) {
        it.subtypeText = Before(bytes, '\0');
        const size_t last = static_cast<size_t>(std::max(it.length, 1)) - 1;
        it.responseCode = last < bytes.size() ? static_cast<uint8_t>(bytes[last]) : 0;
      } else if (it.shortResponse) {
        it.subtypeText = Num(it.minorType);
        it.responseCode = bytes.empty() ? 0 : static_cast<uint8_t>(bytes[0]);
      } else {
        k = SecondLineBreak(bytes, k);
      }
    } else {
      if (t == 26) it.subtypeText = Before(bytes, '\0');
      k = SecondLineBreak(bytes, k);
    }
  } else {
    k = SecondLineBreak(bytes, k);
  }
  if (!it.isPlainSsm) {
    // A further NUL in the head bytes after k moves the body start behind itself, provided that
    // still lies inside the item; otherwise the body starts right after k. A plain SSM has no such
    // head, so its whole text is body.
    const size_t p = Find(bytes, std::string_view("\0", 1), k + 1);
    it.textStart += (p > 0 && it.textStart + static_cast<int64_t>(p) < it.itemEnd)
                        ? static_cast<int64_t>(p)
                        : static_cast<int64_t>(k);
  }
  it.headerLines = it.isPlainSsm ? 5 : 7;
}

// The next line of `bytes` from `at` on, up to its CR LF; `at` moves past it.
std::string LineFrom(const std::string& bytes, size_t& at) {
  // Returning an empty line once `at` is past the end lets HeadValues ask for sender and date
  // without checking whether the head was cut short.
  if (at >= bytes.size()) return {};
  const size_t end = bytes.find(kCrLf, at);
  std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
  at = end == std::string::npos ? bytes.size() : end + 2;
  return line;
}

// The date line: cut at its first CR (and a LF just before it), or else at its first LF.
std::string DateFrom(const std::string& bytes, size_t at) {
  if (at >= bytes.size()) return {};
  std::string rest = bytes.substr(at);
  size_t cut = rest.find('\r');
  if (cut != std::string::npos) {
    // With LF CR as the line end the cut moves back one, so "Mon", LF, CR gives "Mon". Without any
    // line end `cut` is npos and the whole rest is the date.
    if (cut > 0 && rest[cut - 1] == '\n') --cut;
  } else {
    cut = rest.find('\n');
  }
  return rest.substr(0, cut);
}

// Turns header and head bytes into the texts BuildBox prints. `bytes` is taken by value because
// leading parts are erased as they are used, until title, NUL, sender line and date line are at
// the front.
void HeadValues(ItemText& it, std::string bytes, const TextContext& c) {
  packet::ItemHeader& h = it.header;
  // A system number of 0 stands for the own node; it is filled in before any address text is built
  // from it.
  if (h.toSystem == 0) h.toSystem = c.ownNode;
  if (h.fromSystem == 0) h.fromSystem = c.ownNode;
  const std::string network = c.networkName.empty() ? "" : " " + c.networkName;
  const std::string from = "From " + Num(h.fromUser) + "@" + Num(h.fromSystem);
  const uint16_t t = it.mainType;
  if (it.isPlainSsm) {
    // The leading blank is needed because BuildBox appends this to senderText in one row, as in
    // "From 1@3 To 5@2". A user number of 0 is left out, giving " To @2".
    it.recipientText = " To " + (h.toUser ? Num(h.toUser) : "") + "@" + Num(h.toSystem);
    it.senderText = from;
  }
  if (t == 2) it.recipientText = "#" + Num(h.toUser) + " @" + Num(h.toSystem) + network;
  if (t == 3 || t == 5) it.subtypeText = Num(it.minorType);
  if (t == 7 || t == 26) {
    const size_t nul = bytes.find('\0');
    if (t == 7) {
      it.recipientText = Before(bytes, '\0');
      it.subtypeText.clear();
    }
    bytes.erase(0, nul == std::string::npos ? bytes.size() : nul + 1);
  }
  if (IsResponse(t)) {
    // A short response is rebuilt as name, NUL, code, so both forms of its subtype pass through
    // the same steps below. The erase then takes out the NUL together with the code byte behind
    // it.
    if (it.shortResponse) bytes = it.subtypeText + '\0' + static_cast<char>(it.responseCode);
    it.recipientText =
        (h.toUser ? "#" + Num(h.toUser) + " " : "") + "@" + Num(h.toSystem) + network;
    it.subtypeText = Before(bytes, '\0');
    const size_t nul = bytes.find('\0');
    if (nul != std::string::npos) bytes.erase(nul, 2);
  }
  if (!it.isPlainSsm && !it.isNetUp) {
    // `network` begins with a blank when it is set, hence the substr from 1. Subtype 5 on a
    // network named Net gives "Net SubType 5", and "SubType 5" without a network name.
    if (!IsSubtypeType(t) && !it.subtypeText.empty())
      it.subtypeText = network.substr(network.empty() ? 0 : 1) + (network.empty() ? "" : " ") +
                       "SubType " + it.subtypeText;
    if (it.shortResponse) {
      it.senderText = from;
    } else {
      const size_t nul = bytes.find('\0');
      it.titleText = Before(bytes, '\0');
      size_t at = nul == std::string::npos ? bytes.size() : nul + 1;
      it.senderText = LineFrom(bytes, at);
      it.dateText = DateFrom(bytes, at);
    }
  } else {
    it.senderText = from;
  }
  // This comes last so that an address found by CountLines replaces whichever recipient was built
  // above.
  if (!it.fidoAddress.empty()) it.recipientText = "To " + it.fidoAddress;
}

std::string Field(std::string_view label, std::string_view value) {
  std::string l(label.substr(0, 6));
  l.resize(6, ' ');
  std::string area = " " + std::string(value.substr(0, kValueWidth));
  area.resize(kAreaWidth, ' ');
  // The colour codes take no room on screen. Visible are a border, 8 characters of label, a
  // divider, 68 of value and a border: 79 columns, the same as Rule draws.
  return kFrame + "\xBA" + kLabel + " " + l + " " + kFrame + "\xB3" + kLabel + area + kFrame +
         "\xBA" + kCrLf;
}

std::string Rule(char left, char middle, char right) {
  return kFrame + left + std::string(8, '\xCD') + middle + std::string(68, '\xCD') + right + kCrLf;
}

std::string LeadingTrimmed(std::string_view text) {
  // The cast to unsigned matters: as signed chars, CP437 bytes from 128 up would be negative and
  // would be trimmed like blanks.
  size_t i = 0;
  while (i < text.size() && static_cast<uint8_t>(text[i]) <= 32) ++i;
  return std::string(text.substr(i));
}

void BuildBox(ItemText& it, const TextContext& c) {
  using common::NoColor;
  const uint16_t t = it.mainType;
  const bool special = it.isPlainSsm || it.isNetUp;
  std::vector<std::string>& box = it.box;
  box.push_back(Rule('\xC9', '\xD1', '\xBB'));
  box.push_back(Field("Item #", Num(it.number) + " of " + Num(c.itemCount)));
  if (it.isPlainSsm) box.push_back(Field("SSM", it.senderText + it.recipientText));
  if (it.isNetUp && it.netUp)
    box.push_back(Field("ZEBnet", ZEBname(it.netUp->kind, it.netUp->number)));
  // Only one of subtype and recipient gets the main row. When the subtype takes it, a Fido address
  // still gets a row of its own; otherwise the address changes the label of the recipient row.
  const bool post = !special && !it.subtypeText.empty() && !IsSubtypeType(t);
  if (post) {
    box.push_back(Field("Post", NoColor(it.subtypeText)));
    if (!it.fidoAddress.empty()) box.push_back(Field("FIDO", NoColor(it.recipientText)));
  } else if (!special && !it.recipientText.empty()) {
    box.push_back(Field(it.fidoAddress.empty() ? "To" : "FIDO", NoColor(it.recipientText)));
  }
  if (it.isMessage) {
    const char* label = t == 18 ? "Add" : t == 19 ? "Drop" : "Title";
    std::string title;
    if (IsSubtypeType(t) || it.shortResponse) {
      title = LeadingTrimmed(it.subtypeText.empty() && !it.titleText.empty() ? it.titleText
                                                                             : it.subtypeText);
    } else {
      title = NoColor(it.titleText);
    }
    box.push_back(Field(label, title));
    if (IsResponse(t)) {
      const size_t at = it.senderText.find('@');
      box.push_back(Field("System", at == std::string::npos ? "" : it.senderText.substr(at)));
    } else {
      box.push_back(Field("Author", NoColor(it.senderText)));
    }
    if (!it.shortResponse) box.push_back(Field("Date", NoColor(it.dateText)));
  }
  box.push_back(Rule('\xC8', '\xCF', '\xBC'));
  box.push_back(kCrLf);
  // For a numeric subtype the sentence is part of the box, in the second wording;
  // DisplayLines::Next then leaves its own out.
  if (it.shortResponse && it.minorType != 0) {
    box.push_back(ResponseSentence(t, it.responseCode, true) + kCrLf);
  }
  // The box of a short response has seven entries, the closing blank line included. The sentence
  // is the eighth, whether it is added just above or comes from DisplayLines, so the count made by
  // CountLines is replaced.
  if (it.shortResponse) it.linesTotal = 8;  // the box and the one sentence
}

// The FidoAddr line's address, when the line is one.
std::optional<std::string> FidoAddress(std::string_view line) {
  if (line.size() > kFidoLineLimit || !StartsWithNoCase(line,
                                                        "\x04"
                                                        "0FidoAddr:"))
    return {};
  // 11 is the length of the prefix tested above: the control byte, the digit and the nine
  // characters of "FidoAddr:".
  std::string_view rest = line.substr(11);
  rest = rest.substr(0, rest.find('\0'));
  return common::NoTabs(common::NoColor(common::Trim(rest)));
}

void CountLines(packet::LoadedPacket& packet, ItemText& it) {
  TextLines lines(packet, it.textStart, it.itemEnd);
  // Counts on from headerLines, so ParseHead must have run. The same pass picks up the Fido
  // address, which spares a second read of the text; if several lines carry one, the last wins.
  int32_t count = it.headerLines;
  std::string line;
  while (lines.Next(line)) {
    if (auto fido = FidoAddress(line)) it.fidoAddress = *fido;
    ++count;
  }
  it.linesTotal = std::max(count, 1);
}

// Centres a line that begins with character 2; `line` has no line end.
void Centre(std::string& line, bool userColours) {
  if (line.empty() || line[0] != '\x02') return;
  // Colour codes are removed only to measure the line and stay in the output. A line with cursor
  // sequences or more than 78 visible characters is left as it is, character 2 included.
  const std::string t = common::NoColor(std::string_view(line).substr(1), userColours);
  if (t.find("\x1b[") != std::string::npos || t.size() > 78) return;
  // lrint rounds halves to the even number in the default rounding mode: 10 characters get 35
  // blanks, 11 get 34 (from 34.5) and 9 get 36 (from 35.5).
  const long blanks = std::lrint((80.0 - static_cast<double>(t.size())) / 2.0);
  line.replace(0, 1, static_cast<size_t>(std::max(0L, blanks)), ' ');
}

}  // namespace

// The order of steps matters: FindTextStart skips records, ParseHead moves textStart to the body
// and sets headerLines, CountLines reads from there and finds the Fido address, and only then can
// HeadValues and BuildBox use it.
ItemText ReadItemText(packet::LoadedPacket& packet, int32_t n, const TextContext& context) {
  ItemText it;
  it.number = n;
  if (!ReadHead(packet, n, it)) {
    it.problem = TextProblem::Unreadable;
    return it;
  }
  // Done before the early returns, so that items of type 16 and 17, which end with NoText, still
  // carry their subtype. A numeric minor type goes before the name in the text, of which at most 8
  // bytes are read.
  if (IsSubtypeType(it.mainType) && it.minorType != 0) {
    it.subtypeText = Num(it.minorType);
  } else if (IsSubtypeType(it.mainType) && it.length > 0) {
    it.subtypeText = common::CFix(
        ReadBytesAt(packet, it.textStart, static_cast<size_t>(std::min(it.length, 8))));
  }
  if (it.length == 0 || it.mainType == 16 || it.mainType == 17) {
    it.problem = TextProblem::NoText;
    return it;
  }
  if (it.textStart > packet.FileSize() || it.length < 0) {
    it.problem = TextProblem::NotFormatted;
    return it;
  }
  FindTextStart(packet, it);
  std::string head;
  if ((it.isMessage && it.method == 0) || it.isPlainSsm) {
    const int64_t room = std::max<int64_t>(0, it.itemEnd - it.textStart);
    head =
        ReadBytesAt(packet, it.textStart, static_cast<size_t>(std::min<int64_t>(room, kHeadBytes)));
    ParseHead(it, head);
  } else if (it.isNetUp) {
    // The five entries BuildBox makes for a NetUp item: top rule, item number, ZEBnet row, bottom
    // rule and blank line. `head` stays empty, as HeadValues takes the sender from the header
    // here.
    it.headerLines = 5;
  }
  CountLines(packet, it);
  if (it.headerLines > 0 && it.method == 0) {
    HeadValues(it, head, context);
    BuildBox(it, context);
  }
  return it;
}

std::string_view ProblemText(TextProblem problem) {
  return problem == TextProblem::NoText ? "It has no text segment!"
                                        : "It is not properly formatted!";
}

std::string ResponseSentence(uint16_t mainType, uint8_t code, bool secondWording) {
  struct Row {
    uint16_t type;
    uint8_t code;
    const char* first;
    const char* second;
  };
  // The two wordings differ only for type 18 with code 4. A pair not listed, such as type 19 with
  // code 4, gives "[Unknown response code 4]".
  static constexpr std::array<Row, 8> kRows = {{
      {18, 0, "You have been added to the sub.", "You have been added to the sub."},
      {18, 1, "That sub is not hosted here.", "That sub is not hosted here."},
      {18, 3, "That sub is not under automatic control.",
       "That sub is not under automatic control."},
      {18, 4, "You are already in the sub.", "You were already subscribed to the sub."},
      {19, 0, "You have been removed from the sub.", "You have been removed from the sub."},
      {19, 1, "That sub is not hosted here.", "That sub is not hosted here."},
      {19, 2, "You were not subscribed to the sub.", "You were not subscribed to the sub."},
      {19, 3, "That sub is not under automatic control.",
       "That sub is not under automatic control."},
  }};
  for (const Row& r : kRows)
    if (r.type == mainType && r.code == code) return secondWording ? r.second : r.first;
  return "[Unknown response code " + Num(code) + "]";
}

TextLines::TextLines(packet::LoadedPacket& packet, int64_t start, int64_t end)
    : packet_(packet), next_(start), end_(end) {}

bool TextLines::Fill() {
  // Once a read has failed or returned nothing, failed_ keeps later calls from trying again, so
  // the text stays ended.
  if (failed_ || next_ >= end_) return false;
  const size_t want = static_cast<size_t>(std::min<int64_t>(end_ - next_, kChunk));
  chunk_.resize(want);
  size_t got = 0;
  try {
    got = packet_.ReadBytes(next_, chunk_.data(), want);
  } catch (const common::RunError&) {
    got = 0;
  }
  chunk_.resize(got);
  at_ = 0;
  if (got == 0) {
    failed_ = true;  // the end of the file, or a read error: the text ends here
    return false;
  }
  next_ += static_cast<int64_t>(got);
  return true;
}

// The next byte without taking it; -1 at the end.
int TextLines::Peek() {
  // A refill replaces chunk_ and resets at_, so pointers into the chunk must be taken after this
  // call, as Next does.
  if (at_ >= chunk_.size() && !Fill()) return -1;
  return static_cast<uint8_t>(chunk_[at_]);
}

bool TextLines::Next(std::string& line) {
  line.clear();
  // The end is tested before a line is begun, so a text that ends in a line break gives no extra
  // empty line, while a last line without a break is still returned.
  if (Peek() < 0) return false;
  for (;;) {
    const int c = Peek();
    if (c < 0) return true;
    const char* begin = chunk_.data() + at_;
    const char* stop = std::find_if(begin, static_cast<const char*>(chunk_.data() + chunk_.size()),
                                    [](char b) { return b == '\r' || b == '\n'; });
    line.append(begin, stop);
    at_ += static_cast<size_t>(stop - begin);
    // The line goes on in the next chunk; what was found so far is already in `line`.
    if (at_ >= chunk_.size()) continue;
    const char end = chunk_[at_++];
    // Peek refills if needed, so a CR LF split between two chunks still counts as one break. A
    // lone CR or a lone LF also ends a line.
    if (end == '\r' && Peek() == '\n') ++at_;
    return true;
  }
}

DisplayLine PrepareLine(std::string line, bool optLines, int optVal, bool userColours) {
  DisplayLine out;
  out.musicOnly = line.starts_with("\x1b[M ") && line.find('\x0e') == line.size() - 1;
  Centre(line, userColours);
  // A line led by character 4 and a digit is optional: with optVal 5, level 3 is hidden and level
  // 5 is shown if optLines is set. The Fido address line stays hidden at any setting, since the
  // box shows it. Centring is tried again because character 2 may follow the prefix.
  if (line.size() >= 2 && line[0] == '\x04' && line[1] >= '0' && line[1] <= '9') {
    const int level = line[1] - '0';
    line.erase(0, 2);
    Centre(line, userColours);
    out.shown = optLines && level >= optVal && !StartsWithNoCase(line, "FidoAddr:");
  }
  while (!line.empty() && (line.back() == ' ' || line.back() == '\x01')) line.pop_back();
  // Tested after trimming and before the line end is added, so a line of blanks alone counts as
  // empty.
  out.empty = line.empty();
  line.append(kCrLf);
  out.text = std::move(line);
  return out;
}

DisplayLines::DisplayLines(packet::LoadedPacket& packet, const ItemText& item, bool optLines,
                           int optVal, int64_t from)
    : item_(item),
      lines_(packet, from > 0 ? from : item.textStart, item.itemEnd),
      optLines_(optLines),
      optVal_(optVal),
      userColours_(packet.boardKind() == common::BoardKind::Wwiv5) {}

bool DisplayLines::Next(DisplayLine& line) {
  if (done_ || !lines_.Next(raw_)) return false;
  // The stored text of a short response is only a code, so the line just read is replaced by its
  // sentence, and done_ ends the output after it.
  if (item_.shortResponse && IsResponse(item_.mainType)) {
    done_ = true;
    // A numeric subtype's sentence already follows the box: once is enough.
    if (item_.minorType != 0) return false;
    raw_ = ResponseSentence(item_.mainType, item_.responseCode, false);
  }
  // raw_ may be moved from because TextLines::Next clears it before filling it again.
  line = PrepareLine(std::move(raw_), optLines_, optVal_, userColours_);
  return true;
}

}  // namespace torva::items
