/*
 * Text helpers: fixed fields, 16-bit conversions, colour and tab removal, upper case,
 * trimming, number test and 8.3 names, each over a table of cases.
 */
#include "common/text.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace torva::common {
namespace {

using namespace std::string_literals;

struct TextCase {
  std::string in;
  std::string out;
};

TEST(Text, CFix) {
  const TextCase cases[] = {
      {"GENERAL\0"s, "GENERAL"}, {"AB  \0xyz"s, "AB"}, {"    ", ""},
      {"NO NUL  ", "NO NUL"},    {"\0junk"s, ""},      {" LEAD", " LEAD"},
  };
  for (const auto& c : cases) EXPECT_EQ(CFix(c.in), c.out) << c.in;
  const uint8_t field[8] = {'N', 'E', 'T', ' ', 0, 'Z', 'Z', 'Z'};
  EXPECT_EQ(CFix(std::span<const uint8_t>(field)), "NET");
}

TEST(Text, IFix) {
  struct Case {
    int32_t value;
    bool toUnsigned;
    int32_t out;
  };
  const Case cases[] = {
      {-2, true, 65534},     {65534, false, -2}, {100, true, 100},      {100, false, 100},
      {-1, true, 65535},     {65535, false, -1}, {32767, false, 32767}, {32768, false, -32768},
      {-32768, true, 32768}, {0, true, 0},       {65535, true, 65535},  {-5, false, -5},
  };
  for (const auto& c : cases) EXPECT_EQ(IFix(c.value, c.toUnsigned), c.out) << c.value;
}

TEST(Text, NoColor) {
  // "\003" is the heart byte; the octal escape keeps a digit after it readable.
  const TextCase cases[] = {
      {"\0031Hello", "Hello"},
      {"a|12b|B3c", "abc"},
      {"x|25y", "x|25y"},
      {"end\003", "end\003"},
      {"\003x\0032y", "\003xy"},  // a heart before a non-digit stays
      {"\003\00312", ""},         // a removal that completes a new code removes it too
      {"||1200", ""},             // the same for bars
      {"|B8|B0|A0", "|B8|A0"},
      {"|2", ""},  // fewer than two characters compare as text
      {"|", "|"},
      {"|1x", ""},  // "1x" lies between "00" and "23"
      {"|2:", "|2:"},
      {"|0", "|0"},     // "0" sorts before "00"
      {"|0|12", "12"},  // overlapping bar codes: the leftmost goes first
      {"\0035|07text\0039", "text"},
  };
  for (const auto& c : cases) EXPECT_EQ(NoColor(c.in), c.out) << c.in;
}

// NoColor exactly as its rule reads: remove the first code found, then search again
// from the start of the line.
std::string NaiveNoColor(std::string s) {
  for (size_t i = 0; (i = s.find('\003', i)) != std::string::npos;) {
    if (i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '9') {
      s.erase(i, 2);
      i = 0;
    } else {
      ++i;
    }
  }
  for (size_t i = 0; (i = s.find('|', i)) != std::string::npos;) {
    const std::string code = s.substr(i + 1, 2);
    if ((code >= "00" && code <= "23") || (code >= "B0" && code <= "B7")) {
      s.erase(i, 1 + code.size());
      i = 0;
    } else {
      ++i;
    }
  }
  return s;
}

TEST(Text, NoColorMatchesItsRuleOnRandomLines) {
  std::mt19937 random(7);
  const std::string alphabet = "\003|0123B7x";
  for (int round = 0; round < 5000; ++round) {
    std::string line(random() % 12, ' ');
    for (char& c : line) c = alphabet[random() % alphabet.size()];
    ASSERT_EQ(NoColor(line), NaiveNoColor(line)) << line;
  }
}

TEST(Text, NoTabs) {
  EXPECT_EQ(NoTabs("one\ttwo"), "one two");
  EXPECT_EQ(NoTabs("\t\ta\t"), "  a ");
  EXPECT_EQ(NoTabs(""), "");
}

TEST(Text, Upper) {
  const TextCase cases[] = {
      {"torva.ini", "TORVA.INI"},
      {"MiXeD 1_z", "MIXED 1_Z"},
      {"", ""},
      {"\x87\x81", "\x87\x81"},
  };
  for (const auto& c : cases) EXPECT_EQ(Upper(c.in), c.out) << c.in;
}

TEST(Text, Trim) {
  const TextCase cases[] = {
      {"  AB C  ", "AB C"}, {"    ", ""}, {"", ""}, {"\tX\t", "\tX\t"}, {"X", "X"},
  };
  for (const auto& c : cases) EXPECT_EQ(Trim(c.in), c.out) << c.in;
}

TEST(Text, IsNum) {
  struct Case {
    const char* text;
    bool num;
  };
  const Case cases[] = {
      {"12", true},  {" 7 ", true}, {"1.5", true},  {".", true},
      {"007", true}, {"", false},   {"   ", false}, {"1.2.3", false},
      {"5a", false}, {"-3", false}, {"1 2", false}, {"\t7", false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsNum(c.text), c.num) << '"' << c.text << '"';
}

TEST(Text, FAdjust) {
  const TextCase cases[] = {
      {"LETTER.TXT", "LETTER.TXT"},
      {"NOTES", "NOTES"},
      {"LONGFILENAME", "LONGFILE.NAM"},
      {"A.B.C", "A.B"},
      {"LONGFILENAME.TEXT", "LONGFILE.TEX"},
      {"ABCDEFGHI", "ABCDEFGH.I"},
      {"ABCDEFGH.TEXT", "ABCDEFGH.TEX"},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGH.IJK"},
      {"C:\\WWIV\\GFILES\\LONGFILENAME", "C:\\WWIV\\GFILES\\LONGFILE.NAM"},
      {"C:\\DIR.X\\A.B.C", "C:\\DIR.X\\A.B"},
      {"gfiles/LONGFILENAME", "gfiles/LONGFILE.NAM"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(FAdjust(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace torva::common
