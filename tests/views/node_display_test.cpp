// The node display on a loaded packet of a built board: its fields and flags, the
// message rule, stepping in each context, nested ALT+H displays, and the record read
// afresh from BBSDATA.NET.
#include "views/node_display.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "screen/keys.h"
#include "views/node_screens.h"

namespace torva::views {
namespace {

namespace k = screen::keys;
using demo::MakeNode;
using test::At;
using test::AttrAt;
using test::ControlApp;
using test::FromPacket;
using test::Left;
using test::Right;

// Plays scripted keys against the node display and reads back the drawn cells, the message lines
// and the tones. A display test builds a ControlApp, fills its network, loads a packet and queues
// keys and Then steps. Run plays that queue in order, so a Then step sees the screen as the keys
// before it left it, and its captures must still be alive at that point. Steps of one test share
// the screen and the tone record, so a count of tones needs a Clear just before the keys it is
// about. The last two tests open no screen and call AreaCodeText and NodeContactLines directly.
constexpr uint16_t kFido = 0x0001, kAc = 0x0010, kV32bis = 0x0040, kGc = 0x0100;
// At returns cells as UTF-8, so one marked cell compares equal to this string although the string
// is several bytes long.
const std::string kMark = "■";

// The title is right-aligned in 26 cells that start at column 44, so a test compares it with
// Right(text, 26). "Item #1 of 2" has 12 characters and is led by 14 blanks. A title longer than
// 26 would make the subtraction in Right wrap round.
std::string Title(const ControlApp& t) {
  return At(t, 7, 44, 26);
}

// On a WWIV 5 board the same bits mean other flags: 0x1000 is a group coordinator, not a
// fax; 0x0004 a telnet node, not a USR HST96.
TEST(ShowNode, Wwiv5BoardShowsItsOwnFlagNamesAndCoordinatorBits) {
  ControlApp t;
  t.builder.options().layout = demo::BoardLayout::Wwiv5;
  t.builder.options().upperCaseFiles = false;
  // Node 12 carries group 7, 14400, three flag bits, next hop 8 and 3 hops, in the argument order
  // of MakeNode. 0x1000 must mark GC, 0x2000 AC and 0x0004 Telnet.
  t.Net().nodes = {
      MakeNode(1, "310-555-0001", "Home Board"), MakeNode(8, "555-555-0008", "Hub"),
      MakeNode(12, "213-555-1212", "Compiler Corner", 7, 14400, 0x1000 | 0x2000 | 0x0004, 8, 3)};
  t.LoadPacket(FromPacket({12, 1}));
  t.terminal.Key(k::Alt('F'));
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->state.boardKind, common::BoardKind::Wwiv5);
    EXPECT_NE(t.Row(15).find("] Telnet "), std::string::npos) << t.Row(15);
    EXPECT_NE(t.Row(16).find("] FidoFront "), std::string::npos) << t.Row(16);
    EXPECT_EQ(t.Row(16).find("USR HST96"), std::string::npos);
    EXPECT_EQ(At(t, 15, 43, 1), kMark);  // Telnet
    EXPECT_EQ(At(t, 16, 43, 1), " ");    // FidoFront, where a DOS board's USR HST96 is
    EXPECT_EQ(At(t, 16, 11, 1), kMark);  // GC
    EXPECT_EQ(At(t, 17, 11, 1), kMark);  // AC
    EXPECT_EQ(At(t, 15, 27, 1), " ");    // End Node
    EXPECT_EQ(At(t, 16, 17, 5), "(7)  ");
    EXPECT_EQ(At(t, 17, 17, 5), "(213)");
  });
  // Item 2 comes from node 1, which has neither coordinator bit. The GC mark and the group number
  // beside it must be cleared, not left over from node 12.
  t.terminal.Key(k::kRight);  // this system: no flags
  t.terminal.Then([&] {
    EXPECT_EQ(At(t, 16, 17, 5), "     ");
    EXPECT_EQ(At(t, 16, 11, 1), " ");
  });
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
}

