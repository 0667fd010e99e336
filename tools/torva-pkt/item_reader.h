// Items read in file order for listings and dumps, and the lines made of them: the item
// picker's listing line and an item's fields as `dump` and the JSON outputs give them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "output.h"
#include "packet/scan.h"

namespace torva::pkt {

// Reads items through the packet's own GetItem, with the reads of a walk and buffers
// kept from item to item.
class ItemReader {
 public:
  explicit ItemReader(packet::LoadedPacket& p) : p_(p), walk_(p) {}

  // GetItem(n) and the entry; false when the item cannot be read.
  bool Read(int32_t n) {
    textNumber_ = 0;
    entry_ = p_.Entry(n);
    return p_.GetItem(n);
  }
  const packet::ItemIndex& entry() const { return entry_; }
  const packet::CurrentItem& item() const { return p_.current(); }

  // The item's name (CP437), named on a copy so the current values stay as read.
  const std::string& Name();
  // The current item's text (CP437).
  std::string_view Text();
  // At most `count` bytes of it from byte `from` (0-based): fewer at its end, or where
  // the file ends first.  Valid until the next call.
  std::string_view TextPiece(int64_t from, size_t count);

  // The fields of the item as `dump` and `scan --json` give them, in this order: the
  // members of a compact JSON object, or one "key: value" line each.  A mail or post
  // also has its head's fields (subtype of a post, recipient of mail by name, title,
  // author, dateLine), each null when its text ends before the field does.
  void AppendFields(std::string& out, bool json);
  // The fields as one compact JSON object.
  void AppendObject(std::string& out) {
    out.push_back('{');
    AppendFields(out, true);
    out.push_back('}');
  }

 private:
  packet::LoadedPacket& p_;
  packet::ItemWalk walk_;
  packet::ItemIndex entry_;
  packet::CurrentItem scratch_, nameKey_;  // nameKey_: the fields name_ was made of
  bool named_ = false, nameSender_ = false;
  std::string name_, text_;
  std::array<char, 1024> head_;  // the first bytes of a text, for its head
  int32_t textNumber_ = 0;  // the item whose text text_ holds
  // The current time for ages, and UTC offsets by the quarter hour they hold for (zones
  // change offset at quarter hours), so dates cost no zone lookup each.
  std::optional<uint32_t> now_;
  struct Offset {
    int64_t quarter = -1;
    int32_t seconds = 0;
  };
  std::array<Offset, 64> offsets_{};

  int32_t OffsetAt(uint32_t date);
  void AppendHead(std::string& out, bool json);
};

// Item n's line, ended by a newline, appended to out: the item picker's columns, or with
// `json` the item's object as scan --json gives it.
void AppendItemLine(std::string& out, ItemReader& reader, int32_t n, bool json);

// Texts are read and written in pieces of this size, so an item of any length takes
// little memory; one of at most this size is read whole.
inline constexpr size_t kTextPiece = size_t{256} << 10;

// The current item's text when it is too long to read whole, `size` bytes of it readable.
class LongText {
 public:
  LongText(ItemReader& reader, int64_t size) : r_(reader), size_(size) {}

  // Where a message's head (or a named subtype) ends, 0 for none: the same as reading
  // the whole text, the fields found piece by piece.
  int64_t HeadLength();

  // Bytes [from, to) through `append`, in pieces that never part a CR from the LF after
  // it, since the visible forms show the two as one line end.
  void Write(Output& out, int64_t from, int64_t to, void (*append)(std::string&, std::string_view));

  // Whether a byte of [from, to) is one of `bytes`.
  bool Holds(int64_t from, int64_t to, std::string_view bytes);

 private:
  int64_t AfterNul(int64_t pos);
  int64_t AfterCrLf(int64_t pos);

  ItemReader& r_;
  int64_t size_;
};

// How many bytes of the current item's text can be read: its length, or less where the
// file ends first.
int64_t ReadableLength(ItemReader& r);

}  // namespace torva::pkt
