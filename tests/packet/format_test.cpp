/*
 * The packet format: header codec, item sizes, deletion, placeholders, compressed
 * packets, packet file names and the text prefixes of mail and posts.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "packet/packet_format.h"

namespace torva::packet {
namespace {

using namespace std::string_literals;

// Feeds hand-built headers, names and byte strings to the format functions and compares the
// results with literal values, so no packet is opened on disk. Header tests set fields or raw
// bytes and check encoding, decoding and the size sum; text tests pass literals through Bytes,
// which copies them to unsigned bytes, embedded NULs included when the literal has the s suffix.
// The tests share no state and can run in any order.
std::vector<uint8_t> Bytes(std::string_view s) {
  return {s.begin(), s.end()};
}

// Date starts at offset 14 and length at 18, neither a multiple of four, so the fields are packed
// without padding into 24 bytes. Mostly unequal bytes within a field make a swapped order show up.
TEST(ItemHeaderCodec, FieldsAreLittleEndianAtTheirOffsets) {
  ItemHeader h;
  h.toSystem = 0x0102;
  h.toUser = 0x0304;
  h.fromSystem = 0xFFFE;
  h.fromUser = 65535;
  h.mainType = 26;
  h.minorType = 0x0A0B;
  h.listLength = 3;
  h.date = 0x11223344;
  h.length = 0x00007FFF;
  h.method = 0x0506;
  const std::array<uint8_t, 24> expected = {0x02, 0x01, 0x04, 0x03, 0xFE, 0xFF, 0xFF, 0xFF,
                                            0x1A, 0x00, 0x0B, 0x0A, 0x03, 0x00, 0x44, 0x33,
                                            0x22, 0x11, 0xFF, 0x7F, 0x00, 0x00, 0x06, 0x05};
  EXPECT_EQ(h.Bytes(), expected);
  EXPECT_EQ(ItemHeader::Decode(expected.data()), h);
}

// Decode passes a negative length or list length through unchanged, and encoding it again gives
// the same bytes.
TEST(ItemHeaderCodec, SignedFieldsReadNegative) {
  std::array<uint8_t, 24> raw{};
  raw[12] = 0x00;
  raw[13] = 0x80;  // list length 32768 stored
  raw[18] = raw[19] = raw[20] = raw[21] = 0xFF;
  const auto h = ItemHeader::Decode(raw.data());
  EXPECT_EQ(h.listLength, -32768);
  EXPECT_EQ(h.length, -1);
  EXPECT_EQ(h.Bytes(), raw);
}

// Each list entry takes two bytes: 24 + 2 * 3 + 100 = 130.
TEST(PacketFormat, ItemSizeCountsHeaderListAndText) {
  ItemHeader h;
  h.listLength = 3;
  h.length = 100;
  EXPECT_EQ(h.ItemSize(), 130);
}

// The list's bytes become part of the text length: 50 + 2 * 2 = 54, and 24 + 54 = 78 as before.
// Were the size to change, a reader stepping by ItemSize would miss the next header.
TEST(PacketFormat, DeletingFoldsTheListAndKeepsTheSize) {
  ItemHeader h;
  h.toSystem = 0;
  h.fromSystem = 7;
  h.mainType = 3;
  h.minorType = 12;
  h.listLength = 2;
  h.length = 50;
  h.date = 1234;
  h.method = 0;
  const auto d = MarkDeleted(h);
  EXPECT_EQ(d.mainType, kDeletedType);
  EXPECT_EQ(d.minorType, 0);
  EXPECT_EQ(d.listLength, 0);
  EXPECT_EQ(d.length, 54);
  EXPECT_EQ(d.ItemSize(), 78);
  EXPECT_EQ(d.ItemSize(), h.ItemSize());
  EXPECT_EQ(d.fromSystem, 7);
  EXPECT_EQ(d.date, 1234u);
  // Deleting again changes nothing.
  EXPECT_EQ(MarkDeleted(d), d);
}

// The length given excludes the header, so 300 covers a span of 324 bytes.
TEST(PacketFormat, PlaceholderIsADeletedItemOfThisSystem) {
  const auto h = PlaceholderHeader(42, 999, 300);
  EXPECT_EQ(h.toSystem, 42);
  EXPECT_EQ(h.fromSystem, 42);
  EXPECT_EQ(h.toUser, 0);
  EXPECT_EQ(h.fromUser, 0);
  EXPECT_TRUE(h.Deleted());
  EXPECT_EQ(h.minorType, 0);
  EXPECT_EQ(h.listLength, 0);
  EXPECT_EQ(h.date, 999u);
  EXPECT_EQ(h.length, 300);
  EXPECT_EQ(h.method, 0);
  EXPECT_EQ(h.ItemSize(), 324);
}

// All four bytes must match: FE FF 00 00 also reads as an ordinary header with toSystem 65534 and
// toUser 0.
TEST(PacketFormat, CompressedMagic) {
  const std::vector<uint8_t> compressed = {0xFE, 0xFF, 0xFE, 0xFF, 0x00};
  const std::vector<uint8_t> plain = {0xFE, 0xFF, 0x00, 0x00};
  const std::vector<uint8_t> shortFile = {0xFE, 0xFF, 0xFE};
  EXPECT_TRUE(IsCompressedPacket(compressed));
  EXPECT_FALSE(IsCompressedPacket(plain));
  EXPECT_FALSE(IsCompressedPacket(shortFile));
}

// The indexes are pinned too, so adding or moving a pattern ahead of P*.NET or S*.NET fails here.
TEST(PacketFormat, PacketNamesInSearchOrder) {
  EXPECT_EQ(kPacketNamePatterns.front(), "CHECK.NET");
  EXPECT_EQ(kPacketNamePatterns[4], "P*.NET");
  EXPECT_EQ(kPacketNamePatterns[7], "S*.NET");
  EXPECT_EQ(kPacketNamePatterns.back(), "UNWANTED.NET");
}

// Only names starting with S, in either case, are held to a number from 1 to 65535. A blank before
// the digits is skipped and reading stops at the first other character, so S12X gives 12; twenty
// nines exceed 64 bits and must still be refused, not wrap into range.
TEST(PacketFormat, SNumberRule) {
  struct Case {
    const char* name;
    bool passes;
  };
  const Case cases[] = {
      {"S1.NET", true},
      {"S65535.NET", true},
      {"S0.NET", false},
      {"S65536.NET", false},
      {"SUBS.NET", false},
      {"S12X.NET", true},
      {"S 7.HLD", true},
      {"s5.net", true},
      {"S-3.NET", false},
      {"S.NET", false},
      {"S99999999999999999999.NET", false},
      {"P1.NET", true},
      {"DEAD.NET", true},
  };
  for (const auto& c : cases) EXPECT_EQ(PassesSNumberRule(c.name), c.passes) << c.name;
  EXPECT_EQ(SNameNumber("S12X.NET"), 12);
}

// Type 26 is named whatever its minor type, while type 16 is named with minor type 0 and falls
// back to the number with 9.
TEST(PacketFormat, SubtypeSources) {
  struct Case {
    uint16_t main, minor;
    SubtypeSource source;
  };
  const Case cases[] = {
      {16, 0, SubtypeSource::Named},    {19, 0, SubtypeSource::Named},
      {26, 5, SubtypeSource::Named},    {16, 9, SubtypeSource::MinorType},
      {3, 0, SubtypeSource::MinorType}, {5, 77, SubtypeSource::MinorType},
      {2, 0, SubtypeSource::None},      {20, 0, SubtypeSource::None},
      {15, 0, SubtypeSource::None},
  };
  for (const auto& c : cases) EXPECT_EQ(SubtypeSourceOf(c.main, c.minor), c.source) << c.main;
}

TEST(PacketFormat, SubtypeNames) {
  struct Case {
    std::string text;
    std::string name;
    size_t start;
  };
  // In each row textStart is the name's length plus one for its terminator, capped at the text's
  // size: GENERAL gives 7 + 1 = 8, but SUB stays at 3.
  const Case cases[] = {
      {"GENERAL\0Title"s, "GENERAL", 8},
      {"ABCDEFGHIJ"s, "ABCDEFGH", 9},  // no NUL within 8 bytes
      {"AB  \0xyz"s, "AB", 3},         // trailing blanks dropped
      {"\0x"s, "", 1},
      {"SUB", "SUB", 3},  // text shorter than the name field
      {"", "", 0},
  };
  for (const auto& c : cases) {
    const auto s = ReadSubtype(26, 0, Bytes(c.text));
    EXPECT_EQ(s.name, c.name) << c.text;
    EXPECT_EQ(s.textStart, c.start) << c.text;
  }
  // The name is the minor type in decimal; nothing is taken from the text, so it starts at 0.
  const auto minor = ReadSubtype(3, 4711, Bytes("Title"));
  EXPECT_EQ(minor.name, "4711");
  EXPECT_EQ(minor.textStart, 0u);
}

TEST(PacketFormat, MessageHeads) {
  // NUL ends the subtype and title, CR LF the author and date line. bodyStart counts from the
  // start of the whole text, subtype included: 8 + 6 + 13 + 11 = 38.
  const std::string post26 = "GENERAL\0Hello\0SYSOP #1 @1\r\nDate line\r\nBody\r\n"s;
  auto head = ReadMessageHead(26, 0, Bytes(post26));
  EXPECT_EQ(head.title, "Hello");
  EXPECT_EQ(head.author, "SYSOP #1 @1");
  EXPECT_EQ(head.dateLine, "Date line");
  EXPECT_EQ(post26.substr(head.bodyStart), "Body\r\n");

  // Type 7 puts a NUL-terminated recipient before the title.
  const std::string mail7 = "JOE USER\0Hi\0ME\r\nD\r\nB"s;
  head = ReadMessageHead(7, 0, Bytes(mail7));
  EXPECT_EQ(head.recipient, "JOE USER");
  EXPECT_EQ(head.title, "Hi");
  EXPECT_EQ(head.author, "ME");
  EXPECT_EQ(mail7.substr(head.bodyStart), "B");

  // A truncated text gives what is there and stops at its end.
  const std::string cut = "Title\0Auth\ror"s;
  // The lone CR doesn't end the author, which runs to the end of the text at 13.
  head = ReadMessageHead(2, 0, Bytes(cut));
  EXPECT_EQ(head.title, "Title");
  EXPECT_EQ(head.author, "Auth\ror");
  EXPECT_EQ(head.dateLine, "");
  EXPECT_EQ(head.bodyStart, cut.size());

  // A mail with no text at all: nothing behind the span, not even a pointer (the
  // sanitizer build checks that no library call is handed a null).
  for (const uint16_t type : {2, 7, 26}) {
    head = ReadMessageHead(type, 0, std::span<const uint8_t>());
    EXPECT_EQ(head.title, "");
    EXPECT_EQ(head.bodyStart, 0u);
  }
}

}  // namespace
}  // namespace torva::packet
