#include "item_reader.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "common/cp437.h"
#include "common/dates.h"
#include "items/item_names.h"
#include "packet/packet_format.h"
#include "output.h"
#include "packet/packet_format.h"

namespace torva::pkt {

namespace {

// The head is read from the text's first bytes only: a text whose title does not end in
// its first kFirstHeadBytes (far beyond any title WWIV writes) has no head, and the
// fields end within kHeadBytes.
constexpr size_t kFirstHeadBytes = 256, kHeadBytes = 1024;

}  // namespace

const std::string& ItemReader::Name() {
  const auto& c = p_.current();
  // But for a new external item (whose name reads its record), a name is made of the
  // types, the method, the subtype and whether mail has a sender: the last name stands
  // while those stay, as they do for most items of a walk.
  const bool sender = c.fromSystem != 0;
  if (named_ && c.mainType != items::kNewExternalType && c.mainType == nameKey_.mainType &&
      c.minorType == nameKey_.minorType && c.method == nameKey_.method && sender == nameSender_ &&
      c.subtype == nameKey_.subtype)
    return name_;
  // Named on a copy of the fields a name reads, so the current values stay as read.
  scratch_.number = c.number;
  scratch_.mainType = c.mainType;
  scratch_.minorType = c.minorType;
  scratch_.method = c.method;
  scratch_.fromSystem = c.fromSystem;
  scratch_.toSystem = c.toSystem;
  scratch_.fromUser = c.fromUser;
  scratch_.subtype = c.subtype;
  nameKey_ = scratch_;
  nameSender_ = sender;
  named_ = true;
  name_ = items::ItemName(p_, scratch_).name;
  return name_;
}

std::string_view ItemReader::Text() {
  const auto& c = p_.current();
  return TextPiece(0, c.length > 0 ? static_cast<size_t>(c.length) : 0);
}

std::string_view ItemReader::TextPiece(int64_t from, size_t count) {
  const auto& c = p_.current();
  textNumber_ = 0;
  if (from < 0 || from >= c.length) return {};
  count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), c.length - from));
  text_.resize(count);
  text_.resize(p_.ReadBytes(c.textPosition + from, text_.data(), text_.size()));
  // Its first bytes, as many as a head is looked for in (or all there are): the head is
  // then read from them.
  if (from == 0 && (count >= kHeadBytes || count == static_cast<size_t>(c.length)))
    textNumber_ = c.number;
  return text_;
}

namespace {

// A field's key as it goes before its value: a JSON member (with the comma before all
// but the first) or a "key: " line.
struct Key {
  std::string_view json, text;
};
constexpr Key kKeys[] = {
    {"\"number\":", "number: "},
    {",\"position\":", "position: "},
    {",\"length\":", "length: "},
    {",\"mainType\":", "mainType: "},
    {",\"minorType\":", "minorType: "},
    {",\"method\":", "method: "},
    {",\"fromSystem\":", "fromSystem: "},
    {",\"fromUser\":", "fromUser: "},
    {",\"toSystem\":", "toSystem: "},
    {",\"toUser\":", "toUser: "},
    {",\"listLength\":", "listLength: "},
    {",\"destination\":", "destination: "},
    {",\"destinations\":", "destinations: "},
    {",\"date\":", "date: "},
    {",\"dateText\":", "dateText: "},
    {",\"age\":", "age: "},
    {",\"ageHours\":", "ageHours: "},
    {",\"deleted\":", "deleted: "},
    {",\"name\":", "name: "},
};
enum KeyIndex { kNumber, kDestinations = 12, kDate, kDateText, kAge, kAgeHours, kDeleted, kName };

// The head's fields, in order: the subtype of a post, the recipient of mail by name,
// title, author and date line.
constexpr Key kHeadKeys[] = {
    {",\"subtype\":", "subtype: "},   {",\"recipient\":", "recipient: "},
    {",\"title\":", "title: "},       {",\"author\":", "author: "},
    {",\"dateLine\":", "dateLine: "},
};

// The fields of fixed size, made in place and appended whole.
class Fields {
 public:
  explicit Fields(bool json) : json_(json) {}
  void Key(int k) {
    if (!json_ && k > 0) data_[size_++] = '\n';
    Put(json_ ? kKeys[k].json : kKeys[k].text);
  }
  void Put(std::string_view text) {
    std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
  }
  void Number(int64_t v) {
    size_ = static_cast<size_t>(std::to_chars(data_ + size_, data_ + sizeof data_, v).ptr - data_);
  }
  void AppendTo(std::string& out) const { out.append(data_, size_); }

