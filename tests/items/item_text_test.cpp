// The item text model without a screen: the message head, the text start behind fixed
// records, the line reader across chunk boundaries, and the line markers.
#include "items/item_text.h"

#include <gtest/gtest.h>

#include "support/packet_fixture.h"

namespace torva::items {
namespace {

using test::PacketTest;

// Every helper reads through the fixture's loaded packet, so a test has to Write and then Load
// before it calls them. Items are numbered from 1 in the order they were added.
class ItemTextTest : public PacketTest {
 protected:
  // The network name given here comes back in the expected texts, as in "WWIVnet SubType GENCHAT"
  // and "#0 @1 WWIVnet".
  ItemText Read(int32_t n) { return ReadItemText(loaded, n, {1, "WWIVnet", loaded.itemCount()}); }
  std::vector<std::string> Lines(const ItemText& it) {
    TextLines lines(loaded, it.textStart, it.itemEnd);
    std::vector<std::string> out;
    std::string line;
    while (lines.Next(line)) out.push_back(line);
    return out;
  }
  // The text from where the viewer starts it.
  std::string Shown(const ItemText& it) {
    // itemEnd is exclusive, so the difference is the text's length. The resize to the count really
    // read makes a short read fail the comparison as a shorter string, not one padded with NULs.
    std::string s(static_cast<size_t>(it.itemEnd - it.textStart), '\0');
    s.resize(loaded.ReadBytes(it.textStart, s.data(), s.size()));
    return s;
  }
};

packet::ItemHeader Head(uint16_t type, uint16_t minor = 0, uint16_t method = 0) {
  packet::ItemHeader h = demo::PacketBuilder::Header(type, minor);
  h.fromSystem = 2;
  h.fromUser = 5;
  h.toSystem = 1;
  h.method = method;
  return h;
}

// The NUL is appended as a char, and string_view carries a length, so nested calls keep each
// separator: Z("A", Z("B", "c")) is A, NUL, B, NUL, c.
std::string Z(std::string_view a, std::string_view b) {
  return std::string(a) + '\0' + std::string(b);
}

TEST_F(ItemTextTest, HeadsOfMessagesAndWhereTheirTextBegins) {
  demo::PacketBuilder p;
  const std::string head = "Sam #5 @2\r\nMon Mar 02 2026\r\n";
  p.AddItem(Head(26), Z("GENCHAT", Z("Title", head + "body\r\n")));
  p.AddItem(Head(7), Z("NIGHT OWL", Z("Found", head + "body\r\n")));
  p.AddItem(Head(2), Z("Mail", head + "body\r\n"));
  p.AddItem(Head(18), Z("ANSIART", "\x04"));  // short, minor 0: the code is the last byte
  // The same leading code byte does not make a short response when text follows it; the last check
  // of this test relies on that.
  p.AddItem(Head(18), Z("ANSIART", "\x03\r\nNot short at all\r\n"));
  Write(p);
  ASSERT_TRUE(Load());
  struct Case {
    int32_t n;
    const char* subtype;
    const char* recipient;
    const char* title;
    const char* text;
  };
  // Item 2 takes its recipient from the first string of its text. Item 3 has no such string, so
  // its recipient is built from the header, where Head sets system 1 and no user.
  const Case cases[] = {
      {1, "WWIVnet SubType GENCHAT", "", "Title", "body\r\n"},
      {2, "", "NIGHT OWL", "Found", "body\r\n"},
      {3, "", "#0 @1 WWIVnet", "Mail", "body\r\n"},
  };
  for (const Case& c : cases) {
    const ItemText it = Read(c.n);
    EXPECT_EQ(it.problem, TextProblem::None);
    EXPECT_EQ(it.subtypeText, c.subtype) << c.n;
    EXPECT_EQ(it.recipientText, c.recipient) << c.n;
    EXPECT_EQ(it.titleText, c.title) << c.n;
    EXPECT_EQ(it.senderText, "Sam #5 @2") << c.n;
    EXPECT_EQ(it.dateText, "Mon Mar 02 2026") << c.n;
    EXPECT_EQ(Shown(it), c.text) << c.n;
    EXPECT_EQ(it.headerLines, 7);
    EXPECT_EQ(it.box.size(), 8u);
  }
  const ItemText r = Read(4);
  EXPECT_TRUE(r.shortResponse);
  EXPECT_EQ(r.responseCode, 4);
  EXPECT_EQ(r.subtypeText, "ANSIART");
  EXPECT_EQ(r.linesTotal, 8);
  // One code has two wordings, picked by the last argument; a code without a sentence gives the
  // bracketed fallback.
  EXPECT_EQ(ResponseSentence(18, r.responseCode, false), "You are already in the sub.");
  EXPECT_EQ(ResponseSentence(18, r.responseCode, true), "You were already subscribed to the sub.");
  EXPECT_EQ(ResponseSentence(19, 9, false), "[Unknown response code 9]");
  EXPECT_FALSE(Read(5).shortResponse);
}

TEST_F(ItemTextTest, FixedRecordsAreSkippedAndProblemsNamed) {
  demo::PacketBuilder p;
  // The filler differs from the text, so skipping one byte too few or too many shows up in the
  // comparison.
  p.AddItem(Head(10), std::string(97, '\x01') + "linker text");
  // Method 555 is what gives this type 15 item a fixed record; the last item has the same type
  // with method 0 and is read as a plain SSM from its first byte.
  p.AddItem(Head(15, 0, 555), std::string(44, '\x01') + "flink text");
  p.AddItem(Head(27, 69), std::string(232, '\x01') + "packscan text");
  p.AddItem(Head(2), "");
  // With no NUL the whole text is taken as the subtype, which leaves nothing to show, yet the
  // subtype is still reported.
  p.AddItem(Head(16), "GENCHAT");
  p.AddItem(Head(15), "From the SSM");
  Write(p);
  ASSERT_TRUE(Load());
  EXPECT_EQ(Shown(Read(1)), "linker text");
  EXPECT_EQ(Shown(Read(2)), "flink text");
  EXPECT_EQ(Shown(Read(3)), "packscan text");
  EXPECT_EQ(Read(4).problem, TextProblem::NoText);
  const ItemText sub = Read(5);
  EXPECT_EQ(sub.problem, TextProblem::NoText);
  EXPECT_EQ(sub.subtypeText, "GENCHAT");
  const ItemText ssm = Read(6);
  EXPECT_TRUE(ssm.isPlainSsm);
  EXPECT_EQ(ssm.headerLines, 5);
  // An SSM's text names no sender, so both strings come from the header: user 5 at system 2, to
  // system 1.
  EXPECT_EQ(ssm.senderText + ssm.recipientText, "From 5@2 To @1");
  EXPECT_EQ(Shown(ssm), "From the SSM");
}

// Lines end at CR, CR LF or a lone LF, also where the end falls between two chunks.
TEST_F(ItemTextTest, LinesAcrossChunksAndLineEnds) {
  demo::PacketBuilder p;
  // A deleted item may be longer than a live one; the chunk is 64 KiB.
  const std::string big = std::string(65535, 'a') + "\r\n" + "b\rc\n\nd";
  // The 65535 letters put CR in the last byte of the first chunk and LF in the first byte of the
  // second. A reader that forgot the CR would return an extra empty line, six in place of five.
  p.AddItem(Head(packet::kDeletedType), big);
  Write(p);
  ASSERT_TRUE(Load());
  const auto lines = Lines(Read(1));
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[0].size(), 65535u);
  EXPECT_EQ(lines[1], "b");
  EXPECT_EQ(lines[2], "c");
  EXPECT_EQ(lines[3], "");
  EXPECT_EQ(lines[4], "d");
  EXPECT_EQ(Read(1).linesTotal, 5);
}

TEST(ItemTextLine, MarkersOfALine) {
  struct Case {
    std::string in;
    bool optLines;
    int optVal;
    std::string text;
    bool shown, music;
  };
  const std::string x79(79, 'x');
  // Centring pads by (80 - visible length) / 2, halves to even: 10 characters get 35 spaces, 11
  // get 34, and a \x03 colour code with its digit counts for nothing. A 79-character line or one
  // with an escape sequence keeps its \x02. After \x04, digit 2 is shown at value 2 but not at 3,
  // and digit 0 is hidden even at 0. Literals are split because a hex escape would swallow
  // following hex digits.
  const Case cases[] = {
      {"\x02"
       "0123456789",
       true, 0, std::string(35, ' ') + "0123456789\r\n", true, false},
      {"\x02"
       "01234567890",
       true, 0, std::string(34, ' ') + "01234567890\r\n", true, false},
      {"\x02\x03"
       "1abc",
       true, 0,
       std::string(38, ' ') + "\x03"
                              "1abc\r\n",
       true, false},
      {"\x02" + x79, true, 0, "\x02" + x79 + "\r\n", true, false},
      {"\x02\x1b[1mab", true, 0, "\x02\x1b[1mab\r\n", true, false},
      {"\x04"
       "2level",
       true, 2, "level\r\n", true, false},
      {"\x04"
       "2level",
       true, 3, "level\r\n", false, false},
      {"\x04"
       "2level",
       false, 0, "level\r\n", false, false},
      {"\x04"
       "9\x02"
       "ab",
       true, 0, std::string(39, ' ') + "ab\r\n", true, false},
      {"\x04"
       "0fidoaddr: 1:2/3",
       true, 0, "fidoaddr: 1:2/3\r\n", false, false},
      {"trailing \x01 \x01", true, 0, "trailing\r\n", true, false},
      {"\x1b[M T120CDE\x0e", true, 0, "\x1b[M T120CDE\x0e\r\n", true, true},
      {"\x1b[MFT120CDE\x0e", true, 0, "\x1b[MFT120CDE\x0e\r\n", true, false},
      {"\x1b[M T120\x0e more", true, 0, "\x1b[M T120\x0e more\r\n", true, false},
  };
  for (const Case& c : cases) {
    const DisplayLine d = PrepareLine(c.in, c.optLines, c.optVal);
    // The text is compared for hidden lines too, since the markers are stripped whether or not the
    // line is shown.
    EXPECT_EQ(d.text, c.text) << c.in;
    EXPECT_EQ(d.shown, c.shown) << c.in;
    EXPECT_EQ(d.musicOnly, c.music) << c.in;
  }
}

// WWIV 5's |#n takes no room in a centred line there; elsewhere it is text that does.
TEST(PrepareLine, UserColourCodesInACentredLine) {
  // Only abcd counts here, (80 - 4) / 2 = 38, while the code itself stays in the returned text.
  EXPECT_EQ(PrepareLine("\x02|#1abcd", true, 0, true).text, std::string(38, ' ') + "|#1abcd\r\n");
  EXPECT_EQ(PrepareLine("\x02|#1abcd", true, 0, false).text,
            std::string(36, ' ') + "|#1abcd\r\n");  // (80 - 7) / 2, halves to even
}

}  // namespace
}  // namespace torva::items
