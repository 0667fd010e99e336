/*
 * torva-pkt's standard output for listings and dumps: one buffer written to the
 * descriptor in large pieces, and the JSON pieces written straight into it from CP437,
 * with no document object per item.  The JSON is what a JSON library's compact form
 * gives for the same values: strings as UTF-8 with control codes escaped ("\n",
 * "\u0001"), integers in decimal.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace torva::pkt {

class Output {
 public:
  explicit Output(int fd = 1);
  // Writes what is left; a write that fails here goes unreported (a failure ends the
  // command through Flush() first when it matters).
  ~Output();
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  std::string& buffer() { return buffer_; }
  Output& operator<<(std::string_view text) {
    buffer_.append(text);
    return *this;
  }
  // Writes the buffer once it holds a piece's worth.
  void Spill() {
    if (buffer_.size() >= kPiece) Flush();
  }
  // Writes everything; a closed pipe ends the command quietly, other failures throw.
  void Flush();

 private:
  static constexpr size_t kPiece = 1 << 20;
  int fd_;
  bool terminal_;
  std::string buffer_;
};

// A JSON string holding the UTF-8 of CP437 text (control codes as they are, escaped).
void AppendJsonString(std::string& out, std::string_view cp437);
// The same without the quotes, for a string written in pieces: each byte stands alone.
void AppendJsonChars(std::string& out, std::string_view cp437);
void AppendNumber(std::string& out, int64_t value);
void AppendJsonArray(std::string& out, std::span<const uint16_t> values);

// CP437 text for a terminal: line ends (CR, LF, CR LF) become newlines, NUL a blank, other
// control codes their PC glyphs, so the text shows what is there without driving the
// terminal.
void AppendVisible(std::string& out, std::string_view cp437);
// The same with the separators shown as marks: NUL as "␀", a line end as "␍␊" (or the
// one that is there) before the newline.  For the head of a message, whose fields these
// bytes end.
void AppendMarked(std::string& out, std::string_view cp437);

}  // namespace torva::pkt
