// Mail above 32767 bytes, as WWIV 5 delivers it, through the viewer's keys on a WWIV 5
// board: shown to its end, found by a text at its end, extracted and kept by a rewrite.
#include <gtest/gtest.h>

#include <string>

#include "control/app.h"
#include "screen/keys.h"
#include "search/search_form.h"
#include "support/control_app.h"

namespace torva::control {
namespace {

namespace k = screen::keys;
using common::BoardKind;
using test::ControlApp;

packet::ItemHeader Mail() {
  packet::ItemHeader h = demo::PacketBuilder::Header(2);
  h.fromSystem = 2;
  h.toSystem = 1;
  h.toUser = h.fromUser = 1;
  return h;
}

const std::string kHead = std::string("Long\0", 5) + "Sam #1 @2\r\nFri Dec 25 12:00:00 2026\r\n";
const std::string kLastLine = "THE END.";

// A mail of exactly `length` text bytes whose last line is kLastLine.
std::string LongText(size_t length) {
  std::string text = kHead;
  for (int i = 1; text.size() < length; ++i) text += "Line " + std::to_string(i) + " of it\r\n";
  const std::string end = kLastLine + "\r\n";
  text.resize(length - end.size(), '.');
  return text + end;
}

class LongMail : public ::testing::TestWithParam<size_t> {
 protected:
  LongMail() : text(LongText(GetParam())) {
    short_.AddItem(Mail(), std::string("Short\0", 6) + "Sam #1 @2\r\nx\r\nhello\r\n");
    packet = short_;
    packet.AddItem(Mail(), text);
  }
  std::string text;
  demo::PacketBuilder short_, packet;
};

TEST_P(LongMail, IsShownToItsEndOnAWwivFiveBoard) {
  ControlApp t;
  t.LoadPacket(packet, BoardKind::Wwiv5);
  t.terminal.Then([&t] { t.app->settings.PAUSE = false; });
  t.terminal.Keys({k::kEnd, "\r"});
  t.terminal.Until([&t] { return t.Shows(kLastLine); });
  t.terminal.Then([&t] { EXPECT_EQ(t.app->state.itemNumber, 2); });
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
}

// The text criterion finds the words at the end; ALT+E writes the whole text; a rewrite
// that drops the item before it keeps the long mail byte for byte.
TEST_P(LongMail, IsFoundByItsEndExtractedAndKeptByARewrite) {
  ControlApp t;
  t.LoadPacket(packet, BoardKind::Wwiv5);
  t.terminal.Then([&t] {
    ASSERT_EQ(search::ApplyField(t.app->searchForm, search::Field::Text, kLastLine),
              search::Applied::Set);
  });
  t.terminal.Key(k::Alt('D'));
  t.WaitFor(11, "[Was 2/0]");
  t.terminal.Key(k::kCtrlRight);
  t.WaitFor(21, "Match found!");
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&t] { EXPECT_EQ(t.app->state.itemNumber, 2); });
  t.terminal.Key(k::Alt('E'));
  t.WaitFor(21, "Extract to: [G]files Dir, [N]et Dir, or [C]ancel?");
  t.terminal.Key("g");
  t.WaitFor(21, "Write To Filename: ");
  for (const char c : std::string("LONG.TXT\r")) t.terminal.Key(std::string(1, c));
  for (const char* question :
       {"Include message header?", "Include optional lines?", "Include WWIVansi / pipe code color?",
        "Force LF after CR?", "Proceed using these settings?"}) {
    t.WaitFor(21, question);
    t.terminal.Key(std::string(question).starts_with("Proceed") ? "y" : "n");
  }
  t.WaitFor(21, "1 item extracted");
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Keys({k::Alt('C'), "y"});
  t.WaitFor(22, "Are you sure");
  t.terminal.Key("y");
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&t] { EXPECT_EQ(t.app->packet.itemCount(), 1); });
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(t.PacketBytes("P1.NET"), packet.bytes().substr(short_.bytes().size()));
  const std::string extracted = demo::ReadWholeFile(t.dir / "GFILES/LONG.TXT");
  const std::string body = text.substr(text.find("Line 1 of it"));
  EXPECT_NE(extracted.find(body), std::string::npos) << extracted.size();
}

INSTANTIATE_TEST_SUITE_P(Sizes, LongMail, ::testing::Values(40 * 1000, 1 << 20));

// Deleted, the long mail still opens in the text viewer on a WWIV 5 board.
TEST(LongMailDeleted, OpensInTheTextViewerOnAWwivFiveBoard) {
  demo::PacketBuilder p;
  packet::ItemHeader h = Mail();
  h.mainType = packet::kDeletedType;
  p.AddItem(h, LongText(40 * 1000));
  ControlApp t;
  t.LoadPacket(p, BoardKind::Wwiv5);
  t.terminal.Then([&t] { t.app->settings.PAUSE = false; });
  t.terminal.Key("\r");
  t.terminal.Until([&t] { return t.Shows(kLastLine); });
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
  for (const std::string& m : t.terminal.messages)
    EXPECT_EQ(m.find("Can't display"), std::string::npos);
}

}  // namespace
}  // namespace torva::control