 private:
  bool json_;
  char data_[512];  // 13 numbers, a date and their keys
  size_t size_ = 0;
};

}  // namespace

void ItemReader::AppendFields(std::string& out, bool json) {
  const packet::ItemIndex& e = entry_;
  const auto& c = p_.current();
  const auto& h = c.header;
  Fields f(json);
  const int64_t numbers[] = {c.number,    e.position, e.length,     e.mainType,
                             e.minorType, h.method,   e.fromSystem, h.fromUser,
                             h.toSystem,  h.toUser,   h.listLength, e.destination};
  for (int k = 0; k < kDestinations; ++k) {
    f.Key(k);
    f.Number(numbers[k]);
  }
  f.Key(kDestinations);
  f.AppendTo(out);
  AppendJsonArray(out, c.nodes);
  Fields g(json);
  g.Key(kDate);
  g.Number(h.date);
  g.Key(kDateText);
  char date[common::kDateTextSize + common::kOffsetTextSize + 2] = {'"'};
  common::WriteDateText(common::LocalDate(h.date, p_.boardKind()), date + 1);
  common::WriteOffsetText(OffsetAt(h.date), date + 1 + common::kDateTextSize);
  date[sizeof date - 1] = '"';
  g.Put({date, sizeof date});
  g.Key(kAge);
  g.Number(e.age);
  g.Key(kAgeHours);
  if (!now_) now_ = common::Stamp(p_.clock(), p_.boardKind());
  g.Number(common::FindAge(h.date, *now_));
  g.Key(kDeleted);
  g.Put(h.Deleted() ? "true" : "false");
  g.Key(kName);
  g.AppendTo(out);
  std::string_view name = Name();
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);  // the display's blank
  AppendJsonString(out, name);
  AppendHead(out, json);
  if (!json) out.push_back('\n');
}

int32_t ItemReader::OffsetAt(uint32_t date) {
  const int64_t quarter = date / 900;
  Offset& o = offsets_[static_cast<size_t>(quarter) % offsets_.size()];
  if (o.quarter != quarter) o = {quarter, common::UtcOffset(date, p_.boardKind())};
  return o.seconds;
}

namespace {

// The fields of a message's head in its text's first bytes `h` (of a text of `length`
// bytes), from `pos`: a title stands when its NUL is there (a text without NULs has no
// head, as dump marks it), a later field when its line end is there, or when the whole
// text is there and the field runs on to its end.
struct Head {
  std::optional<std::string_view> recipient, title, author, dateLine;
  bool open = false;  // a field ran on past `h` in a longer text
};
Head ReadHead(std::string_view h, size_t pos, bool byName, size_t length) {
  Head out;
  const bool whole = h.size() == length;
  bool ended = true;  // every field before this one ended
  const auto field = [&](bool nul) -> std::optional<std::string_view> {
    if (!ended) return std::nullopt;
    const size_t start = std::min(pos, h.size());
    const size_t end = nul ? h.find('\0', start) : h.find("\r\n", start);
    ended = end != std::string_view::npos;
    if (ended) {
      pos = end + (nul ? 1 : 2);
      return h.substr(start, end - start);
    }
    out.open = !whole;
    if (!nul && whole && start < h.size()) return h.substr(start);
    return std::nullopt;
  };
  if (byName) out.recipient = field(true);
  out.title = field(true);
  out.author = field(false);
  out.dateLine = field(false);
  return out;
}

}  // namespace

