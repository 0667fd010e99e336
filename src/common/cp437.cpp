/*
 * Code page 437 tables.  kToUnicode holds the code point of every byte; the reverse
 * lookup is a table sorted by code point, built once, plus a few aliases for
 * characters that look the same (Greek beta for the sharp s, and so on).  ASCII
 * below 128 maps to itself, so control characters survive a round trip.
 */
#include "common/cp437.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace torva::common {
namespace {

constexpr std::array<char32_t, 256> kToUnicode = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  // 08
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  // 18
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,  // 20
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,  // 28
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,  // 30
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,  // 38
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,  // 40
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,  // 48
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,  // 50
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,  // 58
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,  // 60
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,  // 68
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,  // 70
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,  // 78
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  // 88
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  // 98
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  // A8
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  // B8
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  // C8
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  // D8
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  // E8
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // F8
};

// Look-alikes that other code pages or editors produce for CP437 characters.
constexpr std::array<std::pair<char32_t, uint8_t>, 6> kAliases = {{
    {0x03B2, 0xE1},  // Greek beta for the sharp s
    {0x03BC, 0xE6},  // Greek mu for the micro sign
    {0x2126, 0xEA},  // ohm sign for omega
    {0x2205, 0xED},  // empty set for phi
    {0x2208, 0xEE},  // element of for epsilon
    {0x2211, 0xE4},  // n-ary sum for sigma
}};

// Every byte outside plain ASCII: the glyphs of 1..31 and 127, and 128..255.
constexpr size_t kNonAscii = 31 + 1 + 128;
using ReverseTable = std::array<std::pair<char32_t, uint8_t>, kNonAscii + kAliases.size()>;

ReverseTable BuildReverse() {
  ReverseTable table{};
  size_t n = 0;
  for (int b = 1; b < 256; ++b) {
    if (b >= 32 && b < 127) continue;  // plain ASCII is handled directly
    table[n++] = {kToUnicode[b], static_cast<uint8_t>(b)};
  }
  for (const auto& alias : kAliases) table[n++] = alias;
  std::sort(table.begin(), table.end());  // the table is exactly full, so all of it is sorted
  return table;
}

const ReverseTable& Reverse() {
  static const ReverseTable table = BuildReverse();
  return table;
}

// Decodes one UTF-8 sequence at `pos`, advancing it; malformed bytes yield U+FFFD.
char32_t DecodeUtf8(std::string_view s, size_t& pos) {
  const auto lead = static_cast<uint8_t>(s[pos++]);
  if (lead < 0x80) return lead;
  int extra = 0;
  char32_t cp = 0;
  if ((lead & 0xE0) == 0xC0) {
    extra = 1;
    cp = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2;
    cp = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3;
    cp = lead & 0x07;
  } else {
    return 0xFFFD;
  }
  for (int i = 0; i < extra; ++i) {
    if (pos >= s.size() || (static_cast<uint8_t>(s[pos]) & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (static_cast<uint8_t>(s[pos++]) & 0x3F);
  }
  return cp;
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// The UTF-8 form of every byte's glyph, so that text converts without per-byte encoding.
struct Utf8Table {
  std::array<std::array<char, 4>, 256> bytes{};
  std::array<uint8_t, 256> size{};
};

constexpr Utf8Table BuildUtf8Table() {
  Utf8Table t;
  for (int b = 0; b < 256; ++b) {
    const char32_t cp = kToUnicode[static_cast<size_t>(b)];
    auto& o = t.bytes[static_cast<size_t>(b)];
    uint8_t n = 0;
    if (cp < 0x80) {
      o[n++] = static_cast<char>(cp);
    } else if (cp < 0x800) {
      o[n++] = static_cast<char>(0xC0 | (cp >> 6));
      o[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      o[n++] = static_cast<char>(0xE0 | (cp >> 12));
      o[n++] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      o[n++] = static_cast<char>(0x80 | (cp & 0x3F));
    }
    t.size[static_cast<size_t>(b)] = n;
  }
  return t;
}

constexpr Utf8Table kUtf8 = BuildUtf8Table();

}  // namespace

std::string_view GlyphUtf8(uint8_t byte) {
  return {kUtf8.bytes[byte].data(), kUtf8.size[byte]};
}

void AppendUtf8(std::string& out, std::string_view cp437, bool glyphs) {
  const char* p = cp437.data();
  const char* const end = p + cp437.size();
  while (p < end) {
    const char* run = p;
    while (p < end && static_cast<uint8_t>(*p) >= 32 && static_cast<uint8_t>(*p) < 127) ++p;
    out.append(run, static_cast<size_t>(p - run));
    for (; p < end; ++p) {
      const auto b = static_cast<uint8_t>(*p);
      if (b >= 32 && b < 127) break;
      if (!glyphs && (b < 32 || b == 127))
        out.push_back(*p);
      else
        out.append(kUtf8.bytes[b].data(), kUtf8.size[b]);
    }
  }
}

char32_t Cp437ToUnicode(uint8_t byte) {
  return kToUnicode[byte];
}

uint8_t UnicodeToCp437(char32_t codePoint, uint8_t fallback) {
  if (codePoint < 0x80) return static_cast<uint8_t>(codePoint);
  const auto& table = Reverse();
  const auto end = table.end();
  const auto it = std::lower_bound(table.begin(), end, codePoint,
                                   [](const auto& entry, char32_t cp) { return entry.first < cp; });
  if (it != end && it->first == codePoint) return it->second;
  return fallback;
}

std::string Cp(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  size_t pos = 0;
  while (pos < utf8.size()) out.push_back(static_cast<char>(UnicodeToCp437(DecodeUtf8(utf8, pos))));
  return out;
}

std::string EncodeUtf8(char32_t cp) {
  std::string out;
  AppendUtf8(out, cp);
  return out;
}

std::string ToUtf8(std::string_view cp437, bool glyphs) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 2);
  AppendUtf8(out, cp437, glyphs);
  return out;
}

namespace {

// Look-alikes of every CP437 byte: letters without their accents, boxes from + - = |,
// blocks as #, the control glyphs as the nearest sign.
constexpr std::string_view kAsciiStandIns =
    " oo*+**.o0o0MF&&><|!PS-|^v><L-^v"    // 0..31, the PC glyphs
    " !\"#$%&'()*+,-./0123456789:;<=>?"   // 32..63
    "@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_"   // 64..95
    "`abcdefghijklmnopqrstuvwxyz{|}~^"    // 96..127
    "CueaaaaceeeiiiAAEaAooouuyOUcLYPf"    // 128..159
    "aiounNao?--24!<>###|++++++|+++++"    // 160..191
    "++++-++++++++=+++++++++++++####"     // 192..222
    "#aBGpSsutFTOd8fen=+><||/~o..vn2* ";  // 223..255
static_assert(kAsciiStandIns.size() == 256);

}  // namespace

char AsciiStandIn(uint8_t byte) {
  return kAsciiStandIns[byte];
}

bool AsciiRequested() {
  const char* value = std::getenv("TORVA_ASCII");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

}  // namespace torva::common
