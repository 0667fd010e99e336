/*
 * What one extracted item adds to a text file, as CP437 bytes with the line ends the
 * item's text carries: an optional framed header block (79-character rows of CP437
 * frame characters, each ended by CR LF, then an empty line), the body lines after the
 * text's title/author/date head, and one CR LF more unless the last line was an ANSI
 * line.  Everything here is a pure function of the item's values and text; nothing reads
 * or writes a file.
 *
 * An item whose head lacks a NUL or CR LF it needs is "not properly formatted": it
 * yields nothing, whether or not the header block was asked for.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace torva::extract {

// The questions asked once per extraction.
struct Options {
  bool header = false;         // "Include message header?"
  bool optionalLines = false;  // "Include optional lines?"
  bool colour = false;         // "Include WWIVansi / pipe code color?"
  bool forceLf = false;        // "Force LF after CR?"
  bool userColours = false;    // "|#" + digit is a colour code (WWIV 5 boards)
};

// Mail (main types 2, 7) and posts (3, 5, 26) with plain text (method 0).
bool IsExtractable(uint16_t mainType, uint16_t method);

// The values of an item the header block shows.
struct ItemFacts {
  int32_t number = 0;
  int32_t count = 0;  // items in the packet
  uint16_t mainType = 0, minorType = 0;
  uint16_t toSystem = 0, toUser = 0;
  std::string subtype;      // the named subtype of main type 26; may be empty
  std::string networkName;  // put in front of the Post row when not empty
};

// The header rows' width and the widest value a row takes.
inline constexpr size_t kRowWidth = 79;
inline constexpr size_t kValueWidth = 66;

// One value row: the 10-character label, a blank, the value cut to 66 characters,
// blanks to column 78, and the closing frame character.
std::string HeaderRow(std::string_view label, std::string_view value);

// Every CR not already followed by an LF gets one.
std::string ForceLf(std::string_view text);

// The body written line by line under the options, with the final CR LF when due.
std::string BodyLines(std::string_view body, const Options& options);

// The bytes of one item; `text` is the item's text after a main type 26 subtype name
// and its NUL.  Nothing when the text is not properly formatted.
std::optional<std::string> FormatItem(const ItemFacts& item, std::string_view text,
                                      const Options& options);
// The same appended to `out`; false, with nothing appended, when not properly formatted.
bool AppendItem(std::string& out, const ItemFacts& item, std::string_view text,
                const Options& options);

}  // namespace torva::extract