TEST(ShowNode, FieldsFlagsRegionAndTheExtrasOfGcAndAc) {
  ControlApp t;
  // A region is its name followed by its area codes, one to a line. With both 213 and 310 listed,
  // node 12 and this system must each show California.
  t.builder.SetRegions("California\r\n213\r\n310\r\n");
  t.Net().nodes = {
      MakeNode(1, "310-555-0001", "Home Board"), MakeNode(8, "555-555-0008", "Hub"),
      MakeNode(12, "213-555-1212", "Compiler Corner", 7, 14400, kAc | kGc | kV32bis | kFido, 8, 3)};
  t.LoadPacket(FromPacket({12, 1}));
  t.terminal.Key(k::Alt('F'));
  t.terminal.Then([&] {
    EXPECT_EQ(At(t, 7, 19, 16), Left("WWIVnet", 16));
    EXPECT_EQ(Title(t), Right("Item #1 of 2", 26));
    EXPECT_EQ(At(t, 8, 23, 6), "@12   ");
    EXPECT_EQ(At(t, 8, 38, 3), "  7");
    EXPECT_EQ(At(t, 8, 50, 5), "3    ");
    EXPECT_EQ(At(t, 8, 64, 6), "    @8");
    EXPECT_EQ(At(t, 10, 22, 40), Left("Compiler Corner", 40));
    // The name of another system is drawn in colour 15 on 1. Item 2 below comes from this system,
    // and the same cell must turn to colour 11.
    EXPECT_EQ(AttrAt(t, 10, 22), screen::Attr(15, 1));
    EXPECT_EQ(At(t, 11, 22, 12), "213-555-1212");
    EXPECT_EQ(At(t, 12, 22, 48), Left("California", 48));
    EXPECT_EQ(At(t, 14, 16, 5), "14400");
    EXPECT_EQ(At(t, 14, 43, 1), kMark);  // FIDO
    EXPECT_EQ(At(t, 16, 59, 1), kMark);  // v.32bis
    EXPECT_EQ(At(t, 16, 11, 1), kMark);  // GC
    EXPECT_EQ(At(t, 17, 11, 1), kMark);  // AC
    EXPECT_EQ(At(t, 14, 27, 1), " ");    // Server
    EXPECT_EQ(AttrAt(t, 17, 11), screen::Attr(11, 1));
    // The group and the area code appear beside the GC and AC marks only for a coordinator. Node
    // 12 gives (7) from its group and (213) from its phone number. For node 1, without the flags,
    // the group field is blank.
    EXPECT_EQ(At(t, 16, 17, 5), "(7)  ");
    EXPECT_EQ(At(t, 17, 17, 5), "(213)");
    EXPECT_NE(t.Line1().find("Use LEFT/RIGHT arrows to view origin of previous/next item"),
              std::string::npos);
    EXPECT_NE(t.Line2().find("Press ALT+H for next hop data, or ESC to exit"), std::string::npos);
  });
  t.terminal.Key(k::kRight);  // item 2 comes from this system
  t.terminal.Then([&] {
    EXPECT_EQ(Title(t), Right("Item #2 of 2", 26));
    EXPECT_EQ(AttrAt(t, 10, 22), screen::Attr(11, 1));
    EXPECT_EQ(At(t, 12, 22, 48), Left("California", 48));
    EXPECT_EQ(At(t, 16, 17, 5), "     ");
    EXPECT_EQ(At(t, 17, 11, 1), " ");
    EXPECT_NE(t.Line2().find("Press ESC to exit"), std::string::npos);  // hops 1: no hop data
  });
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

// The hint and the key follow different rules, so each case states both. At 9999 hops ALT+H works
// without a hint, at 2 it works with one, and at 1 or 10000 it is refused. A next hop of 65534 or
// 65535 is shown as dashes, yet the key still gives the high tone.
TEST(ShowNode, HopCountsNextHopsAndWhereAltHGoes) {
  struct Case {
    uint16_t node, next, hops;
    const char *hopsShown, *nextShown;
    bool hint, altH;
  };
  const Case cases[] = {
      {20, 8, 9999, "9999 ", "    @8", false, true},
      {21, 8, 10000, "---  ", "    @8", false, false},
      {22, 65534, 2, "2    ", "   ---", true, true},
      {23, 65535, 2, "2    ", "   ---", true, true},
      {24, 8, 1, "1    ", "    @8", false, false},
  };
  ControlApp t;
  t.Net().nodes = {MakeNode(1, "555-555-0001", "Home Board"), MakeNode(8, "555-555-0008", "Hub")};
  // The nodes go in with the same order and numbers as the packet's items below, so that case n is
  // the item shown after n - 1 presses of Right.
  for (const Case& c : cases)
    t.Net().nodes.push_back(MakeNode(c.node, "555-555-0000", "Case", 0, 2400, 0, c.next, c.hops));
  t.LoadPacket(FromPacket({20, 21, 22, 23, 24}));
  t.terminal.Key(k::Alt('F'));
  for (const Case& c : cases) {
    // The case is copied into the step because the step runs later, from Run, long after this loop
    // has moved on.
    t.terminal.Then([&t, c] {
      SCOPED_TRACE(c.node);
      EXPECT_EQ(At(t, 8, 23, 6), Left("@" + std::to_string(c.node), 6));
      EXPECT_EQ(At(t, 8, 50, 5), c.hopsShown);
      EXPECT_EQ(At(t, 8, 64, 6), c.nextShown);
      EXPECT_EQ(t.Line2().find("ALT+H") != std::string::npos, c.hint) << t.Line2();
      // Clearing here leaves just the tone of the ALT+H that follows. The next step then expects
      // exactly one, high if the key was taken and low if it was refused.
      t.tones.Clear();
    });
    t.terminal.Key(k::Alt('H'));
    t.terminal.Then([&t, c] {
      SCOPED_TRACE(c.node);
      EXPECT_EQ(t.tones.His(), c.altH ? 1 : 0);
      EXPECT_EQ(t.tones.Los(), c.altH ? 0 : 1);
      // A next hop of 65534 or more is beyond every node number: nothing opens.
      if (c.altH && c.next == 8) {
        EXPECT_EQ(At(t, 8, 23, 6), "@8    ");
        EXPECT_EQ(t.Line1().find("LEFT/RIGHT"), std::string::npos);
      }
    });
    // ESC is queued only where a second display opened. In the other cases it would close the
    // outer display, and the cases after it would read the wrong screen.
    if (c.altH && c.next == 8) t.terminal.Key(k::kEsc);
    t.terminal.Key(k::kRight);
  }
  t.terminal.Key(k::kEsc);
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

TEST(ShowNode, OriginStepsWrapAndStickyListKeepsTheLastItemShown) {
  // Each setting gets its own app, so the item kept by one run cannot affect the other.
  for (const bool sticky : {false, true}) {
    SCOPED_TRACE(sticky);
    ControlApp t;
    t.LoadPacket(FromPacket({1, 2, 3}));
    t.terminal.Then([&] { t.app->settings.STICKY_LIST = sticky; });
    t.terminal.Keys({k::Alt('F'), k::kLeft});
    t.terminal.Then([&] {
      EXPECT_EQ(Title(t), Right("Item #3 of 3", 26));
      EXPECT_EQ(At(t, 8, 23, 6), "@3    ");
    });
    // Home returns to item 1 and "6" then acts as the keypad's Right, which gives item 2.
    t.terminal.Keys({k::kHome, "6"});
    t.terminal.Then([&] { EXPECT_EQ(At(t, 8, 23, 6), "@2    "); });
    // The display must end on an item other than the one it was opened on. Were it closed on item
    // 1, both settings would show "1 of 3" and the last check could not tell them apart.
    t.terminal.Key(k::kEnd);
    t.terminal.Then([&] { t.tones.Clear(); });
    t.terminal.Keys({k::kUp, k::kPgDn, "z"});  // nothing to move up or down
    t.terminal.Then([&] { EXPECT_EQ(t.tones.Los(), 3); });
    t.terminal.Key(k::kEsc);
    t.terminal.Then([&] {
      EXPECT_NE(t.Row(9).find(sticky ? "3 of 3" : "1 of 3"), std::string::npos) << t.Row(9);
    });
    EXPECT_EQ(t.Run(), 0);
    EXPECT_TRUE(t.terminal.Done());
  }
}

// With a single item there is nowhere to step, so the four step keys each give a low tone and the
// title stays. The hop hint moves up to the first message line, which the hint for stepping takes
// when there are more items.
TEST(ShowNode, OneItemRefusesTheStepsAndShowsTheHopHint) {
  ControlApp t;
  t.Net().nodes = {MakeNode(1, "555-555-0001", "Home Board"),
                   MakeNode(2, "555-555-0002", "Second Board", 0, 2400, 0, 1, 2)};
  t.LoadPacket(FromPacket({2}));
  t.terminal.Key(k::Alt('F'));
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Press ALT+H for next hop data, or ESC to exit"), std::string::npos);
    t.tones.Clear();
  });
  t.terminal.Keys({k::kLeft, k::kRight, k::kHome, k::kEnd});
  t.terminal.Then([&] {
    EXPECT_EQ(t.tones.Los(), 4);
    EXPECT_EQ(Title(t), Right("Item #1 of 1", 26));
  });
  t.terminal.Key(k::kEsc);
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

// Nodes 2 and 3 name each other as next hop, so ALT+H can go back and forth between them. Each
// press adds a display on top and each ESC takes one off, which brings back the node beneath it.
TEST(ShowNode, NestedDisplaysFromTheNodeListTitleThemselvesByTablePosition) {
  ControlApp t;
  t.Net().nodes = {MakeNode(1, "555-555-0001", "Home Board"),
                   MakeNode(2, "555-555-0002", "Second Board", 0, 2400, 0, 3, 2),
                   MakeNode(3, "555-555-0003", "Third Board", 0, 2400, 0, 2, 2)};
  t.LoadPacket(FromPacket({2}));
  // The bar starts on the first entry, so one Down puts it on node 2 before ENTER opens the
  // display.
  t.terminal.Keys({k::Alt('N'), k::kDown, k::kEnter});
  t.terminal.Then([&] {
    EXPECT_EQ(Title(t), Right("Node 2 of 3", 26));
    // In the node list there is no ALT+H hint, only the way on.
    EXPECT_NE(t.Line1().find("previous/next node"), std::string::npos) << t.Line1();
  });
  t.terminal.Key(k::Alt('H'));
  t.terminal.Then([&] {
    EXPECT_EQ(Title(t), Right("Node 3 of 3", 26));
    EXPECT_NE(t.Line1().find("Press ESC to exit"), std::string::npos);
    t.tones.Clear();
  });
  t.terminal.Key(k::kRight);  // a nested display does not step
  t.terminal.Then([&] { EXPECT_EQ(t.tones.Los(), 1); });
  t.terminal.Key(k::Alt('H'));
  t.terminal.Then([&] { EXPECT_EQ(At(t, 8, 23, 6), "@2    "); });
  t.terminal.Key(k::kEsc);
  t.terminal.Then([&] { EXPECT_EQ(At(t, 8, 23, 6), "@3    "); });
  t.terminal.Key(k::kEsc);
  t.terminal.Then([&] { EXPECT_EQ(Title(t), Right("Node 2 of 3", 26)); });
  // After the nested displays are closed, the outer one must still step through the table from its
  // own place, 2 of 3 to 3 of 3.
  t.terminal.Keys({k::kRight});
  t.terminal.Then([&] { EXPECT_EQ(Title(t), Right("Node 3 of 3", 26)); });
  t.terminal.Key(k::kEsc);
  t.terminal.Then([&] { EXPECT_NE(t.Row(3).find("3 Nodes"), std::string::npos) << t.Row(3); });
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

// The route 2, 3, 2, 3 has no end, so only kMaxNodeDepth stops the nesting. The first display
// counts as one level. With a limit of 100, the 120 presses give 99 high tones and 21 low ones.
TEST(ShowNode, ALoopingRouteNestsAtMostAHundredDisplays) {
  ControlApp t;
  t.Net().nodes = {MakeNode(1, "555-555-0001", "Home Board"),
                   MakeNode(2, "555-555-0002", "Second Board", 0, 2400, 0, 3, 2),
                   MakeNode(3, "555-555-0003", "Third Board", 0, 2400, 0, 2, 2)};
  t.LoadPacket(FromPacket({2}));
  t.terminal.Key(k::Alt('F'));
  t.terminal.Then([&] { t.tones.Clear(); });
  for (int i = 0; i < 120; ++i) t.terminal.Key(k::Alt('H'));
  t.terminal.Then([&] {
    EXPECT_EQ(t.tones.His(), kMaxNodeDepth - 1);
    EXPECT_EQ(t.tones.Los(), 120 - (kMaxNodeDepth - 1));
  });
  // One ESC for each nested display and no more; one too many would close the outermost display
  // before it is checked.
  for (int i = 0; i < kMaxNodeDepth - 1; ++i) t.terminal.Key(k::kEsc);
  // Node 2 is shown on each odd level, so its number alone does not prove that the outermost
  // display is back. The ALT+H hint does, because nested displays do not show it.
  t.terminal.Then([&] {
    EXPECT_EQ(At(t, 8, 23, 6), "@2    ");
    EXPECT_NE(t.Line1().find("Press ALT+H"), std::string::npos);  // the outermost again
  });
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

// The list runs from node 2 to node 5. Numbers outside that range open nothing, while 4 lies
// inside it without a record and opens a display marked nonexistent.
TEST(ShowNode, OutsideTheNodeListsRangeNothingOpensAndAMissingNextHopIsNonexistent) {
  ControlApp t;
  t.Net().nodes = {MakeNode(2, "555-555-0002", "Second Board", 0, 2400, 0, 4, 2),
                   MakeNode(3, "555-555-0003", "Third Board"),
                   MakeNode(5, "555-555-0005", "Fifth Board")};
  t.LoadPacket(FromPacket({2}));
  // ShowNode is called directly here because no key leads to these numbers. The unchanged row and
  // the empty tone record together show that it returned without drawing or sounding.
  t.terminal.Then([&] {
    const std::string before = t.Row(10);
    t.tones.Clear();
    for (uint32_t node : {0u, 1u, 6u, 65535u})
      ShowNode(t.app->nodeView, node, 1, true, 0, false);  // would wait for a key if shown
    EXPECT_EQ(t.Row(10), before);
    EXPECT_TRUE(t.tones.tones.empty());
  });
  t.terminal.Keys({k::Alt('F'), k::Alt('H')});
  t.terminal.Then([&] {
    EXPECT_EQ(At(t, 8, 23, 6), "@4    ");
    EXPECT_EQ(At(t, 10, 22, 19), "<<< nonexistent >>>");
    EXPECT_EQ(At(t, 8, 50, 5), "     ");
    EXPECT_EQ(At(t, 11, 22, 12), std::string(12, ' '));
    t.tones.Clear();
  });
  t.terminal.Key(k::Alt('H'));  // no hops for a missing node
  t.terminal.Then([&] { EXPECT_EQ(t.tones.Los(), 1); });
  // The first ESC closes the display of the missing node 4, the second that of node 2.
  t.terminal.Keys({k::kEsc, k::kEsc});
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

TEST(ShowNode, TheRecordIsReadAfreshAndAMissingNodeListEndsTheDisplay) {
  ControlApp t;
  t.LoadPacket(FromPacket({2}));
  // The file is replaced in a step of the script, while the program is already running. The new
  // name can therefore appear only if the display reads BBSDATA.NET again when it opens.
  t.terminal.Then([&] {
    // The network software rewrote the list in another order with a new name.
    std::string bytes;
    for (const auto& r :
         {MakeNode(3, "555-555-0003", "Third Board"), MakeNode(2, "555-555-0002", "Renamed Board"),
          MakeNode(1, "555-555-0001", "Home Board")}) {
      // The records are written back to back as raw bytes. Naming the result keeps one object
      // alive for both data() and size().
      const auto b = r.Bytes();
      bytes.append(reinterpret_cast<const char*>(b.data()), b.size());
    }
    demo::WriteHostFile(t.NetworkPath("BBSDATA.NET"), bytes);
  });
  t.terminal.Key(k::Alt('F'));
  t.terminal.Then([&] { EXPECT_EQ(At(t, 10, 22, 13), "Renamed Board"); });
  t.terminal.Key(k::kEsc);
  // The file goes away between two displays. The second ALT+F must report that and, after a key,
  // leave the user on the main screen.
  t.terminal.Then([&] { std::filesystem::remove(t.NetworkPath("BBSDATA.NET")); });
  t.terminal.Key(k::Alt('F'));
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Error: Unable to open BBSDATA.NET!"), std::string::npos);
    EXPECT_NE(t.Line2().find("Press any key..."), std::string::npos);
  });
  t.terminal.Key("x");
  t.WaitFor(21, "Use cursor keys");  // back on the main screen, not in the display
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());
}

// An origin without a record gives a message in place of the display, unlike a missing next hop,
// which opens as nonexistent. The second half checks that ALT+F and ALT+N are both refused under
// /LOMEM.
TEST(ShowNode, OriginMissingFromTheNodeListAndLowMemory) {
  ControlApp t;
  t.LoadPacket(FromPacket({77}));
  t.terminal.Key(k::Alt('F'));
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Originating node @77 does not exist!"), std::string::npos);
  });
  t.terminal.Key("x");
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(t.terminal.Done());

  // The switch is handed to Run at start-up, so a second app is needed. Its steps are queued
  // beforehand and play once that Run begins.
  ControlApp lomem;
  lomem.LoadPacket(FromPacket({2}));
  lomem.terminal.Key(k::Alt('F'));
  lomem.terminal.Then([&] { EXPECT_TRUE(lomem.Shows("/LOMEM used - feature disabled!")); });
  lomem.terminal.Key("x");
  lomem.terminal.Key(k::Alt('N'));
  lomem.terminal.Then([&] { EXPECT_TRUE(lomem.Shows("/LOMEM used - feature disabled!")); });
  lomem.terminal.Key("x");
  EXPECT_EQ(lomem.Run("/LOMEM"), 0);
  EXPECT_TRUE(lomem.terminal.Done());
}