void ItemReader::AppendHead(std::string& out, bool json) {
  const auto& c = p_.current();
  if (!packet::HasMessageHead(c.mainType) || c.length < 0) return;
  const auto put = [&](int k, const std::optional<std::string_view>& value) {
    if (!json) out.push_back('\n');
    out += json ? kHeadKeys[k].json : kHeadKeys[k].text;
    if (value)
      AppendJsonString(out, *value);
    else
      out += "null";
  };
  if (c.mainType == 26 || c.mainType == 3 || c.mainType == 5) put(0, c.subtype);
  const auto length = static_cast<size_t>(c.length);
  const size_t pos =
      c.mainType == 26 ? static_cast<size_t>(c.textProperPosition - c.textPosition) : 0;
  const bool byName = c.mainType == 7;
  Head head;
  // A title ends within the text's first bytes or there is no head; only an author or
  // date line that runs on past them reads on.
  for (const size_t want : {kFirstHeadBytes, kHeadBytes}) {
    std::string_view bytes;
    if (textNumber_ == c.number) {  // dump has read the text already
      bytes = std::string_view(text_).substr(0, want);
    } else {
      bytes = {head_.data(), p_.ReadBytes(c.textPosition, head_.data(), std::min(length, want))};
    }
    head = ReadHead(bytes, pos, byName, length);
    if (!head.open || !head.title || bytes.size() < want) break;
  }
  if (!byName && !head.title && !head.author && !head.dateLine) {  // no head: one piece
    out += json ? R"(,"title":null,"author":null,"dateLine":null)"
                : "\ntitle: null\nauthor: null\ndateLine: null";
    return;
  }
  if (byName) put(1, head.recipient);
  put(2, head.title);
  put(3, head.author);
  put(4, head.dateLine);
}

namespace {

// A short piece of a line, made without allocating.
class Piece {
 public:
  Piece& operator<<(std::string_view text) {
    const size_t n = std::min(text.size(), sizeof data_ - size_);
    std::memcpy(data_ + size_, text.data(), n);
    size_ += n;
    return *this;
  }
  Piece& operator<<(int64_t value) {
    size_ =
        static_cast<size_t>(std::to_chars(data_ + size_, data_ + sizeof data_, value).ptr - data_);
    return *this;
  }
  std::string_view view() const { return {data_, size_}; }

 private:
  char data_[40];
  size_t size_ = 0;
};

// A line's fixed columns, made in place and appended whole.
class Columns {
 public:
  // The text right-aligned (or left-aligned) in width, never cut, as printf pads.
  Columns& Pad(std::string_view text, size_t width, bool left = false) {
    const size_t fill = text.size() < width ? width - text.size() : 0;
    if (!left) Blanks(fill);
    std::memcpy(data_ + size_, text.data(), text.size());
    size_ += text.size();
    if (left) Blanks(fill);
    return *this;
  }
  Columns& Blanks(size_t n) {
    std::memset(data_ + size_, ' ', n);
    size_ += n;
    return *this;
  }
  std::string_view view() const { return {data_, size_}; }

 private:
  char data_[6 * (40 + 11) + 8];  // six pieces of at most 40 characters in their columns
  size_t size_ = 0;
};

// One line per item, with the item picker's columns.
void AppendPickerLine(std::string& out, ItemReader& r) {
  const packet::ItemIndex& e = r.entry();
  const auto& h = r.item().header;
  const bool deleted = h.Deleted();
  Piece type, from, to, age, number, size;
  number << int64_t{r.item().number};
  size << int64_t{h.length} + 2 * int64_t{h.listLength};
  if (deleted) {
    type << "deleted";
  } else {
    type << int64_t{e.mainType} << "/" << int64_t{e.minorType};
    from << "@" << int64_t{e.fromSystem};
    if (h.listLength > 1)
      to << int64_t{h.listLength} << " Nodes";
    else
      to << "@" << int64_t{e.destination};
    if (e.age == packet::kAgeOverflow)
      age << "+999";
    else
      age << int64_t{e.age};
    age << (e.age == 1 ? " Hour" : " Hours");
  }
  Columns line;
  line.Pad(number.view(), 8).Blanks(2).Pad(type.view(), 9, true).Blanks(1);
  line.Pad(from.view(), 7).Blanks(1).Pad(to.view(), 11).Blanks(1);
  line.Pad(age.view(), 11).Blanks(1).Pad(size.view(), 6).Blanks(2);
  out += line.view();
  // A subtype name is the packet's bytes: shown as glyphs it cannot drive the terminal.
  common::AppendUtf8(out, r.Name(), true);
}

}  // namespace

