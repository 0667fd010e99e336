/*
 * Item type names: the one-line English name of an item built from its main type,
 * minor type, method, sender and subtype, and the recognition of ZEB NetUp items, whose
 * first 20 text bytes are a self-checking record (a scrambled base-36 numeral and its
 * value as a double).
 *
 * ItemName has two effects beyond the name, both on the current item only: the result
 * says whether the item is a verified NetUp item (the program's CurrentItemIsNetUp), and
 * Net FeedBack mail gets the own node as its from- and to-system in the item's working
 * values.  The item's raw `header` is never touched, so nothing of the correction can
 * reach the packet file.
 */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "packet/item_header.h"
#include "packet/scan.h"

namespace torva::items {

inline constexpr size_t kNetUpRecordSize = 20;
inline constexpr uint16_t kNewExternalType = 27;

// The record at the start of a main-type-27 item's text, little-endian.
struct NetUpRecord {
  uint16_t kind = 0;   // 1..11, named by ZEBname
  uint8_t number = 0;  // group, subs list or ping subject
  uint8_t key = 0;     // XOR key of the code
  std::array<uint8_t, 8> code{};
  double check = 0;  // the numeral's value

  static NetUpRecord Decode(std::span<const uint8_t, kNetUpRecordSize> bytes);
  // The code unscrambled: each byte XOR key.
  std::string Numeral() const;
};

// Value of a base-36 numeral (blanks around it ignored, either case); 0 for an empty
// text or one with any character outside 0..9 and A..Z.
double B36code(std::string_view text);

// What a NetUp item carries, by its kind and number; empty for an unknown kind.
std::string ZEBname(int32_t kind, int number);

// The check of a NetUp item on its header as stored and the first bytes of its text
// (fewer than 20 never pass): the record when every test holds.
std::optional<NetUpRecord> IsZEBNetUp(const packet::ItemHeader& header,
                                      std::span<const uint8_t> text);
// The same for item n of a loaded packet, read from the file through its index entry.
std::optional<NetUpRecord> IsZEBNetUp(packet::LoadedPacket& packet, int32_t itemNumber);

struct ItemNameResult {
  std::string name;                  // CP437
  bool currentItemIsNetUp = false;   // a verified ZEB NetUp item (main type 27 only)
  std::optional<NetUpRecord> netUp;  // its record, when verified
  bool netFeedBack = false;          // the Net FeedBack correction was applied
};

// Asked for main type 27 only: whether the item is a ZEB NetUp item.
using NetUpCheck = std::function<std::optional<NetUpRecord>()>;

// Names `item` (the values GetItem left), applying the Net FeedBack correction to its
// fromSystem, toSystem and fromUser.
ItemNameResult ItemName(packet::CurrentItem& item, uint16_t ownNode, const NetUpCheck& isNetUp);
// The same with the packet's own node and the NetUp check read from the packet.  Only
// `item` is corrected: the packet's current values are the caller's to change.
ItemNameResult ItemName(packet::LoadedPacket& packet, packet::CurrentItem& item);

}  // namespace torva::items
