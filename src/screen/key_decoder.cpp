/*
 * The decoder reads one key at a time from the front of the input.  Escape sequences
 * name a PC key (a row of kPcKeys) and a modifier; the row gives the extended code for
 * plain, shift, ctrl and alt, as the PC keyboard BIOS did.  Ctrl wins over alt, alt
 * over shift, so CTRL+ALT+LEFT is still CTRL+LEFT.
 */
#include "screen/key_decoder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <optional>

#include "common/cp437.h"
#include "screen/keys.h"

namespace torva::screen {
namespace {

constexpr char kEscByte = '\x1b';
constexpr size_t kLongestSequence = 32;

enum class Pc {
  kUp,
  kDown,
  kLeft,
  kRight,
  kHome,
  kEnd,
  kPgUp,
  kPgDn,
  kIns,
  kDel,
  kF1,
  kF2,
  kF3,
  kF4,
  kF5,
  kF6,
  kF7,
  kF8,
  kF9,
  kF10,
  kF11,
  kF12,
  kBackTab,
  kCount
};

struct PcCodes {
  int plain, shift, ctrl, alt;
};

// Extended codes by key and modifier (indexed by Pc).
constexpr std::array<PcCodes, static_cast<size_t>(Pc::kCount)> kPcKeys = {{
    {72, 72, 141, 152},   {80, 80, 145, 160},   {75, 75, 115, 155}, {77, 77, 116, 157},
    {71, 71, 119, 151},   {79, 79, 117, 159},   {73, 73, 132, 153}, {81, 81, 118, 161},
    {82, 82, 146, 162},   {83, 83, 147, 163},   {59, 84, 94, 104},  {60, 85, 95, 105},
    {61, 86, 96, 106},    {62, 87, 97, 107},    {63, 88, 98, 108},  {64, 89, 99, 109},
    {65, 90, 100, 110},   {66, 91, 101, 111},   {67, 92, 102, 112}, {68, 93, 103, 113},
    {133, 135, 137, 139}, {134, 136, 138, 140}, {15, 15, 15, 15},
}};

enum Mod { kPlain = 0, kShift = 1, kAlt = 2, kCtrl = 4 };

std::string PcKey(Pc key, int mods) {
  const PcCodes& c = kPcKeys[static_cast<size_t>(key)];
  if (mods & kCtrl) return keys::Ext(c.ctrl);
  if (mods & kAlt) return keys::Ext(c.alt);
  if (mods & kShift) return keys::Ext(c.shift);
  return keys::Ext(c.plain);
}

// xterm's modifier parameter is 1 + (shift 1, alt 2, ctrl 4); meta (8) counts as alt.
int XtermMods(int param) {
  if (param < 2) return kPlain;
  const int bits = param - 1;
  return (bits & 7) | ((bits & 8) ? kAlt : 0);
}

// Final byte of "ESC [ ... x" and "ESC O x" that names a key by itself.
struct FinalKey {
  char final;
  Pc key;
};
constexpr FinalKey kFinals[] = {
    {'A', Pc::kUp},   {'B', Pc::kDown}, {'C', Pc::kRight},   {'D', Pc::kLeft},
    {'H', Pc::kHome}, {'F', Pc::kEnd},  {'P', Pc::kF1},      {'Q', Pc::kF2},
    {'R', Pc::kF3},   {'S', Pc::kF4},   {'Z', Pc::kBackTab},
};

// "ESC [ n ~" numbers (vt220, xterm, rxvt, tmux/screen, Linux console).
struct TildeKey {
  int number;
  Pc key;
};
constexpr TildeKey kTildes[] = {
    {1, Pc::kHome}, {2, Pc::kIns},  {3, Pc::kDel},  {4, Pc::kEnd},  {5, Pc::kPgUp},
    {6, Pc::kPgDn}, {7, Pc::kHome}, {8, Pc::kEnd},  {11, Pc::kF1},  {12, Pc::kF2},
    {13, Pc::kF3},  {14, Pc::kF4},  {15, Pc::kF5},  {17, Pc::kF6},  {18, Pc::kF7},
    {19, Pc::kF8},  {20, Pc::kF9},  {21, Pc::kF10}, {23, Pc::kF11}, {24, Pc::kF12},
};

// rxvt's lower-case finals: "ESC O a..d" with ctrl, "ESC [ a..d" with shift.
std::optional<Pc> RxvtArrow(char c) {
  switch (c) {
    case 'a':
      return Pc::kUp;
    case 'b':
      return Pc::kDown;
    case 'c':
      return Pc::kRight;
    case 'd':
      return Pc::kLeft;
    default:
      return std::nullopt;
  }
}

std::optional<Pc> FinalToKey(char c) {
  for (const auto& f : kFinals)
    if (f.final == c) return f.key;
  return std::nullopt;
}

std::optional<Pc> TildeToKey(int n) {
  for (const auto& t : kTildes)
    if (t.number == n) return t.key;
  return std::nullopt;
}

// Application keypad ("ESC O p" .. "ESC O y" and the operators) as the text keys.
std::string KeypadKey(char c) {
  if (c >= 'p' && c <= 'y') return std::string(1, static_cast<char>('0' + (c - 'p')));
  static constexpr std::string_view kOps = "M\rj*k+l,m-n.o/X=";
  for (size_t i = 0; i + 1 < kOps.size(); i += 2)
    if (kOps[i] == c) return std::string(1, kOps[i + 1]);
  return {};
}

// ALT + a character: the PC codes of the letters, digits and punctuation.
std::string AltKey(char c) {
  if (std::isalpha(static_cast<unsigned char>(c))) return keys::Alt(c);
  if (c >= '1' && c <= '9') return keys::Ext(120 + (c - '1'));
  static constexpr std::string_view kChars = "0-=[];'`\\,./";
  static constexpr int kCodes[] = {129, 130, 131, 26, 27, 39, 40, 41, 43, 51, 52, 53};
  const auto at = kChars.find(c);
  if (at != std::string_view::npos) return keys::Ext(kCodes[at]);
  return {};
}

struct Params {
  int first = 0, second = 0, count = 0;
};

Params ParseParams(std::string_view p) {
  Params out;
  int* slot = &out.first;
  bool any = false;
  for (char c : p) {
    if (c == ';') {
      out.count = 2;
      slot = &out.second;
    } else if (c >= '0' && c <= '9') {
      *slot = *slot * 10 + (c - '0');
      any = true;
      if (*slot > 9999) *slot = 9999;
    }
  }
  if (out.count == 0 && any) out.count = 1;
  return out;
}

// "ESC [" followed by `body` (parameters, intermediates, final) already complete.
std::string CsiKey(std::string_view params, char final) {
  const Params p = ParseParams(params);
  if (final == '~' || final == '^' || final == '$' || final == '@') {
    const auto key = TildeToKey(p.first);
    if (!key) return {};
    int mods = XtermMods(p.second);
    if (final == '^') mods |= kCtrl;
    if (final == '$') mods |= kShift;
    if (final == '@') mods |= kCtrl | kShift;
    return PcKey(*key, mods);
  }
  if (params.find_first_not_of("0123456789;") != std::string_view::npos) return {};
  if (const auto arrow = RxvtArrow(final); arrow && p.count == 0) return PcKey(*arrow, kShift);
  if (const auto key = FinalToKey(final))
    return PcKey(*key, XtermMods(p.count == 2 ? p.second : p.first));
  return {};
}

// An unfinished sequence: wait while more may come; afterwards a two-byte prefix is
// ALT + its second byte (`flushed`), and anything longer is dropped.
DecodedKey Incomplete(std::string_view bytes, bool more, std::string flushed) {
  if (more && bytes.size() < kLongestSequence) return {};
  const size_t used = flushed.empty() ? bytes.size() : 2;
  return {std::move(flushed), used};
}

// A mouse report, button code b (xterm's numbering) at column x, row y: the wheel and a
// press of the left button become keys; motion, releases and other buttons are dropped.
std::string MouseKey(int b, int x, int y) {
  if (b & 32) return {};
  b &= ~(4 | 8 | 16);  // shift, meta, control
  if (b == 64) return keys::kWheelUp;
  if (b == 65) return keys::kWheelDown;
  if (b == 0 && x >= 1 && y >= 1) return keys::ClickKey({y, x, false});
  return {};
}

// "ESC [ < b ; x ; y M" (press) or "... m" (release).
std::string SgrMouseKey(std::string_view params, char final) {
  int v[3] = {0, 0, 0};
  size_t n = 0;
  for (const char c : params.substr(1)) {
    if (c == ';') {
      if (++n > 2) return {};
    } else if (c >= '0' && c <= '9') {
      v[n] = std::min(v[n] * 10 + (c - '0'), 9999);
    } else {
      return {};
    }
  }
  if (n != 2 || final != 'M') return {};
  return MouseKey(v[0], v[1], v[2]);
}

DecodedKey DecodeCsi(std::string_view bytes, bool more) {
  // bytes starts with ESC [.
  if (bytes.size() >= 3 && bytes[2] == 'M') {  // the old mouse report: three raw bytes follow
    if (bytes.size() < 6) return Incomplete(bytes, more, "");
    const auto at = [&](size_t i) { return static_cast<unsigned char>(bytes[i]) - 32; };
    return {MouseKey(at(3), at(4), at(5)), 6};
  }
  if (bytes.size() >= 3 && bytes[2] == '[') {  // Linux console F1..F5
    if (bytes.size() < 4) return Incomplete(bytes, more, AltKey('['));
    const char c = bytes[3];
    if (c >= 'A' && c <= 'E')
      return {PcKey(static_cast<Pc>(static_cast<int>(Pc::kF1) + (c - 'A')), kPlain), 4};
    return {{}, 4};
  }
  size_t i = 2;
  while (i < bytes.size() && bytes[i] >= 0x20 && bytes[i] <= 0x3f) ++i;
  if (i == bytes.size()) return Incomplete(bytes, more, bytes.size() == 2 ? AltKey('[') : "");
  const char final = bytes[i];
  if (static_cast<unsigned char>(final) < 0x40 || static_cast<unsigned char>(final) > 0x7e) {
    return {{}, i};  // broken sequence: drop it, decode the stray byte next
  }
  const std::string_view params = bytes.substr(2, i - 2);
  if (params.starts_with('<')) return {SgrMouseKey(params, final), i + 1};
  return {CsiKey(params, final), i + 1};
}

DecodedKey DecodeSs3(std::string_view bytes, bool more) {
  // bytes starts with ESC O; an old xterm form puts a modifier digit before the final.
  size_t i = 2;
  while (i < bytes.size() && bytes[i] >= '0' && bytes[i] <= '9') ++i;
  if (i == bytes.size()) return Incomplete(bytes, more, bytes.size() == 2 ? AltKey('O') : "");
  const char final = bytes[i];
  const int mods = i > 2 ? XtermMods(bytes[2] - '0') : kPlain;
  if (const auto arrow = RxvtArrow(final)) return {PcKey(*arrow, kCtrl), i + 1};
  if (const auto key = FinalToKey(final)) return {PcKey(*key, mods), i + 1};
  return {KeypadKey(final), i + 1};
}

DecodedKey DecodeEscape(std::string_view bytes, bool more) {
  if (bytes.size() == 1) return more ? DecodedKey{} : DecodedKey{keys::kEsc, 1};
  if (bytes[1] == '[') return DecodeCsi(bytes, more);
  if (bytes[1] == 'O') return DecodeSs3(bytes, more);
  std::string alt = AltKey(bytes[1]);
  if (!alt.empty()) return {std::move(alt), 2};
  return {keys::kEsc, 1};  // ESC then an ordinary key
}

// Length of the UTF-8 sequence led by `lead`, 0 when it cannot lead one.
size_t Utf8Length(unsigned char lead) {
  if (lead >= 0xc2 && lead <= 0xdf) return 2;
  if (lead >= 0xe0 && lead <= 0xef) return 3;
  if (lead >= 0xf0 && lead <= 0xf4) return 4;
  return 0;
}

DecodedKey DecodeUtf8(std::string_view bytes, bool more) {
  const auto lead = static_cast<unsigned char>(bytes[0]);
  const size_t len = Utf8Length(lead);
  if (len == 0) return {{}, 1};
  char32_t cp = lead & (0x7f >> len);
  for (size_t i = 1; i < len; ++i) {
    if (i == bytes.size()) return more ? DecodedKey{} : DecodedKey{{}, i};
    const auto b = static_cast<unsigned char>(bytes[i]);
    if ((b & 0xc0) != 0x80) return {{}, i};
    cp = (cp << 6) | (b & 0x3f);
  }
  const uint8_t ch = common::UnicodeToCp437(cp, 0);
  if (ch == 0) return {{}, len};
  return {std::string(1, static_cast<char>(ch)), len};
}

DecodedKey DecodeHigh(std::string_view bytes, bool more, bool utf8) {
  if (utf8) return DecodeUtf8(bytes, more);
  const uint8_t ch = common::UnicodeToCp437(static_cast<unsigned char>(bytes[0]), 0);
  return {ch ? std::string(1, static_cast<char>(ch)) : std::string(), 1};
}

}  // namespace

DecodedKey DecodeKey(std::string_view bytes, bool moreMayFollow, bool utf8) {
  if (bytes.empty()) return {};
  const auto b = static_cast<unsigned char>(bytes[0]);
  if (b == static_cast<unsigned char>(kEscByte)) return DecodeEscape(bytes, moreMayFollow);
  if (b == 3) return {keys::kCtrlBreak, 1};  // CTRL+C is the terminal's CTRL+BREAK
  if (b == 8 || b == 127) return {keys::kBackspace, 1};
  if (b == 0) return {keys::Ext(3), 1};  // CTRL+@, as the PC reports it
  if (b >= 128) return DecodeHigh(bytes, moreMayFollow, utf8);
  return {std::string(1, static_cast<char>(b)), 1};
}

std::string KeyDecoder::Next(bool flush) {
  while (!buffer_.empty()) {
    DecodedKey d = DecodeKey(buffer_, !flush, utf8_);
    if (d.used == 0) return {};
    buffer_.erase(0, d.used);
    if (!d.key.empty()) return d.key;
  }
  return {};
}

std::string KeyDecoder::NextAt(double now, double delay) {
  std::string key = Next(false);
  if (key.empty() && holding() && now >= lastByte_ + delay) key = Next(true);
  return key;
}

}  // namespace torva::screen
