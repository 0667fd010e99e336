/*
 * The text of one item as the viewer shows it, without any screen: where the shown text
 * begins behind the fixed records some types carry, the message head (title, author,
 * date) parsed from the start of the text, the header box as lines with heart codes, the
 * expected line count, and the lines themselves with WWIV's line markers applied
 * (centred, optional, FidoAddr, music-only lines, trailing blanks).
 *
 * Memory stays flat whatever the item's size: the text is read from the packet in
 * fixed-size chunks and handed out one line at a time; only the message head (at most
 * 1024 bytes) and the current line are held.  A read that fails in the middle of the
 * text ends the text there.
 *
 * Positions are 1-based file positions of the packet, as everywhere in the packet layer.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "items/item_names.h"
#include "packet/item_header.h"
#include "packet/scan.h"

namespace torva::items {

enum class TextProblem {
  None,
  Unreadable,    // the index entry or header could not be read
  NoText,        // "It has no text segment!"
  NotFormatted,  // "It is not properly formatted!"
};

// What a viewing needs to know of the viewer's run.
struct TextContext {
  uint16_t ownNode = 0;
  std::string networkName;
  int32_t itemCount = 0;
};

struct ItemText {
  int32_t number = 0;
  TextProblem problem = TextProblem::None;
  packet::ItemHeader header;  // systems of 0 replaced by the own node once the head is built
  uint16_t mainType = 0, minorType = 0, method = 0;
  int32_t length = 0;
  int64_t textStart = 0;  // where the shown text begins
  int64_t itemEnd = 0;    // the next item's first byte, or the file length + 1
  int headerLines = 0;    // 0, 5 or 7
  bool isMessage = false, isPlainSsm = false, isNetUp = false;
  bool shortResponse = false;
  uint8_t responseCode = 0;
  std::optional<NetUpRecord> netUp;
  std::string subtypeText, recipientText, titleText, senderText, dateText, fidoAddress;
  // The header box, each line ended by CR LF, the empty line after it and, for a short
  // response with a numeric subtype, its sentence included.
  std::vector<std::string> box;
  int32_t linesTotal = 1;  // expected screen lines, the box included
};

// Reads item n: header, text start, message head, the counted lines and the box.
ItemText ReadItemText(packet::LoadedPacket& packet, int32_t n, const TextContext& context);

// "It has no text segment!" or "It is not properly formatted!".
std::string_view ProblemText(TextProblem problem);

// The sentence of a subscription response; the second wording is the one after the box.
std::string ResponseSentence(uint16_t mainType, uint8_t code, bool secondWording);

// The lines of [start, end) of the packet, each without its end (CR, CR LF, or a LF
// that does not follow a CR), read in chunks.
class TextLines {
 public:
  TextLines(packet::LoadedPacket& packet, int64_t start, int64_t end);
  // False at the end of the range, of the file, or after a failed read.
  bool Next(std::string& line);
  // The file position of the next line's first byte.
  int64_t Position() const { return next_ - static_cast<int64_t>(chunk_.size() - at_); }

 private:
  bool Fill();
  int Peek();

  packet::LoadedPacket& packet_;
  int64_t next_, end_;  // next file position to read; end of the range
  std::vector<char> chunk_;
  size_t at_ = 0;
  bool failed_ = false;
};

// One line as it is to be drawn.
struct DisplayLine {
  std::string text;        // ends with CR LF
  bool shown = true;       // false for a hidden optional or FidoAddr line
  bool musicOnly = false;  // only an ANSI music sequence: draws nothing
  bool empty = false;      // nothing before the CR LF
};

// The centring, optional-line and trailing-blank rules on a line without its end.  The
// line is taken over, so a long one is never copied.  `userColours`: WWIV 5's |#n codes
// take no room in a centred line.
DisplayLine PrepareLine(std::string line, bool optLines, int optVal, bool userColours = false);

// The text's lines for display, with a short response's line replaced by its sentence.
class DisplayLines {
 public:
  // `from` starts at a line's position noted on an earlier reading (Position).
  DisplayLines(packet::LoadedPacket& packet, const ItemText& item, bool optLines, int optVal,
               int64_t from = 0);
  bool Next(DisplayLine& line);
  int64_t Position() const { return lines_.Position(); }

 private:
  const ItemText& item_;
  TextLines lines_;
  bool optLines_;
  int optVal_;
  bool userColours_;
  bool done_ = false;
  std::string raw_;
};

}  // namespace torva::items
