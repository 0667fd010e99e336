/*
 * Packet format helpers.  The text readers never look past the span they are given, so
 * a truncated or hostile text yields shorter fields, never an out-of-range read.
 */
#include "packet/packet_format.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "common/text.h"

namespace torva::packet {

// Works on its own copy, so the packet changes only when the caller writes the returned header
// back.
ItemHeader MarkDeleted(ItemHeader header) {
  // Only a real list is folded; a negative stored count has no bytes to fold.
  if (header.listLength > 0) {
    // Each list entry takes two bytes: a length of 100 with 3 entries becomes 106 with none, and
    // the next item still starts at the same place.
    header.length += 2 * int32_t{header.listLength};
    header.listLength = 0;
  }
  header.mainType = kDeletedType;
  header.minorType = 0;
  return header;
}

// `length` leaves the header out: the scan passes the gap less kItemHeaderSize, so the placeholder
// ends right before the next valid item.
ItemHeader PlaceholderHeader(uint16_t ownNode, uint32_t stamp, int32_t length) {
  ItemHeader h;
  h.toSystem = ownNode;
  h.fromSystem = ownNode;
  h.mainType = kDeletedType;
  h.date = stamp;
  h.length = length;
  return h;
}

bool IsCompressedPacket(std::span<const uint8_t> firstBytes) {
  // The size test must come first, since std::equal reads four bytes of firstBytes unchecked.
  return firstBytes.size() >= kCompressedMagic.size() &&
         std::equal(kCompressedMagic.begin(), kCompressedMagic.end(), firstBytes.begin());
}

int64_t SNameNumber(std::string_view fileName) {
  if (fileName.empty() || std::toupper(static_cast<unsigned char>(fileName[0])) != 'S') return 0;
  // Without a dot, find gives npos and the count stays huge, so substr takes all that follows the
  // "S".
  std::string_view rest = fileName.substr(1, fileName.find('.') - 1);
  size_t i = 0;
  while (i < rest.size() && rest[i] == ' ') ++i;
  bool negative = false;
  if (i < rest.size() && (rest[i] == '+' || rest[i] == '-')) negative = rest[i++] == '-';
  int64_t value = 0;
  for (; i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])); ++i) {
    // Capping at 2^40 keeps the next multiplication by ten within 64 bits, and the capped value
    // still fails the 65535 limit.
    value = std::min<int64_t>(value * 10 + (rest[i] - '0'), int64_t{1} << 40);  // saturate
  }
  return negative ? -value : value;
}

bool PassesSNumberRule(std::string_view fileName) {
  if (fileName.empty() || std::toupper(static_cast<unsigned char>(fileName[0])) != 'S') return true;
  // A name without digits reads as 0, so "SAVE.NET" is turned down just as "S0.NET" is.
  const int64_t node = SNameNumber(fileName);
  return node >= 1 && node <= 65535;
}

SubtypeSource SubtypeSourceOf(uint16_t mainType, uint16_t minorType) {
  const bool subscription = mainType >= 16 && mainType <= 19;
  // Tested before the next line, which would otherwise claim types 16 to 19 with minor type 0 as
  // MinorType.
  if ((subscription && minorType == 0) || mainType == 26) return SubtypeSource::Named;
  if (subscription || mainType == 3 || mainType == 5) return SubtypeSource::MinorType;
  return SubtypeSource::None;
}

Subtype ReadSubtype(uint16_t mainType, uint16_t minorType, std::span<const uint8_t> text) {
  Subtype out;
  out.source = SubtypeSourceOf(mainType, minorType);
  if (out.source == SubtypeSource::MinorType) {
    out.name = std::to_string(minorType);
  } else if (out.source == SubtypeSource::Named) {
    out.name = common::CFix(text.first(std::min(text.size(), kSubtypeFieldSize)));
    // The added byte is the NUL; the minimum matters when the text ends with the name, where a
    // 3-byte name gives 3 and not 4.
    out.textStart = std::min(out.name.size() + 1, text.size());
  }
  return out;
}

TextField ReadNulField(std::span<const uint8_t> text, size_t start) {
  // Without this clamp, a start past the end would make the subtraction below wrap to a huge
  // count.
  start = std::min(start, text.size());
  const size_t left = text.size() - start;
  // An empty text may have no bytes at all behind it, and memchr must not see a null.
  if (left == 0) return TextField{std::string(), start};
  const char* from = reinterpret_cast<const char*>(text.data()) + start;
  const auto* nul = static_cast<const char*>(std::memchr(from, 0, left));
  const size_t length = nul ? static_cast<size_t>(nul - from) : left;
  TextField out{std::string(from, length), start + length};
  if (nul) ++out.next;
  return out;
}

TextField ReadCrLfField(std::span<const uint8_t> text, size_t start) {
  start = std::min(start, text.size());
  size_t end = start;
  // A lone CR or LF stays in the field: "A\rB\r\n" gives "A\rB" and a next of 5.
  while (end < text.size() &&
         !(text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')) {
    ++end;
  }
  TextField out{std::string(text.begin() + static_cast<std::ptrdiff_t>(start),
                            text.begin() + static_cast<std::ptrdiff_t>(end)),
                end};
  if (end < text.size()) out.next += 2;
  return out;
}

bool HasMessageHead(uint16_t mainType) {
  return mainType == 2 || mainType == 3 || mainType == 5 || mainType == 7 || mainType == 26;
}

// Each field starts where the one before ended, so in a text cut short inside the title, author
// and date come out empty and bodyStart is the text's size. The type is not checked against
// HasMessageHead here.
MessageHead ReadMessageHead(uint16_t mainType, uint16_t minorType, std::span<const uint8_t> text) {
  MessageHead head;
  size_t pos = 0;
  // Types 3 and 5 take their subtype from the header, so their text has no prefix to skip.
  if (mainType == 26) pos = ReadSubtype(mainType, minorType, text).textStart;
  if (mainType == 7) {
    auto recipient = ReadNulField(text, pos);
    head.recipient = std::move(recipient.value);
    pos = recipient.next;
  }
  auto title = ReadNulField(text, pos);
  auto author = ReadCrLfField(text, title.next);
  auto date = ReadCrLfField(text, author.next);
  head.title = std::move(title.value);
  head.author = std::move(author.value);
  head.dateLine = std::move(date.value);
  head.bodyStart = date.next;
  return head;
}

}  // namespace torva::packet
