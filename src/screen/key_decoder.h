/*
 * Key decoding: terminal input bytes to the program's key texts (one character, or
 * character 0 and the PC extended code).  Pure: no terminal, no clock.  The caller
 * says whether more bytes may still follow within the escape delay; while they may, a
 * prefix such as a lone ESC or "ESC [" is held back, and once the delay has passed it
 * is decoded as it stands (a lone ESC is ESC, ESC + letter is ALT+letter).
 *
 * Understood: xterm (CSI and SS3 forms, modifier parameters "1;5"), rxvt ("ESC O d",
 * "ESC [ 11 ~", "^" and "$" suffixes), tmux/screen ("ESC [ 1 ~" HOME, "ESC [ 4 ~" END)
 * and the Linux console ("ESC [ [ A" .. "ESC [ [ E" for F1..F5).  Any other complete
 * escape sequence is swallowed, so nothing unknown reaches the program as stray keys.
 * UTF-8 input becomes CP437 characters; characters CP437 lacks are dropped.
 */
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace torva::screen {

struct DecodedKey {
  std::string key;  // empty: the bytes were swallowed (or nothing complete yet)
  size_t used = 0;  // bytes consumed; 0 means "wait for more"
};

// Decodes the first key of `bytes`.  With `moreMayFollow` an incomplete sequence
// returns used == 0; without it, it is decoded as it stands.  `utf8` says how bytes
// of 128 and up are encoded (otherwise they are taken as Latin-1).
DecodedKey DecodeKey(std::string_view bytes, bool moreMayFollow, bool utf8 = true);

// How long ESC waits for a letter that makes it ALT+letter, long enough to type one (as
// in mc); ESCDELAY changes it.
inline constexpr int kEscapeDelayMs = 300;

// A buffer over DecodeKey for a byte stream that arrives in pieces.
class KeyDecoder {
 public:
  explicit KeyDecoder(bool utf8 = true) : utf8_(utf8) {}
  void Feed(std::string_view bytes) { buffer_.append(bytes); }
  // Bytes that arrived at `now` (seconds on any steady scale).
  void Feed(std::string_view bytes, double now) {
    Feed(bytes);
    lastByte_ = now;
  }
  // The next key at `now`: a complete one, or a held prefix once `delay` seconds have
  // passed since its last byte.  ESC and a letter within the delay are ALT+letter.
  std::string NextAt(double now, double delay);
  double lastByte() const { return lastByte_; }
  // The next complete key, or empty.  `flush` says the escape delay has passed since
  // the last byte arrived, so a held prefix is decoded now.
  std::string Next(bool flush);
  // True while bytes wait for the rest of their sequence.
  bool holding() const { return !buffer_.empty(); }
  void Clear() { buffer_.clear(); }

 private:
  bool utf8_;
  std::string buffer_;
  double lastByte_ = 0;
};

}  // namespace torva::screen
