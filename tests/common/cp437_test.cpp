/*
 * CP437 <-> Unicode: every byte survives a round trip, the literals the program uses
 * come out as the right bytes, and control codes keep their meaning unless glyphs are
 * asked for.
 */
#include "common/cp437.h"

#include <gtest/gtest.h>

namespace torva::common {
namespace {

TEST(Cp437, EveryByteRoundTrips) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<uint8_t>(b);
    EXPECT_EQ(UnicodeToCp437(Cp437ToUnicode(byte), 0), byte) << b;
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(Cp(ToUtf8(one, true)), one) << b;
    EXPECT_EQ(Cp(ToUtf8(one, false)), one) << b;
  }
}

TEST(Cp437, LiteralsBecomeTheirBytes) {
  struct Case {
    const char* utf8;
    std::string bytes;
  };
  const Case cases[] = {
      {"■ ", "\xFE\x20"},
      {"TORVA 2.00ß", "TORVA 2.00\xE1"},
      {"╔═╗║╚╝", "\xC9\xCD\xBB\xBA\xC8\xBC"},
      {"┌─┐│└┘├┤┬┴┼", "\xDA\xC4\xBF\xB3\xC0\xD9\xC3\xB4\xC2\xC1\xC5"},
      {"▄█▀∙░▒▓", "\xDC\xDB\xDF\xF9\xB0\xB1\xB2"},
      {"☺♥⌂", "\x01\x03\x7F"},
      {"\r\n\t", "\r\n\t"},
      {"€", "?"},     // not in the code page
      {"\xFF", "?"},  // malformed UTF-8
      {"β", "\xE1"},  // look-alike of the sharp s
  };
  for (const auto& c : cases) EXPECT_EQ(Cp(c.utf8), c.bytes) << c.utf8;
}

TEST(Cp437, ControlCodesStayControlsUnlessGlyphsAsked) {
  const std::string text = "\x03Hi\r\n\x7F";
  EXPECT_EQ(ToUtf8(text), text);
  EXPECT_EQ(ToUtf8(text, true), "♥Hi♪◙⌂");
  EXPECT_EQ(ToUtf8("\xB0\xFE\xE1"), "░■ß");
}

// The table conversion over runs gives what encoding each byte's code point gives, in
// runs of every length and mix (ASCII runs are copied whole, the rest by table).
TEST(Cp437, RunsConvertAsSingleBytes) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  const std::string text = "plain " + all + "x" + all.substr(30, 100) + "tail";
  for (const bool glyphs : {false, true}) {
    std::string expected;
    for (const char c : text) {
      const auto b = static_cast<uint8_t>(c);
      const bool control = b < 32 || b == 127;
      expected += control && !glyphs ? std::string(1, c) : EncodeUtf8(Cp437ToUnicode(b));
    }
    EXPECT_EQ(ToUtf8(text, glyphs), expected) << glyphs;
    std::string appended = "head";
    AppendUtf8(appended, text, glyphs);
    EXPECT_EQ(appended, "head" + expected) << glyphs;
  }
  EXPECT_EQ(GlyphUtf8(0x0D), "♪");
  EXPECT_EQ(GlyphUtf8('A'), "A");
}

// The PC's glyphs of the control codes, which the screen shows for bytes 1..31 and 127.
TEST(Cp437, ControlCodeGlyphs) {
  std::string controls;
  for (int b = 1; b < 32; ++b) controls.push_back(static_cast<char>(b));
  controls.push_back('\x7F');
  EXPECT_EQ(ToUtf8(controls, true), "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂");
  EXPECT_EQ(Cp("☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼⌂"), controls);
}

TEST(Cp437, FallbackIsUsedForUnknownCodePoints) {
  EXPECT_EQ(UnicodeToCp437(0x20AC, '#'), '#');
  EXPECT_EQ(UnicodeToCp437(0x1F600), '?');
}

TEST(Cp437, EncodeUtf8CoversAllLengths) {
  EXPECT_EQ(EncodeUtf8(U'A'), "A");
  EXPECT_EQ(EncodeUtf8(0x00E1), "\xC3\xA1");
  EXPECT_EQ(EncodeUtf8(0x2591), "\xE2\x96\x91");
  EXPECT_EQ(EncodeUtf8(0x1F600), "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace torva::common
