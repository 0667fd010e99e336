// Key decoding, by terminal: each table lists the bytes a terminal sends and the key
// text the program must see.
#include "screen/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/keys.h"

namespace torva::screen {
namespace {

using keys::Ext;

struct Case {
  std::string bytes;
  std::string key;
};

std::string Printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c < 32 || c >= 127) {
      out += "\\x" + std::to_string(c) + " ";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Each case must decode to exactly one key and consume every byte, both when the
// bytes arrive at once and when the escape delay has already passed.
void ExpectTable(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    for (bool more : {true, false}) {
      const DecodedKey d = DecodeKey(c.bytes, more);
      EXPECT_EQ(d.key, c.key) << Printable(c.bytes) << " more=" << more;
      EXPECT_EQ(d.used, c.bytes.size()) << Printable(c.bytes) << " more=" << more;
    }
  }
}

TEST(KeyDecoder, TextKeysAndControlCharacters) {
  ExpectTable({
      {"a", "a"},
      {"Z", "Z"},
      {"5", "5"},
      {" ", " "},
      {"\r", keys::kEnter},
      {"\t", "\t"},
      {"\x08", keys::kBackspace},
      {"\x7f", keys::kBackspace},
      {"\x04", keys::Ctrl('D')},
      {"\x05", keys::Ctrl('E')},
      {"\x0f", keys::Ctrl('O')},
      {"\x12", keys::Ctrl('R')},
      {"\x13", keys::Ctrl('S')},
      {"\x16", keys::Ctrl('V')},
      {"\x03", keys::kCtrlBreak},
      {std::string(1, '\0'), Ext(3)},
      {"\xc3\xa9", "\x82"},      // é in UTF-8 is CP437 130
      {"\xe2\x96\x88", "\xdb"},  // █
  });
}

TEST(KeyDecoder, Xterm) {
  ExpectTable({
      {"\x1bOP", keys::kF1},
      {"\x1b[21~", keys::kF10},
      {"\x1b[15;5~", keys::kCtrlF5},
      {"\x1b[15~", Ext(63)},
      {"\x1b[A", keys::kUp},
      {"\x1b[B", keys::kDown},
      {"\x1b[C", keys::kRight},
      {"\x1b[D", keys::kLeft},
      {"\x1bOA", keys::kUp},
      {"\x1bOD", keys::kLeft},  // application cursor mode
      {"\x1b[H", keys::kHome},
      {"\x1b[F", keys::kEnd},
      {"\x1bOH", keys::kHome},
      {"\x1bOF", keys::kEnd},
      {"\x1b[5~", keys::kPgUp},
      {"\x1b[6~", keys::kPgDn},
      {"\x1b[1;5D", keys::kCtrlLeft},
      {"\x1b[1;5C", keys::kCtrlRight},
      {"\x1b[1;2D", keys::kLeft},
      {"\x1b[1;7D", keys::kCtrlLeft},  // ctrl+alt
      {"\x1b[1;5P", Ext(94)},
      {"\x1b[1;2P", Ext(84)},  // ctrl/shift F1
      {"\x1b[3~", Ext(83)},
      {"\x1b[Z", Ext(15)},
      {"\x1bOu", "5"},
      {"\x1bOp", "0"},
      {"\x1bOy", "9"},
      {"\x1bOM", keys::kEnter},
  });
}

TEST(KeyDecoder, MouseReports) {
  const auto click = [](int row, int col) { return keys::ClickKey({row, col, false}); };
  ExpectTable({
      {"\x1b[<0;10;5M", click(5, 10)},     // left press: row 5, column 10
      {"\x1b[<16;80;24M", click(24, 80)},  // with CTRL
      {"\x1b[<0;10;5m", ""},               // release
      {"\x1b[<2;10;5M", ""},               // right button
      {"\x1b[<32;10;5M", ""},              // motion with the button held
      {"\x1b[<64;1;1M", keys::kWheelUp},
      {"\x1b[<65;300;200M", keys::kWheelDown},
      {"\x1b[<0;10M", ""},                 // broken: no row
      {"\x1b[M !%", click(5, 1)},          // the old form: bytes 32 + code, column, row
      {"\x1b[Ma!!", keys::kWheelDown},
  });
  // A click far out is kept to what a key text holds.
  EXPECT_EQ(keys::ClickOf(DecodeKey("\x1b[<0;300;999M", false).key),
            (keys::Click{255, 255, false}));
  EXPECT_EQ(keys::ClickOf(keys::ClickKey({3, 7, true})), (keys::Click{3, 7, true}));
  EXPECT_FALSE(keys::ClickOf(keys::kWheelUp));
  // The old form waits for its three bytes.
  EXPECT_EQ(DecodeKey("\x1b[M ", true).used, 0u);
}

TEST(KeyDecoder, TmuxAndScreen) {
  ExpectTable({
      {"\x1b[1~", keys::kHome},
      {"\x1b[4~", keys::kEnd},
      {"\x1bOP", keys::kF1},
      {"\x1b[21~", keys::kF10},
      {"\x1b[1;5D", keys::kCtrlLeft},
      {"\x1b[5;5~", Ext(132)},  // CTRL+PAGE UP
  });
}

TEST(KeyDecoder, RxvtAndLinuxConsole) {
  ExpectTable({
      {"\x1b[[A", keys::kF1},
      {"\x1b[[E", Ext(63)},
      {"\x1b[11~", keys::kF1},
      {"\x1b[7~", keys::kHome},
      {"\x1b[8~", keys::kEnd},
      {"\x1bOd", keys::kCtrlLeft},
      {"\x1bOc", keys::kCtrlRight},
      {"\x1b[15^", keys::kCtrlF5},
      {"\x1b[d", keys::kLeft},
  });
}

TEST(KeyDecoder, AltLetters) {
  ExpectTable({
      {"\x1bx", keys::Alt('X')},
      {"\x1bX", keys::Alt('X')},
      {"\x1bq", Ext(16)},
      {"\x1bp", Ext(25)},
      {"\x1b"
       "a",
       Ext(30)},
      {"\x1bl", Ext(38)},
      {"\x1bz", Ext(44)},
      {"\x1bm", Ext(50)},
      {"\x1b"
       "1",
       Ext(120)},
  });
}

TEST(KeyDecoder, EscapeWaitsForTheDelay) {
  // While more may follow, a lone ESC or an unfinished sequence is held.
  for (const std::string prefix : {"\x1b", "\x1b[", "\x1b[1;", "\x1bO", "\x1b[[", "\xc3"}) {
    EXPECT_EQ(DecodeKey(prefix, true).used, 0u) << Printable(prefix);
  }
  // After the delay: ESC is ESC, "ESC O" is ALT+O, "ESC [" is ALT+[.
  EXPECT_EQ(DecodeKey("\x1b", false).key, keys::kEsc);
  const DecodedKey altO = DecodeKey("\x1bO", false);
  EXPECT_EQ(altO.key, keys::Alt('O'));
  EXPECT_EQ(altO.used, 2u);
  EXPECT_EQ(DecodeKey("\x1b[", false).key, Ext(26));
  // A broken sequence is dropped whole rather than leaking its bytes as keys.
  const DecodedKey broken = DecodeKey("\x1b[1;", false);
  EXPECT_EQ(broken.key, "");
  EXPECT_EQ(broken.used, 4u);
}

// ESC and a letter typed within the escape delay are ALT+letter, as in mc; later, ESC
// then the letter.
TEST(KeyDecoder, EscapeThenALetterWithinTheDelay) {
  const double delay = kEscapeDelayMs / 1000.0;
  struct Case {
    double letterAt;
    std::vector<std::string> keys;
  };
  const Case cases[] = {{0.0, {keys::Alt('H')}},
                        {0.2, {keys::Alt('H')}},
                        {0.35, {keys::kEsc, "h"}}};
  for (const Case& c : cases) {
    KeyDecoder d;
    std::vector<std::string> got;
    const auto take = [&](double now) {
      for (std::string key = d.NextAt(now, delay); !key.empty(); key = d.NextAt(now, delay))
        got.push_back(key);
    };
    d.Feed("\x1b", 10.0);
    take(10.0);
    take(10.0 + c.letterAt / 2);  // the wait in between, read now and then
    take(10.0 + c.letterAt - 0.01);
    d.Feed("h", 10.0 + c.letterAt);
    take(10.0 + c.letterAt);
    take(11.0);
    EXPECT_EQ(got, c.keys) << c.letterAt;
  }
}

TEST(KeyDecoder, StreamSplitsAndSwallows) {
  KeyDecoder d;
  // An arrow split across two reads is one key.
  d.Feed("\x1b[");
  EXPECT_EQ(d.Next(false), "");
  EXPECT_TRUE(d.holding());
  d.Feed("1;5C");
  EXPECT_EQ(d.Next(false), keys::kCtrlRight);
  // Unknown sequences (focus, bracketed paste marks) vanish; keys around them stay.
  d.Feed(
      "a\x1b[I\x1b[200~b\x1b[?1;2c"
      "c");
  EXPECT_EQ(d.Next(false), "a");
  EXPECT_EQ(d.Next(false), "b");
  EXPECT_EQ(d.Next(false), "c");
  EXPECT_EQ(d.Next(false), "");
  // ESC ESC: the first is a key at once, the second waits for the delay.
  d.Feed("\x1b\x1b");
  EXPECT_EQ(d.Next(false), keys::kEsc);
  EXPECT_EQ(d.Next(false), "");
  EXPECT_EQ(d.Next(true), keys::kEsc);
  EXPECT_FALSE(d.holding());
  // ESC + a control character is ESC then that key.
  d.Feed("\x1b\r");
  EXPECT_EQ(d.Next(false), keys::kEsc);
  EXPECT_EQ(d.Next(false), keys::kEnter);
}

TEST(KeyDecoder, BadBytesAreDropped) {
  KeyDecoder utf8;
  utf8.Feed(
      "\xff"
      "a\xc3("
      "\xf0\x9f\x98\x80"
      "b");  // invalid lead, bad continuation, emoji
  EXPECT_EQ(utf8.Next(true), "a");
  EXPECT_EQ(utf8.Next(true), "(");
  EXPECT_EQ(utf8.Next(true), "b");
  KeyDecoder latin1(false);
  latin1.Feed("\xe9");  // é in Latin-1
  EXPECT_EQ(latin1.Next(true), "\x82");
}

}  // namespace
}  // namespace torva::screen
