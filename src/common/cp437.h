/*
 * Code page 437, the character set of every text the program handles.  Texts inside the
 * program are CP437 byte strings; source files are UTF-8, so literals such as "■ " or
 * "TORVA 2.00ß" are turned into CP437 with Cp(), and CP437 is turned into Unicode only
 * at the edges (the terminal, the console, torva-pkt's UTF-8 output).  The glyphs of the
 * control codes 1..31 and 127 are the PC's (☺ ☻ ♥ ... ⌂).
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torva::common {

// The Unicode code point of a CP437 byte (0 maps to U+0000).
char32_t Cp437ToUnicode(uint8_t byte);
// The CP437 byte of a code point, or `fallback` when CP437 has no such character.
// Plain ASCII 0..127 maps to itself except where only the glyph form exists.
uint8_t UnicodeToCp437(char32_t codePoint, uint8_t fallback = '?');

// UTF-8 text to CP437 bytes (each code point through UnicodeToCp437).  Control
// characters below 32 and 127 pass through unchanged.
std::string Cp(std::string_view utf8);
// CP437 bytes to UTF-8; control codes 1..31 and 127 stay control characters unless
// `glyphs` is true, when they become their PC glyphs.
std::string ToUtf8(std::string_view cp437, bool glyphs = false);
// The same appended to `out`, by table, with runs of printable ASCII copied whole.
void AppendUtf8(std::string& out, std::string_view cp437, bool glyphs = false);
// The UTF-8 of one CP437 byte as a glyph (control codes too), from the table.
std::string_view GlyphUtf8(uint8_t byte);
// UTF-8 encoding of one code point.
std::string EncodeUtf8(char32_t codePoint);

// The ASCII stand-in (32..126) of a CP437 byte: the one table both the console and the
// screen use where only ASCII may be shown (TORVA_ASCII=1, or a locale without UTF-8).
char AsciiStandIn(uint8_t byte);
// TORVA_ASCII is set to something other than empty or "0": nothing but bytes below
// 128 goes to the terminal or the console.
bool AsciiRequested();

}  // namespace torva::common
