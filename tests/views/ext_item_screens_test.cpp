/*
 * The FLINK, LINKER and PACKSCAN information screens and the sub information, on a
 * loaded packet of a built board: fields read back from the in-memory screen, the keys
 * of each screen, the way into the text viewer and back, and the sub search's messages.
 * The screens of other parts are stand-ins put in the program's host.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "common/bytes.h"
#include "common/dates.h"
#include "demo/board_builder.h"
#include "screen/keys.h"
#include "support/control_app.h"
#include "views/ext_item.h"
#include "views/sub_info.h"

namespace torva::views {
namespace {

namespace k = screen::keys;
using demo::SubsLine;
using test::ControlApp;

// Columns count from 1 and each cell is one byte, so `Cells(t, 12, 47, 29)` reads columns 47 to
// 75. A width that runs past the row's end gives a shorter string; a start more than one past it
// makes substr throw.
std::string Cells(const ControlApp& t, int row, int col, int width) {
  return t.app->screen.RowText(row).substr(static_cast<size_t>(col - 1),
                                           static_cast<size_t>(width));
}

// A blank field comes back empty: find_last_not_of gives npos, npos + 1 wraps to 0, and erase(0)
// clears the string. Leading blanks stay, so right-aligned values keep their padding in
// comparisons.
std::string Trimmed(std::string s) {
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Looks through the messages the terminal has collected, not at what is on the screen now. A false
// result therefore says the text has not been recorded up to this moment, which is what the checks
// for absent notices need.
bool Saw(const ControlApp& t, const std::string& text) {
  for (const auto& m : t.terminal.messages)
    if (m.find(text) != std::string::npos) return true;
  return false;
}

// Make, the test's own stand-ins, run to the end.
int RunWith(ControlApp& t, const std::function<void()>& wire, const std::string& commandLine = "") {
  t.Make(commandLine);
  if (wire) wire();
  t.terminal.breakAfterIdle = 1000;
  return t.app->Run();
}

// A record image built by offset. It starts as zeros, so a field the test leaves out reads as 0 or
// empty. The setters return the record for chaining and do not check bounds: offset plus width
// must stay within `size`.
struct Record {
  std::vector<uint8_t> b;
  explicit Record(size_t size) : b(size, 0) {}
  Record& U16(size_t at, uint16_t v) { return common::PutLe16(&b[at], v), *this; }
  Record& U32(size_t at, uint32_t v) { return common::PutLe32(&b[at], v), *this; }
  Record& Text(size_t at, std::string_view s, size_t w) {
    return common::PutField(&b[at], s, w), *this;
  }
  // Built from iterators rather than a C string, because the zero bytes inside the record must
  // reach the packet.
  std::string str() const { return std::string(b.begin(), b.end()); }
};

// Mail from node 2 to node 1, the board's own node. Tests that need another route change the
// header afterwards, as Posts does.
packet::ItemHeader Head(uint16_t main, uint16_t minor, uint32_t date) {
  packet::ItemHeader h = demo::PacketBuilder::Header(main, minor, date);
  h.fromSystem = 2;
  h.toSystem = 1;
  return h;
}

TEST(ExtItem, PackScanFieldsAndKeys) {
  ControlApp t;
  const uint32_t now = common::Stamp(t.clock);
  Record r(items::kPackScanRecordSize);
  r.Text(10, "NODES.ZIP", 13).U32(23, 1).U32(29, now - 5 * 3600);
  // The 59 characters fill the field's full width, and the screen is expected to give back the 58
  // D's without the X.
  r.Text(33, std::string(58, 'D') + "X", 59).U32(92, 0x1A2B).U16(96, 2).U16(98, 0);
  r.U32(100, 1).U32(104, 3).Text(112, "Weekly node list", 60);
  // Each address is a 16-byte network name, then the node, then the user. The second one uses 2
  // and 3, shown as "#3 @2", so swapping node and user would be noticed; the first, with 1 and 1,
  // could not tell.
  r.Text(172, "IceNET", 16)
      .U16(188, 1)
      .U16(190, 1)
      .Text(192, "WWIVnet", 16)
      .U16(208, 2)
      .U16(210, 3);
  demo::PacketBuilder p;
  // The extra text after the fixed record is what ENTER can view, hence the "Press ENTER to view
  // text" prompt checked below.
  p.AddItem(Head(27, 69, now), r.str() + "behind the record");
  t.LoadPacket(p);
  std::vector<std::string> topics;
  // Keys and checks are only queued here and play in this order during RunWith at the end. A Then
  // block sees the screen as the keys before it left it, and `t.app` may be used only inside such
  // a block.
  t.terminal.Key(k::kEnter);
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(7).find("■ PACKSCAN Item Info ■"), std::string::npos) << t.Row(7);
    EXPECT_EQ(Trimmed(Cells(t, 9, 17, 59)), "NODES.ZIP");
    EXPECT_EQ(Trimmed(Cells(t, 10, 17, 59)), std::string(58, 'D'));  // 58 of 59
    EXPECT_EQ(Trimmed(Cells(t, 12, 17, 20)), "1 Byte");
    EXPECT_EQ(Trimmed(Cells(t, 12, 47, 29)), "1 of 3");
    EXPECT_EQ(Trimmed(Cells(t, 13, 17, 20)), "2/0");
    EXPECT_EQ(Trimmed(Cells(t, 13, 47, 29)), "00001A2B");
    EXPECT_EQ(Trimmed(Cells(t, 14, 17, 20)), "5 Hours");
    EXPECT_EQ(Trimmed(Cells(t, 15, 17, 59)), "#1 @1 IceNET");
    EXPECT_EQ(Trimmed(Cells(t, 16, 17, 59)), "#3 @2 WWIVnet");
    EXPECT_EQ(Trimmed(Cells(t, 17, 17, 59)), "Weekly node list");
    EXPECT_EQ(t.app->screen.At(12, 47).attr, screen::Attr(15, 1));
    // The frame is whole: no value reached its lines.
    EXPECT_EQ(t.Row(12).substr(0, t.Row(12).find("1 of 3")).find("│ Block │"),
              t.Row(12).find("│ Block │"));
    EXPECT_NE(t.Line1().find("Press ENTER to view text"), std::string::npos);
    EXPECT_NE(t.Line2().find("Press ESC to exit"), std::string::npos);
    // Drops the tones made so far, so that the count of 1 checked next belongs to the refused "x"
    // alone; "?" opens help without a tone.
    t.tones.Clear();
  });
  t.terminal.Keys({"x", "?"});
  t.terminal.Then([&] {
    EXPECT_EQ(topics, std::vector<std::string>{"PS"});
    EXPECT_EQ(t.tones.Los(), 1);  // "x"
    EXPECT_EQ(Trimmed(Cells(t, 9, 17, 59)), "NODES.ZIP");
  });
  t.terminal.Key(k::kEsc);
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(11).find("Type   │ 27/69"), std::string::npos) << t.Row(11);
    EXPECT_NE(t.Line1().find("Use cursor keys"), std::string::npos);
  });
  EXPECT_EQ(
      RunWith(t, [&] { t.StandIn().help = [&](const char* topic) { topics.push_back(topic); }; }),
      0);
  // Shows that the script was used up. Without it, a run that ended early would skip the remaining
  // Then blocks and their checks would pass unnoticed.
  EXPECT_TRUE(t.terminal.Done());
}

TEST(ExtItem, LinkerOfExactly97BytesButNot96) {
  ControlApp t;
  const uint32_t now = common::Stamp(t.clock);
  Record r(items::kLinkerRecordSize);
  r.Text(0, "WWIVnet", 16).Text(16, "FILES.ZIP", 13).Text(29, "New files", 59);
  // The part number is read as signed 16 bits: 0xFFFF is 65535, and 65535 - 65536 gives the "-1 of
  // 2" expected below. The bytes from 92 on stay zero, and the file date then shows as blank.
  r.U16(88, 0xFFFF).U16(90, 2);
  demo::PacketBuilder p;
  p.AddItem(Head(10, 512, now), r.str());
  // The same header and contents, one byte shorter. Only the length differs, so it alone decides
  // between the LINKER screen and the text viewer.
  p.AddItem(Head(10, 512, now), r.str().substr(0, 96));
  t.LoadPacket(p);
  t.terminal.Key(k::kEnter);
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(9).find("■ LINKER Item Info ■"), std::string::npos) << t.Row(9);
    EXPECT_EQ(Trimmed(Cells(t, 11, 17, 59)), "WWIVnet");
    EXPECT_EQ(Trimmed(Cells(t, 12, 17, 59)), "FILES.ZIP");
    EXPECT_EQ(Trimmed(Cells(t, 13, 17, 59)), "New files");
    EXPECT_EQ(Trimmed(Cells(t, 14, 17, 59)), "-1 of 2");
    EXPECT_EQ(Trimmed(Cells(t, 15, 17, 59)), "");  // FileDate
  });
  // In the item display Up goes to the higher item number, here from 1 to 2.
  t.terminal.Keys({k::kEsc, k::kUp});
  t.terminal.Then([&] { t.tones.Clear(); });
  t.terminal.Key(k::kEnter);
  t.terminal.Then([&] {
    EXPECT_EQ(t.Row(9).find("LINKER Item Info"), std::string::npos);
    // An ordinary item: the text viewer shows its bytes.
    EXPECT_NE(t.Row(25).find("Line 2 of 2"), std::string::npos) << t.Row(25);
  });
  t.terminal.Key(k::kEsc);
  EXPECT_EQ(RunWith(t, {}), 0);
  EXPECT_TRUE(t.terminal.Done());
}

// A FLINK item followed by a mail item, with a stand-in viewer that can step on.
struct FlinkBoard {
  FlinkBoard() {
    const uint32_t now = common::Stamp(t.clock);
    Record r(items::kFlinkRecordSize);
    // The names pair crosswise with the numbers: 17 at offset 2 goes with IceNET at 12, and 123 at
    // offset 0 with GWARnet at 28. The values 2 and 5 at offsets 4 and 6 become "2 of 5".
    r.U16(0, 123).U16(2, 17).U16(4, 2).U16(6, 5).Text(12, "IceNET", 16).Text(28, "GWARnet", 16);
    packet::ItemHeader h = Head(15, 0, now);
    h.method = 555;
    demo::PacketBuilder p;
    p.AddItem(h, r.str());
    p.AddItem(Head(2, 0, now), "mail");
    t.LoadPacket(p);
  }
  // Must run after Make, so it is handed to RunWith instead of being called in the constructor.
  // The lambda keeps `this`, so the board has to stay in place until the run is over. The call is
  // recorded before the result is returned, so a failing view counts too.
  void Wire() {
    t.StandIn().showText = [this](int32_t item) {
      viewed.push_back(item);
      if (stepTo) t.app->state.itemNumber = stepTo;
      return viewerWorks;
    };
  }
  ControlApp t;
  std::vector<int32_t> viewed;
  // 0 leaves the item number alone. Another value is applied on each later view until the test
  // changes it.
  int32_t stepTo = 0;
  bool viewerWorks = true;
};

TEST(ExtItem, FlinkIntoTheViewerAndBack) {
  FlinkBoard f;
  ControlApp& t = f.t;
  t.terminal.Key(k::kEnter);
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(10).find("■ FLINK Item Info ■"), std::string::npos) << t.Row(10);
    EXPECT_EQ(Trimmed(Cells(t, 12, 36, 24)), "@17 IceNET");
    EXPECT_EQ(Trimmed(Cells(t, 13, 36, 24)), "@123 GWARnet");
    EXPECT_EQ(Trimmed(Cells(t, 14, 36, 24)), "2 of 5");
  });
  t.terminal.Key(k::kEnter);  // the viewer ends on the same item: the record again
  t.terminal.Then([&] {
    EXPECT_EQ(f.viewed, std::vector<int32_t>{1});
    EXPECT_NE(t.Row(10).find("FLINK Item Info"), std::string::npos);
    EXPECT_EQ(Trimmed(Cells(t, 12, 36, 24)), "@17 IceNET");
    f.stepTo = 2;
  });
  t.terminal.Key(k::kEnter);  // stepped on inside the viewer; STICKY_LIST off
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(9).find("1 of 2"), std::string::npos) << t.Row(9);
    EXPECT_NE(t.Line1().find("Use cursor keys"), std::string::npos);
    // With the setting off, the step to item 2 was undone and the display returned to "1 of 2".
    // With it on, the same keys must end at "2 of 2".
    t.app->settings.STICKY_LIST = true;
  });
  t.terminal.Keys({k::kEnter, k::kEnter});
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(9).find("2 of 2"), std::string::npos) << t.Row(9);
    f.viewerWorks = false;
  });
  t.terminal.Keys({k::kDown, k::kEnter, k::kEnter});  // the viewer fails: load again
  t.WaitFor(22, "Press ENTER when packet is selected, or ESC to exit");
  EXPECT_EQ(RunWith(t, [&] { f.Wire(); }), 0);
  // One view that stayed, one stepping with the setting off, one with it on, and the one that
  // failed.
  EXPECT_EQ(f.viewed.size(), 4u);
  EXPECT_TRUE(t.terminal.Done());
}

// Posts of a board whose own node is 1 and whose SUBS.LST the test fills.
demo::PacketBuilder Posts(uint32_t now) {
  demo::PacketBuilder p;
  // The explicit length keeps the NUL that ends the subtype: 6 letters and the NUL make 7. A plain
  // literal would stop before it and run the subtype into "post".
  p.AddItem(Head(26, 0, now), std::string("HAMRAD\0", 7) + "post");
  p.AddItem(Head(26, 0, now), std::string("genchat\0", 8) + "post");
  // This item carries no subtype text; its minor type 7 becomes the subtype "7" that the search
  // looks for.
  packet::ItemHeader pre = Head(5, 7, now);  // a numbered sub
  pre.toSystem = 3;                          // not its host
  p.AddItem(pre, "pre-post");
  p.AddItem(Head(2, 0, now), "mail");
  return p;
}

void SubsFile(ControlApp& t) {
  // The first two lines are too short to be entries and must not upset the search. "\x03" stands
  // apart from "3Ham" because a joined literal would take the 3 as another hex digit; the screen
  // shows neither. In "Chat ~ Talk~3" only the last tilde ends the description, so "Chat ~ Talk"
  // is displayed.
  t.Net().AddSubs("SUBS.LST", {"", "GEN", SubsLine("GENCHATS", 2, "GAN", "Chat ~ Talk~3"),
                               SubsLine("HAMRAD", 1, "TR",
                                        "\x03"
                                        "3Ham Radio~12"),
                               SubsLine("7", 2, "", "Numbered")});
}

// A sub this system hosts on a WWIV 5 board: its subscriber list beside the packets gives
// the count under the frame, and ENTER the nodes.
TEST(ShowSub, Wwiv5HostedSubShowsItsSubscribers) {
  ControlApp t;
  SubsFile(t);
  // 40000 is above 32767, so it would come out negative if node numbers were read as signed.
  t.Net().AddFile("nHAMRAD.net", "2\r\n3\r\n40000\r\n");
  t.LoadPacket(Posts(common::Stamp(t.clock)), common::BoardKind::Wwiv5);
  t.terminal.Key(k::Alt('U'));
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(17).find("Hosted here: 3 subscribers in nHAMRAD.net  (ENTER lists them)"),
              std::string::npos)
        << t.Row(17);
  });
  t.terminal.Key(k::kEnter);
  t.terminal.Then(
      [&] { EXPECT_NE(t.Row(18).find("@2 @3 @40000"), std::string::npos) << t.Row(18); });
  t.terminal.Keys({k::kEsc, k::kUp, k::Alt('U')});  // GENCHATS: not hosted here
  t.terminal.Then([&] { EXPECT_EQ(t.Row(17).find("Hosted"), std::string::npos) << t.Row(17); });
  t.terminal.Key(k::kEsc);
  EXPECT_EQ(t.Run(), 0);
}

TEST(ShowSub, SubscriberRows) {
  board::NetFile<uint16_t> file;
  file.state = board::NetFileState::Read;
  // A list that was read but holds no node still gets its row with a count of 0, unlike a missing
  // file, which gives no rows at all.
  EXPECT_EQ(SubscriberRows(file, "GENCHAT", true),
            std::vector<std::string>{"Hosted here: 0 subscribers in nGENCHAT.net"});
  // Thirty nodes of the form "@10000" cannot fit. Ten with blanks between them take 69 characters
  // and an eleventh would make 76, over the 72 allowed, so the two rows under the heading hold 20
  // at most and the last must end in " more".
  for (uint16_t n = 10000; n < 10030; ++n) file.records.push_back(n);
  const auto rows = SubscriberRows(file, "GENCHAT", true);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_TRUE(rows[2].ends_with(" more")) << rows[2];
  for (const std::string& row : rows) EXPECT_LE(row.size(), 72u) << row;
  file.state = board::NetFileState::Damaged;
  file.problem = "line 2 names no node";
  EXPECT_EQ(SubscriberRows(file, "GENCHAT", false),
            std::vector<std::string>{"nGENCHAT.net is damaged: line 2 names no node"});
  file.state = board::NetFileState::Missing;
  EXPECT_TRUE(SubscriberRows(file, "GENCHAT", false).empty());
}

TEST(ShowSub, FieldsMarksTopicAndHere) {
  ControlApp t;
  SubsFile(t);
  t.LoadPacket(Posts(common::Stamp(t.clock)));
  std::vector<std::string> calls;
  t.terminal.Key(k::Alt('U'));
  t.terminal.Then([&] {
    EXPECT_TRUE(Saw(t, "Searching for SUBS.* files"));
    EXPECT_TRUE(Saw(t, "Searching for data - subtype HAMRAD"));
    // The text is right-aligned: 14 blanks and the 12 characters of "Item #1 of 4" fill the 26
    // cells.
    EXPECT_EQ(Cells(t, 10, 16, 26), "              Item #1 of 4");
    EXPECT_EQ(Cells(t, 10, 53, 7), " HAMRAD");
    // The host in the HAMRAD line is 1, the board's own node, so "[Here]" replaces the node
    // number. GENCHATS has host 2 and shows "@2", right-aligned in the same six cells.
    EXPECT_EQ(Cells(t, 10, 68, 6), "[Here]");
    EXPECT_EQ(t.app->screen.At(10, 68).attr, screen::Attr(11, 1));
    EXPECT_EQ(t.app->screen.At(10, 40).attr, screen::Attr(15, 1));
    // One cell from each of the five mark columns. The letters "TR" fill columns 28 and 42; the
    // "GAN" of the next sub fills 16, 54 and 65, so the two subs together cover the five.
    const std::string marks = {Cells(t, 12, 16, 1)[0], Cells(t, 12, 28, 1)[0],
                               Cells(t, 12, 42, 1)[0], Cells(t, 12, 54, 1)[0],
                               Cells(t, 12, 65, 1)[0]};
    EXPECT_EQ(marks, " \xFE\xFE  ");
    EXPECT_EQ(Trimmed(Cells(t, 14, 7, 67)), "Ham Radio");
    EXPECT_NE(t.Line1().find("Press ALT+H to view host node data"), std::string::npos);
    EXPECT_NE(t.Line2().find("Press ESC to exit"), std::string::npos);
  });
  t.terminal.Keys({k::Alt('H'), k::Alt('N'), k::kF1});
  t.terminal.Then([&] {
    EXPECT_EQ(calls, (std::vector<std::string>{"node 1 item 1", "list", "help SI"}));
    EXPECT_EQ(Cells(t, 10, 68, 6), "[Here]");
  });
  t.terminal.Keys({k::kEsc, k::kUp, k::Alt('U')});
  t.terminal.Then([&] {
    // The line's subtype is longer than the one searched; the item's is lower case.
    EXPECT_EQ(Cells(t, 10, 53, 7), "GENCHAT");
    EXPECT_EQ(Cells(t, 10, 68, 6), "    @2");
    const std::string marks = {Cells(t, 12, 16, 1)[0], Cells(t, 12, 54, 1)[0],
                               Cells(t, 12, 65, 1)[0]};
    EXPECT_EQ(marks, "\xFE\xFE\xFE");
    EXPECT_EQ(Trimmed(Cells(t, 14, 7, 67)), "Chat ~ Talk");
  });
  t.terminal.Keys({k::kEsc, k::kUp});
  t.terminal.Then([&] { t.tones.Clear(); });
  // Item 3. SUBS.LST does have a line for "7", but with host 2, while the item goes to node 3, so
  // it must not match.
  t.terminal.Key(k::Alt('U'));
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("No data found for subtype 7!"), std::string::npos);
    EXPECT_NE(t.Line2().find("Press any key..."), std::string::npos);
    EXPECT_EQ(t.tones.Los(), 1);
  });
  t.terminal.Keys({"x", k::kUp, k::Alt('U')});
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Error: This item does not belong to a sub!"), std::string::npos);
  });
  t.terminal.Key("x");
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(
      RunWith(t,
              [&] {
                t.StandIn().showHostNode = [&](uint16_t node, int32_t item) {
                  calls.push_back("node " + std::to_string(node) + " item " + std::to_string(item));
                };
                t.StandIn().listNet = [&] { calls.push_back("list"); };
                t.StandIn().help = [&](const char* topic) {
                  calls.push_back(std::string("help ") + topic);
                };
              }),
      0);
  EXPECT_TRUE(t.terminal.Done());
}

// A long search answers ESC (back to the item, nothing shown) and CTRL+BREAK, which the
// ending signals arrive as, while it reads; a file past the bound is named in a pause.
TEST(ShowSub, ALongSearchAnswersEscAndBreakAndNamesAFileCutShort) {
  const auto board = [](ControlApp& t) {
    SubsFile(t);
    // Creates an empty file, because truncate can lengthen only a file that exists. The Then block
    // is queued ahead of the tests' keys, so the file has grown before ALT+U starts a search.
    t.Net().AddSubs("SUBS.BIG", {});
    t.LoadPacket(Posts(common::Stamp(t.clock)));
    t.terminal.Then([&t] {
      // Sparse: 17 MB of one line of NULs, read only up to the bound.
      ASSERT_EQ(::truncate(t.NetworkPath("SUBS.BIG").c_str(), 17 << 20), 0);
    });
  };
  ControlApp t;
  board(t);
  // ESC is already waiting when the search begins, so it is met during the reading and not on a
  // finished screen.
  t.terminal.Keys({k::Alt('U'), k::kEsc});
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] {
    EXPECT_FALSE(Saw(t, "Press ALT+H to view host node data"));  // no sub screen
    EXPECT_FALSE(Saw(t, "No data found"));
    EXPECT_FALSE(Saw(t, "larger than"));
  });
  // Down from item 1 wraps to item 4, and the second Down reaches item 3.
  t.terminal.Keys({k::kDown, k::kDown, k::Alt('U')});  // the numbered sub "7" is not there
  t.WaitFor(21, "SUBS.BIG is larger than 16 MB: only its first 16 MB were searched");
  // The notice about the size and the one about the subtype are separate pauses, and each takes
  // its own key.
  t.terminal.Key("x");
  t.WaitFor(21, "No data found for subtype 7!");
  t.terminal.Key("x");
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(RunWith(t, {}), 0);
  EXPECT_TRUE(t.terminal.Done());

  ControlApp broken;
  board(broken);
  // No key follows, since the break ends the program itself, with exit code 0 and without the
  // notice of a failed search.
  broken.terminal.Keys({k::Alt('U'), k::kCtrlBreak});
  EXPECT_EQ(RunWith(broken, {}), 0);
  EXPECT_TRUE(broken.terminal.Done());
  EXPECT_FALSE(Saw(broken, "No data found"));
}

TEST(ShowSub, WithoutNodeDataOrSubsFiles) {
  ControlApp t;
  t.LoadPacket(Posts(common::Stamp(t.clock)));
  t.terminal.Key(k::Alt('U'));
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Error: Unable to locate any SUBS.* files!"), std::string::npos);
  });
  t.terminal.Key("x");
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(RunWith(t, {}, "/LOMEM"), 0);

  ControlApp lomem;
  SubsFile(lomem);
  lomem.LoadPacket(Posts(common::Stamp(lomem.clock)));
  bool shown = false;
  lomem.terminal.Key(k::Alt('U'));
  lomem.terminal.Then([&] {
    // Without node data the ALT+H hint is left out, so the ESC prompt moves from the second line
    // to the first. The sub's own data is still shown.
    EXPECT_NE(lomem.Line1().find("Press ESC to exit"), std::string::npos);
    EXPECT_EQ(Trimmed(Cells(lomem, 22, 6, 69)), "");
  });
  lomem.terminal.Key(k::Alt('H'));
  lomem.terminal.Then([&] { EXPECT_TRUE(lomem.Shows("/LOMEM used - feature disabled!")); });
  lomem.terminal.Keys({"x", k::kEsc});
  lomem.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(
      RunWith(
          lomem, [&] { lomem.StandIn().showHostNode = [&](uint16_t, int32_t) { shown = true; }; },
          "/LOMEM"),
      0);
  EXPECT_FALSE(shown);
  EXPECT_TRUE(lomem.terminal.Done());
}

TEST(ShowSub, FromTheItemPicker) {
  ControlApp t;
  SubsFile(t);
  t.LoadPacket(Posts(common::Stamp(t.clock)));
  // In the picker Down moves to the higher number, the reverse of the item display. The sub screen
  // must take item 2 under the bar, although item 1 is still the current one.
  t.terminal.Keys({k::Alt('I'), k::kDown, k::Alt('U')});
  t.terminal.Then([&] {
    EXPECT_EQ(Trimmed(Cells(t, 10, 16, 26)), "              Item #2 of 4");
    EXPECT_EQ(Cells(t, 10, 68, 6), "    @2");
  });
  // ESC goes back to where the sub screen was opened, here the picker; it takes a second ESC to
  // reach the item display.
  t.terminal.Key(k::kEsc);
  t.terminal.Then(
      [&] { EXPECT_NE(t.Line1().find("Use cursor pad keys to select item"), std::string::npos); });
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(RunWith(t, {}), 0);
  EXPECT_TRUE(t.terminal.Done());
}

}  // namespace
}  // namespace torva::views
