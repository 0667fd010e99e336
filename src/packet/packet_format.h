/*
 * The packet format beyond the bare header: how an item is marked deleted, the
 * placeholder that recovery writes, compressed packets, which file names are packets,
 * and the WWIV conventions at the start of an item's text (subtype name, recipient
 * name, title/author/date head).  Everything here is a pure function over
 * header values and byte spans; nothing reads files.
 *
 * Text offsets returned here are 0-based offsets into the item's text (the bytes after
 * the destination list) and never exceed the span they were computed from.
 */
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "packet/item_header.h"

namespace torva::packet {

// The magic of a compressed packet: to-system 65534 and to-user 65534.
inline constexpr std::array<uint8_t, 4> kCompressedMagic = {0xFE, 0xFF, 0xFE, 0xFF};
inline constexpr size_t kSubtypeFieldSize = 8;

// The header of the same item once deleted: main type 65535, minor 0, and a
// destination list folded into the text so the item keeps its size.
ItemHeader MarkDeleted(ItemHeader header);

// The deleted item that stands for `length` unreadable bytes after its header.
ItemHeader PlaceholderHeader(uint16_t ownNode, uint32_t stamp, int32_t length);

// True when the first bytes of a packet file carry the compressed-packet magic.
bool IsCompressedPacket(std::span<const uint8_t> firstBytes);

// The names and DOS wildcard patterns that are packet files, in search order.
inline constexpr std::array<std::string_view, 10> kPacketNamePatterns = {
    "CHECK.NET", "DEAD.NET", "LOCAL.NET", "NETEDIT.DAT", "P*.NET",
    "P*.0??",    "S*.HLD",   "S*.NET",    "TEMP*.NET",   "UNWANTED.NET",
};

// The node number that an "S" file name is held for, read as a numeric prefix of the
// part between the "S" and the first "."; 0 when it does not read as a number.
int64_t SNameNumber(std::string_view fileName);
// False only for a name beginning with "S" (either case) whose number is not 1..65535;
// every other name is left to the pattern table.
bool PassesSNumberRule(std::string_view fileName);

// Where an item's subtype comes from.
enum class SubtypeSource { None, Named, MinorType };

struct Subtype {
  SubtypeSource source = SubtypeSource::None;
  std::string name;      // CP437; the decimal minor type for MinorType
  size_t textStart = 0;  // where the text proper begins, after the name and its NUL
};

SubtypeSource SubtypeSourceOf(uint16_t mainType, uint16_t minorType);
// `text` is the start of the item's text; only its first 8 bytes are looked at.
Subtype ReadSubtype(uint16_t mainType, uint16_t minorType, std::span<const uint8_t> text);

// A NUL-terminated field at `start` (the recipient of type 7, the title): the field and
// the offset after its NUL, or the rest of the text and its end when there is no NUL.
struct TextField {
  std::string value;
  size_t next = 0;
};
TextField ReadNulField(std::span<const uint8_t> text, size_t start);
// A field ended by CR LF (author, date line); without CR LF it runs to the end.
TextField ReadCrLfField(std::span<const uint8_t> text, size_t start);

// Mail and posts: the types whose text carries the title/author/date head.
bool HasMessageHead(uint16_t mainType);

struct MessageHead {
  std::string recipient;  // type 7 only
  std::string title;
  std::string author;
  std::string dateLine;
  size_t bodyStart = 0;
};
// The head of a mail or post text after its subtype or recipient prefix.
MessageHead ReadMessageHead(uint16_t mainType, uint16_t minorType, std::span<const uint8_t> text);

}  // namespace torva::packet