// The area code is the text before the first hyphen, cut to five characters, so "1234567-89" gives
// "12345". Without a hyphen the first three characters are taken, as in "5551212" to "555", and an
// empty number stays empty.
TEST(ShowNode, AreaCodeOfTheAcBox) {
  EXPECT_EQ(AreaCodeText("213-555-1212"), "213");
  EXPECT_EQ(AreaCodeText("1-800-555"), "1");
  EXPECT_EQ(AreaCodeText("5551212"), "555");
  EXPECT_EQ(AreaCodeText("1234567-89"), "12345");
  EXPECT_EQ(AreaCodeText(""), "");
}

// The top-box rows of a WWIV 5 board's node display, from the network's own files.
TEST(NodeContactLines, WhatTheNetworksFilesSayOfANode) {
  board::NetFile<board::Contact> contacts;
  contacts.state = board::NetFileState::Read;
  // The contact and try times are left unset, which the lines must show as "never".
  board::Contact c;
  c.node = 2;
  c.failures = 3;
  c.bytesReceived = 1234;
  c.bytesSent = 5;
  // This value fits in 32 bits only when unsigned, so a signed conversion on the way to the text
  // would show up as a negative number.
  c.bytesWaiting = 4000000000u;
  contacts.records = {c};
  board::NetFile<board::Callout> callouts;
  callouts.state = board::NetFileState::Read;
  // /30 becomes "every 30 min", (8 and )20 the hours 8-20, and |5 "from 5 KB". The + on the line
  // of node 3 becomes "Never calls". The quoted word must not reach the shown text.
  board::Callout two = *board::ParseCalloutLine("@2 /30 (8 )20 |5 \"secret\"");
  board::Callout three = *board::ParseCalloutLine("@3 + \"secret\"");
  callouts.records = {two, three};
  board::NetFile<board::BinkpHost> binkp;
  binkp.records = {{2, "bbs.example.org:24554"}};
  // Node 2 is in all three files, node 3 only among the callouts and node 4 in none. "Never calls"
  // and "Does not call" thus stand for two different things: a callout entry that forbids calls,
  // and no entry.
  struct Case {
    uint16_t node;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {2,
       {"Last contact: never   Last try: never",
        "Failed calls: 3   Bytes in 1,234, out 5, waiting 4,000,000,000",
        "Calls @2 every 30 min, 8-20h, from 5 KB at bbs.example.org:24554"}},
      {3, {"No contact with @3 in contact.net", "Never calls @3"}},
      {4, {"No contact with @4 in contact.net", "Does not call @4"}},
  };
  for (const Case& t : cases)
    EXPECT_EQ(NodeContactLines(contacts, callouts, binkp, t.node), t.lines);
  // The records stay in place while the state changes, so the first line must come from the state
  // and its problem text. The figures agree: two records of 34 bytes make 68, and 70 leaves 2
  // over.
  contacts.state = board::NetFileState::Damaged;
  contacts.problem = "70 bytes are no whole number of 34-byte records";
  EXPECT_EQ(NodeContactLines(contacts, callouts, binkp, 9).front(),
            "contact.net is damaged: 70 bytes are no whole number of 34-byte records");
  // The exact comparison above covers the lines for files that were read. This second pass looks
  // for the password while contact.net counts as damaged.
  for (const Case& t : cases)
    for (const std::string& line : NodeContactLines(contacts, callouts, binkp, t.node))
      EXPECT_EQ(line.find("secret"), std::string::npos) << line;
}

}  // namespace
}  // namespace torva::views
