// Items read in file order for listings and dumps, and the lines made of them: the item
// picker's listing line and an item's fields as `dump` and the JSON outputs give them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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
  packet::CurrentItem scratch_;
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

}  // namespace torva::pkt