void AppendItemLine(std::string& out, ItemReader& reader, int32_t n, bool json) {
  reader.Read(n);
  if (json) {
    reader.AppendObject(out);
  } else {
    AppendPickerLine(out, reader);
  }
  out.push_back('\n');
}

int64_t LongText::HeadLength() {
  const packet::CurrentItem& item = r_.item();
  if (!packet::HasMessageHead(item.mainType)) {
    const int64_t named =
        packet::SubtypeSourceOf(item.mainType, item.minorType) == packet::SubtypeSource::Named
            ? item.textProperPosition - item.textPosition
            : 0;
    return named < size_ ? named : 0;
  }
  // The head starts after the named subtype and the byte that ends it (a NUL, or the ninth
  // byte of a name of eight), as a head read from the whole text does.
  int64_t pos = item.mainType == 26 ? static_cast<int64_t>(item.subtype.size()) + 1 : 0;
  if (item.mainType == 7) pos = AfterNul(pos);
  pos = AfterNul(pos);   // the title
  pos = AfterCrLf(pos);  // the author
  pos = AfterCrLf(pos);  // the date line
  return pos < size_ ? pos : 0;
}

void LongText::Write(Output& out, int64_t from, int64_t to,
                     void (*append)(std::string&, std::string_view)) {
  while (from < to) {
    std::string_view piece =
        r_.TextPiece(from, static_cast<size_t>(std::min<int64_t>(to - from, kTextPiece)));
    if (piece.empty()) return;
    if (from + static_cast<int64_t>(piece.size()) < to && piece.size() > 1 && piece.back() == '\r')
      piece.remove_suffix(1);
    append(out.buffer(), piece);
    out.Spill();
    from += static_cast<int64_t>(piece.size());
  }
}

bool LongText::Holds(int64_t from, int64_t to, std::string_view bytes) {
  while (from < to) {
    const std::string_view piece =
        r_.TextPiece(from, static_cast<size_t>(std::min<int64_t>(to - from, kTextPiece)));
    if (piece.empty()) return false;
    if (piece.find_first_of(bytes) != std::string_view::npos) return true;
    from += static_cast<int64_t>(piece.size());
  }
  return false;
}

// After the first NUL from `pos`, or the end.
int64_t LongText::AfterNul(int64_t pos) {
  while (pos < size_) {
    const std::string_view piece = r_.TextPiece(pos, kTextPiece);
    if (piece.empty()) break;
    const size_t nul = piece.find('\0');
    if (nul != std::string_view::npos) return pos + static_cast<int64_t>(nul) + 1;
    pos += static_cast<int64_t>(piece.size());
  }
  return size_;
}

// After the first CR LF from `pos`, or the end; pieces overlap by a byte, so a pair that
// spans two is found.
int64_t LongText::AfterCrLf(int64_t pos) {
  while (pos < size_) {
    const std::string_view piece = r_.TextPiece(pos, kTextPiece);
    const size_t crlf = piece.find("\r\n");
    if (crlf != std::string_view::npos) return pos + static_cast<int64_t>(crlf) + 2;
    if (piece.size() < 2 || pos + static_cast<int64_t>(piece.size()) >= size_) break;
    pos += static_cast<int64_t>(piece.size()) - 1;
  }
  return size_;
}

int64_t ReadableLength(ItemReader& r) {
  const int64_t length = r.item().length;
  if (length <= 0) return 0;
  if (!r.TextPiece(length - 1, 1).empty()) return length;
  int64_t size = 0;  // the file was cut short since it was scanned: counted by reading
  for (std::string_view piece; !(piece = r.TextPiece(size, kTextPiece)).empty();)
    size += static_cast<int64_t>(piece.size());
  return size;
}

}  // namespace torva::pkt
