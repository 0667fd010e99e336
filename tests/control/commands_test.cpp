// The browse loop's keys and the packet commands, driven through the key table on a
// loaded packet; the packet file is checked afterwards.
#include "control/commands.h"

#include <gtest/gtest.h>

#include <bit>
#include <filesystem>
#include <fstream>

#include "control/browse_loop.h"
#include "items/item_names.h"
#include "screen/keys.h"
#include "support/control_app.h"

namespace torva::control {
namespace {

namespace k = screen::keys;
using test::ControlApp;
using test::MailPacket;

// Lists the main type of the items in a packet's bytes, in file order, so a test can compare a
// whole packet file with one short list. A deletion mark and a missing item look different here:
// the first leaves D in the item's place, the second makes the list shorter.
std::vector<uint16_t> Types(const std::string& bytes) {
  std::vector<uint16_t> types;
  for (const auto& item : demo::ParsePacket(bytes)) types.push_back(item.header.mainType);
  return types;
}

constexpr uint16_t D = packet::kDeletedType;

// Up raises the item number by one and Down lowers it, and both wrap: Up from 250 of 250 gives 1,
// Down from 1 gives 250. The other steps stop at the ends instead: Right from 245 is cut to 250,
// and Right from 250 is refused. With a single item the wrapping steps land on item 1 again, so
// they count as moves while the other six are refused.
TEST(Stepping, KeysMoveByTheirRulesAndRefuseAtTheEnds) {
  struct Case {
    Step step;
    int32_t n, count;
    // An empty value means the step is refused. That differs from a step that ends on the item it
    // started from, as Up does in a packet of one.
    std::optional<int32_t> to;
  };
  const Case cases[] = {
      {Step::Up, 1, 1, 1},         {Step::Down, 1, 1, 1},    {Step::Right, 1, 1, {}},
      {Step::Left, 1, 1, {}},      {Step::PgUp, 1, 1, {}},   {Step::PgDn, 1, 1, {}},
      {Step::Home, 1, 1, {}},      {Step::End, 1, 1, {}},    {Step::PgUp, 240, 250, 250},
      {Step::Right, 250, 250, {}}, {Step::PgDn, 5, 250, 1},  {Step::Up, 250, 250, 1},
      {Step::Down, 1, 250, 250},   {Step::Left, 15, 250, 5}, {Step::Right, 245, 250, 250},
      {Step::End, 3, 250, 250},    {Step::Home, 3, 250, 1},  {Step::PgDn, 1, 250, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(StepTo(c.step, c.n, c.count), c.to) << c.n;
}

// A zero entry is a line count that can't be used and is skipped. From 25 the next entry is 0, so
// the answer is 43; from 50 the trailing 0 is passed over and the search wraps round to 25.
TEST(Stepping, CtrlVCyclesTheUsableLineCounts) {
  const std::array<uint8_t, 5> modes = {25, 0, 43, 50, 0};
  EXPECT_EQ(NextLineCount(modes, 50), 25);
  EXPECT_EQ(NextLineCount(modes, 25), 43);
  EXPECT_EQ(NextLineCount(modes, 43), 50);
}

TEST(BrowseKeys, OneFreeSpaceLabelInThePacketListAndOnAnOpenPacket) {
  ControlApp t;
  t.AddPacket("P1.NET", MailPacket(1));
  t.terminal.Key("x");
  // Filled by the first callback and compared in the second. Callbacks run while Run plays the
  // script, not where they are written, so the value has to live outside them.
  std::string listed;
  t.terminal.Then([&] {
    listed = t.Row(1).substr(0, 25);
    EXPECT_NE(listed.find("C: Free"), std::string::npos) << listed;
  });
  t.terminal.Key("\r");
  t.WaitFor(21, "Use cursor keys");
  // The full 25 columns are compared, so the figure and the padding must match the packet list as
  // well as the label.
  t.terminal.Then([&] { EXPECT_EQ(t.Row(1).substr(0, 25), listed); });
  EXPECT_EQ(t.Run(), 0);
}

TEST(BrowseKeys, KeypadDigitsStepAndUnknownKeysSoundTheLowTone) {
  ControlApp t;
  t.LoadPacket(MailPacket(250));
  t.terminal.Then([&] { t.tones.Clear(); });
  // The digits act as their keypad keys. None of the moves is refused: End reaches 250, Up wraps
  // to 1 and Down wraps back to 250. "5" and "z" are no commands, which makes the two low tones
  // counted below.
  t.terminal.Keys({"9", "6", "3", "8", "2", k::kEnd, k::kUp, k::kDown, "5", "z"});
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->state.itemNumber, 250);
    EXPECT_NE(t.Row(9).find("250 of 250"), std::string::npos) << t.Row(9);
    EXPECT_EQ(t.tones.Los(), 2);
  });
  // Left at item 1 is refused and stays there, where Down would have wrapped to 250.
  t.terminal.Keys({k::kHome, k::kLeft});
  t.terminal.Then([&] { EXPECT_EQ(t.app->state.itemNumber, 1); });
  EXPECT_EQ(t.Run(), 0);
}

TEST(BrowseKeys, StepsLeaveTheFreeSpaceAloneAndAnEditReadsItAgain) {
  ControlApp t;
  t.LoadPacket(MailPacket(5));
  int queries = 0;
  uint64_t freeMb = 100;
  t.terminal.Then([&] {
    // Replaces the file system query with fixed figures and counts the calls. A cluster of 4096
    // bytes times 256 is one megabyte, so freeMb = 100 is drawn as "100.0 MB". The lambda refers
    // to both locals, so changing freeMb later changes the next answer.
    t.app->files.SetFsQuery([&](const std::string&, files::FsFigures& f) {
      ++queries;
      f.clusterSize = 4096;
      f.freeClusters = freeMb * 256;
      return true;
    });
  });
  t.terminal.Keys({k::Alt('P'), k::Alt('P')});  // a status refresh with nothing changed
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(1).find("100.0 MB"), std::string::npos) << t.Row(1);
    // The count is cleared after the refresh, so it covers just the steps that follow. The disk
    // figure changes at the same moment: a label that later reads 200.0 must come from a new query
    // and not from a remembered value.
    queries = 0;
    freeMb = 200;
  });
  // From item 1 this goes to 2, 3, 5 and back to 1, which is the "1 of 5" expected below. The
  // number proves the steps were carried out while the query count stayed at zero.
  t.terminal.Keys({k::kUp, "8", k::kEnd, k::kHome});
  t.terminal.Then([&] {
    EXPECT_EQ(queries, 0);
    EXPECT_NE(t.Row(9).find("1 of 5"), std::string::npos) << t.Row(9);
  });
  t.terminal.Key(k::Alt('D'));
  t.terminal.Then([&] { EXPECT_NE(t.Row(1).find("200.0 MB"), std::string::npos) << t.Row(1); });
  EXPECT_EQ(t.Run(), 0);
}

TEST(Commands, MassDeleteTakesTheRangeEitherWayAndEmptyInputDeletesNothing) {
  ControlApp t;
  t.LoadPacket(MailPacket(8));
  t.terminal.Keys({k::Ctrl('D')});
  t.terminal.Then(
      [&] { EXPECT_NE(t.Line1().find("Perform mass-delete? [y/n]"), std::string::npos); });
  t.terminal.Keys({"y"});
  t.WaitFor(21, "Delete from item [1-8]: ");
  // The range is given backwards, 7 to 3. It still covers items 3 to 7, five in all, and leaves 1,
  // 2 and 8 alone, as the type list at the end shows.
  t.terminal.Keys({"7", "\r"});
  t.terminal.Then([&] { EXPECT_NE(t.Line1().find("Delete to item [1-8]: "), std::string::npos); });
  t.terminal.Keys({"3", "\r"});
  t.terminal.Then([&] { EXPECT_NE(t.Line1().find("ARE YOU SURE? [y/n]"), std::string::npos); });
  t.terminal.Keys({"y"});
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->packet.deletedPending(), 5);
    // Cleared so that the low tone checked after the second attempt can't be one left from the
    // first.
    t.tones.Clear();
  });
  t.terminal.Keys({k::Ctrl('D'), "y"});
  t.WaitFor(21, "Delete from item");
  // An empty answer to the first number must not fall back to a default such as item 1 or the
  // current item. The pending count staying at 5 shows that nothing more was marked.
  t.terminal.Keys({"\r", "2", "\r"});
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->packet.deletedPending(), 5);
    EXPECT_GE(t.tones.Los(), 1);
  });
  EXPECT_EQ(t.Run(), 0);  // CTRL+BREAK: no rewrite, the marks stay in the file
  EXPECT_EQ(Types(t.PacketBytes("P1.NET")), (std::vector<uint16_t>{2, 2, D, D, D, D, D, 2}));
}

TEST(Commands, MassRestoreRightAfterLoadingHasNothingToRecover) {
  demo::PacketBuilder p = MailPacket(2);
  // This item carries the deleted type before the packet is loaded. deletedPending counts
  // deletions made since loading, so mass restore finds nothing to recover although the packet
  // holds a deleted item.
  packet::ItemHeader h = demo::PacketBuilder::Header(D);
  p.AddItem(h, "gone");
  ControlApp t;
  t.LoadPacket(p);
  t.terminal.Key(k::Ctrl('R'));
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Error: There are no deleted items to recover!"), std::string::npos);
  });
  t.terminal.Key("x");
  EXPECT_EQ(t.Run(), 0);
}

TEST(Commands, SingleDeleteAndRestoreFollowTheItemsState) {
  demo::PacketBuilder p = MailPacket(1);
  p.AddItem(demo::PacketBuilder::Header(D), "gone");
  ControlApp t;
  t.LoadPacket(p);
  t.terminal.Keys({k::kUp});
  t.terminal.Then([&] { t.tones.Clear(); });
  t.terminal.Keys({k::Alt('D'), k::Alt('R')});  // deleted before loading: both refused
  t.terminal.Then([&] {
    EXPECT_EQ(t.tones.Los(), 2);
    EXPECT_EQ(t.app->packet.deletedPending(), 0);
  });
  // Up from item 2 of 2 wraps to item 1, the live mail. Once it is deleted, the panel shows the
  // type it had before, main type 2 and minor type 0, as "[Was 2/0]".
  t.terminal.Keys({k::kUp, k::Alt('D')});
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->packet.deletedPending(), 1);
    EXPECT_NE(t.Row(11).find("[Was 2/0]"), std::string::npos) << t.Row(11);
  });
  t.terminal.Keys({k::Alt('R')});
  t.terminal.Then([&] { EXPECT_EQ(t.app->packet.deletedPending(), 0); });
  EXPECT_EQ(t.Run(), 0);
  // Restoring put type 2 back in the file itself, with no rewrite. The item that was deleted
  // before loading keeps its mark.
  EXPECT_EQ(Types(t.PacketBytes("P1.NET")), (std::vector<uint16_t>{2, D}));
}

TEST(Commands, RewriteNamesHowManyItemsGoAndShrinksThePacket) {
  EXPECT_EQ(PermanentlyDeletedText(1), "1 item will be PERMANENTLY deleted!");
  EXPECT_EQ(PermanentlyDeletedText(3), "3 items will be PERMANENTLY deleted!");
  ControlApp t;
  t.LoadPacket(MailPacket(4));
  // Truncating at item 2 of 4 marks that item and those after it. Three items are marked, which is
  // the count in the rewrite warning, and one is left after the rewrite.
  t.terminal.Keys({k::kUp, k::Alt('T')});
  t.terminal.Then(
      [&] { EXPECT_NE(t.Line1().find("Truncate packet here? [y/n]"), std::string::npos); });
  t.terminal.Keys({"y"});
  t.WaitFor(21, "ARE YOU SURE?");
  t.terminal.Keys({"y"});
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Keys({k::Alt('C')});
  t.terminal.Then(
      [&] { EXPECT_NE(t.Line1().find("Rewrite the current packet? [y/n]"), std::string::npos); });
  t.terminal.Key("y");
  t.WaitFor(22, "Are you sure");
  // With deletions pending, the rewrite takes a second yes. The count is on the first prompt line
  // and the question on the second, so the script waits for row 22 before it reads either.
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("3 items will be PERMANENTLY deleted!"), std::string::npos);
    EXPECT_NE(t.Line2().find("Are you sure you want to rewrite this packet? [y/n]"),
              std::string::npos);
  });
  t.terminal.Key("y");
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->packet.itemCount(), 1);
    EXPECT_EQ(t.app->packet.TotalDeleted(), 0);
  });
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(Types(t.PacketBytes("P1.NET")), (std::vector<uint16_t>{2}));
}

// DROP_BAD_NODE drops items addressed only to nodes the node list lacks; the warnings
// count them with the deleted items, and ALT+C names them when nothing is deleted.
TEST(Commands, RewriteWarningsCountItemsToUnknownNodes) {
  // The noun follows the deleted count alone: one deleted item stays "1 item" even with ten more
  // to unknown nodes.
  EXPECT_EQ(PermanentlyDeletedText(1, 10),
            "1 item + 10 to unknown nodes will be PERMANENTLY deleted!");
  demo::PacketBuilder p = MailPacket(2);
  for (int i = 0; i < 3; ++i) {
    packet::ItemHeader h = demo::PacketBuilder::Header(2);
    h.fromSystem = 2;
    h.toSystem = 99;  // not in the node list
    h.toUser = h.fromUser = 1;
    p.AddItem(h, "lost");
  }
  ControlApp t;
  t.LoadPacket(p);
  // Nothing is deleted yet, so the count of unknown-node items stands under the first question.
  // After item 1 is deleted, that first question is followed by a second one, whose text gives
  // both counts.
  t.terminal.Keys({k::Alt('C')});
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Rewrite the current packet? [y/n]"), std::string::npos);
    EXPECT_NE(t.Line2().find("3 items to unknown nodes will be PERMANENTLY deleted!"),
              std::string::npos)
        << t.Line2();
  });
  t.terminal.Key("n");
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Key(k::Alt('D'));  // the current item, 1
  t.WaitFor(11, "[Was 2/0]");
  t.terminal.Keys({k::Alt('C'), "y"});
  t.WaitFor(22, "Are you sure");
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("1 item + 3 to unknown nodes will be PERMANENTLY deleted!"),
              std::string::npos)
        << t.Line1();
  });
  t.terminal.Key("y");
  t.WaitFor(21, "Use cursor keys");
  // Five items, less one deleted and three to node 99, leave one.
  t.terminal.Then([&] { EXPECT_EQ(t.app->packet.itemCount(), 1); });
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(Types(t.PacketBytes("P1.NET")), (std::vector<uint16_t>{2}));
}

// WWIV 5's analysis mail in icenet/local.net (from and to system 0) and mail to the own
// node are for this system: DROP_BAD_NODE keeps them on either kind of board, though the
// node list names neither, and the warning counts only the item to an unknown node.
TEST(Commands, RewriteKeepsMailForThisSystem) {
  const std::string local =
      demo::ReadWholeFile(TORVA_SOURCE_DIR "/tests/data/wwiv5/board/icenet/local.net");
  demo::PacketBuilder p;
  p.AddBytes(local);
  packet::ItemHeader h = demo::PacketBuilder::Header(2);
  h.fromSystem = 2;
  h.toSystem = 1;  // the own node
  h.toUser = h.fromUser = 1;
  p.AddItem(h, "for us");
  // Copied before the lost item is added, so these are exactly the bytes the rewritten file must
  // have.
  const std::string kept = p.bytes();
  // The header is used again with a new destination, so the dropped item differs from the kept one
  // in its node and text alone.
  h.toSystem = 99;
  p.AddItem(h, "lost");
  for (const common::BoardKind kind : {common::BoardKind::Dos, common::BoardKind::Wwiv5}) {
    ControlApp t;
    t.Net().nodes = {demo::MakeNode(2, "555-555-0002", "Second Board")};
    t.LoadPacket(p, kind);
    t.terminal.Keys({k::Alt('C')});
    t.terminal.Then([&] {
      EXPECT_NE(t.Line2().find("1 item to unknown nodes will be PERMANENTLY deleted!"),
                std::string::npos)
          << t.Line2();
    });
    // One yes is enough here, because no item is deleted and the warning was already shown with
    // the first question.
    t.terminal.Key("y");
    t.WaitFor(21, "Use cursor pad keys to select packet");
    EXPECT_EQ(t.Run(), 0);
    EXPECT_EQ(t.PacketBytes("P1.NET"), kept);
  }
}

// sys0.net as WWIV's writer made it: mail to system 0 by number from user 65535 and by
// name from #5 @2, which network2 delivers on a WWIV 5 board.  The panel names system 0 as
// this system, never as a missing node, and a rewrite keeps every byte.
TEST(Commands, Wwiv5MailToSystemZeroIsShownAndKept) {
  const std::string sys0 =
      demo::ReadWholeFile(TORVA_SOURCE_DIR "/tests/data/wwiv5/packets/sys0.net");
  demo::PacketBuilder p;
  p.AddBytes(sys0);
  ControlApp t;
  t.LoadPacket(p, common::BoardKind::Wwiv5);
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->packet.itemCount(), 4);
    // Loading must not mark mail to system 0 as deleted, or the rewrite at the end would drop it.
    EXPECT_EQ(t.app->packet.deletedPending(), 0);
    // Net FeedBack (from user 65535): shown as from and to the own node.
    EXPECT_NE(t.Row(17).find("#1 @1 [Home Board]"), std::string::npos) << t.Row(17);
  });
  t.terminal.Key(k::kUp);
  t.terminal.Then([&] {
    EXPECT_EQ(t.Row(12).find("<<< Deleted >>>"), std::string::npos);
    EXPECT_NE(t.Row(17).find("@0 [this system]"), std::string::npos) << t.Row(17);
    EXPECT_EQ(t.Row(17).find("nonexistent"), std::string::npos) << t.Row(17);
  });
  // Rewriting with nothing to drop must give back the same bytes, so the file is compared as a
  // whole and not by item types.
  t.terminal.Keys({k::Alt('C'), "y"});
  t.WaitFor(21, "Use cursor pad keys to select packet");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(t.PacketBytes("P1.NET"), sys0);
}

TEST(Commands, EscWithoutDeletionsGoesBackToThePickerAtOnce) {
  ControlApp t;
  t.LoadPacket(MailPacket(3));
  // Cleared after loading, so the single high tone counted below belongs to ESC.
  t.terminal.Then([&] { t.tones.Clear(); });
  t.terminal.Key(k::kEsc);
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Use cursor pad keys to select packet"), std::string::npos);
    EXPECT_EQ(t.tones.His(), 1);
    EXPECT_FALSE(t.FileExists("P1.TRV"));
  });
  EXPECT_EQ(t.Run(), 0);
}

TEST(Commands, EscWithDeletionsAsksRewritesAndReturnsToThePicker) {
  ControlApp t;
  t.LoadPacket(MailPacket(3));
  t.terminal.Keys({k::Alt('D'), k::kEsc});
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("1 item will be PERMANENTLY deleted!"), std::string::npos);
    EXPECT_NE(t.Line2().find("Are you sure you want to exit to DOS? [y/n]"), std::string::npos);
  });
  t.terminal.Key("y");
  t.WaitFor(21, "Use cursor pad keys to select packet");
  // The file is read while the program still runs in the packet list. This shows that ESC did the
  // rewrite, and not the end of the program.
  t.terminal.Then([&] {
    EXPECT_EQ(Types(t.PacketBytes("P1.NET")), (std::vector<uint16_t>{2, 2}));
    EXPECT_FALSE(t.FileExists("P1.TRV"));
  });
  EXPECT_EQ(t.Run(), 0);
}

TEST(Commands, AltXWithDeletionsAsksOnLineTwoAndRewrites) {
  ControlApp t;
  t.LoadPacket(MailPacket(3));
  t.terminal.Keys({k::Alt('D'), k::Alt('X')});
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("1 item will be PERMANENTLY deleted!"), std::string::npos);
    EXPECT_NE(t.Line2().find("Are you sure you want to exit TORVA? [y/n]"), std::string::npos);
  });
  t.terminal.Key("y");
  // ALT+X ends the program, so there is no later prompt to wait for and the file is checked after
  // Run returns.
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(Types(t.PacketBytes("P1.NET")), (std::vector<uint16_t>{2, 2}));
  EXPECT_NE(t.Row(2).find("TORVA 2.00ß"), std::string::npos);
}

// The board's programs work on the packet while it is shown: what they append is kept by
// the rewrite; a packet they removed is never written nor brought back, and the viewer
// goes back to the packet list.
TEST(Commands, TheViewerKeepsWhatABoardProgramDidToTheShownPacket) {
  // Adds one more mail to the end of the file, as another program would. Binary mode keeps the
  // packet's bytes from being changed by line-end translation.
  const auto append = [](const std::string& path) {
    std::ofstream(path, std::ios::app | std::ios::binary) << MailPacket(1).bytes();
  };
  {
    ControlApp t;
    t.LoadPacket(MailPacket(3));
    t.terminal.Key(k::Alt('D'));
    // The append falls between the deletion and the rewrite. Three mails, less one deleted, plus
    // one appended make the three expected; a rewrite from what was loaded would leave two.
    t.terminal.Then([&] { append(t.NetworkPath("P1.NET")); });
    t.terminal.Keys({k::Alt('C'), "y"});
    t.WaitFor(22, "Are you sure");
    t.terminal.Key("y");
    t.WaitFor(21, "Use cursor keys");
    EXPECT_EQ(t.Run(), 0);
    EXPECT_EQ(Types(t.PacketBytes("P1.NET")), (std::vector<uint16_t>{2, 2, 2}));
  }
  // The packet disappears before a single deletion in one pass and before a rewrite in the other.
  // The rewrite pass first needs a pending deletion, so it marks an item while the file still
  // exists.
  for (const bool rewrite : {false, true}) {
    SCOPED_TRACE(rewrite ? "ALT+C" : "ALT+D");
    ControlApp t;
    t.AddPacket("P2.NET", MailPacket(1));
    t.LoadPacket(MailPacket(3));
    if (rewrite) t.terminal.Key(k::Alt('D'));
    t.terminal.Then([&] { std::filesystem::remove(t.NetworkPath("P1.NET")); });
    if (rewrite) {
      t.terminal.Keys({k::Alt('C'), "y"});
      t.WaitFor(22, "Are you sure");
      t.terminal.Key("y");
    } else {
      t.terminal.Key(k::Alt('D'));
    }
    t.WaitFor(21, "P1.NET was changed by another program: reloading it, nothing");
    // The notice runs over two rows: the first ends with "nothing" and the second carries
    // "written".
    t.terminal.Then([&] { EXPECT_NE(t.Line2().find("written"), std::string::npos); });
    t.terminal.Key(" ");
    t.WaitFor(21, "Use cursor pad keys to select packet");
    t.terminal.Then([&] { EXPECT_FALSE(t.FileExists("P1.NET")); });
    EXPECT_EQ(t.Run(), 0);
    // Checked again after the program has ended, since leaving must not bring the packet back
    // either.
    EXPECT_FALSE(t.FileExists("P1.NET"));
  }
}

TEST(Commands, GoToItemAcceptsOnlyTheItemRange) {
  ControlApp t;
  t.LoadPacket(MailPacket(250));
  t.terminal.Keys({k::Alt('G')});
  t.terminal.Then([&] { EXPECT_NE(t.Line1().find("Go To Item [1-250]: "), std::string::npos); });
  // 251 is one past the end and must leave the current item at 1. Then 0 is tried with the tones
  // cleared, so its refusal accounts for the one low tone; 250 shows that the upper limit itself
  // is accepted.
  t.terminal.Keys({"2", "5", "1", "\r"});
  t.terminal.Then([&] { t.tones.Clear(); });
  t.terminal.Keys({k::Alt('G'), "0", "\r"});
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->state.itemNumber, 1);
    EXPECT_EQ(t.tones.Los(), 1);
  });
  t.terminal.Keys({k::Alt('G'), "2", "5", "0", "\r"});
  t.terminal.Then([&] { EXPECT_EQ(t.app->state.itemNumber, 250); });
  EXPECT_EQ(t.Run(), 0);
}

TEST(Commands, OptionalLineLevelAndSettingsFile) {
  ControlApp t;
  t.LoadPacket(MailPacket(2));
  t.terminal.Keys({k::Ctrl('O')});
  t.terminal.Then(
      [&] { EXPECT_NE(t.Line1().find("OptLines Value [0=All]: "), std::string::npos); });
  t.terminal.Keys({"7", "\r"});
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Keys({k::Alt('W')});
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Write current program settings to TORVA.INI? [y/n]"),
              std::string::npos);
  });
  t.terminal.Keys({"y"});
  t.WaitFor(21, "TORVA.INI written.");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(t.app->settings.OPT_VAL, 7);
  // The blank after the 7 is part of the match, so a value such as 70 would not pass.
  EXPECT_NE(t.dir.Read("TORVA.INI").find("OPT_VAL       = 7 "), std::string::npos);
}

TEST(Commands, LineModeKeysShowTheirNotices) {
  ControlApp t;
  t.LoadPacket(MailPacket(2));
  t.terminal.Key(k::Ctrl('V'));
  t.terminal.Then([&] { EXPECT_TRUE(t.Shows("/NOHI used")); });
  t.terminal.Key("x");
  EXPECT_EQ(t.Run("/NOHI"), 0);
}

// A ZEB NetUp item (kind 2, number 5) whose record passes the check.
std::string NetUpText() {
  // The record is 20 bytes: kind at 0, number at 2, mask at 3, the masked numeral at 4 to 11 and
  // its numeric value at 12 to 19. The 80 bytes of text added at the end lie outside it.
  std::string r(20, '\0');
  r[0] = 2;
  r[2] = 5;
  r[3] = 0x33;
  const std::string numeral = "00ABC123";
  // Each character is XORed with the mask stored at offset 3, so the two must agree: '0' is 0x30
  // and is stored as 0x03.
  for (int i = 0; i < 8; ++i) r[4 + i] = static_cast<char>(numeral[i] ^ 0x33);
  // Takes the bit pattern of the B36code result and does not convert its value. It must come from
  // the same numeral as the masked bytes, or the record would contradict itself.
  const auto bits = std::bit_cast<uint64_t>(items::B36code(numeral));
  // Written low byte first, whatever the host's byte order: bits 0 to 7 go to offset 12 and bits
  // 56 to 63 to offset 19.
  for (int i = 0; i < 8; ++i) r[12 + i] = static_cast<char>(bits >> (8 * i));
  return r + std::string(80, 'x');
}

TEST(Commands, EveryImageAndNoticeIsDrawnInEveryLineMode) {
  ControlApp t;
  t.terminal.rows = 60;  // every line count is usable
  demo::PacketBuilder p = MailPacket(1);
  packet::ItemHeader netUp = demo::PacketBuilder::Header(items::kNewExternalType, 169);
  netUp.fromSystem = 2;
  netUp.toSystem = 1;
  p.AddItem(netUp, NetUpText());
  t.LoadPacket(p);
  // The order in which CTRL+V reaches the modes from the starting 25 lines; the fifth press wraps
  // to 25 again. Changing the order breaks the check of screenLines.
  for (const int lines : {30, 43, 50, 60, 25}) {
    const std::string mode = std::to_string(lines) + " lines";
    t.terminal.Key(k::Ctrl('V'));
    // The loop variables are captured by value because the callbacks run in Run, after the loop
    // has ended. References to them would dangle by then.
    t.terminal.Then([&, lines, mode] {
      EXPECT_EQ(t.app->state.screenLines, lines);
      EXPECT_EQ(t.app->screen.rows(), 25) << mode;  // the main screen stays at 25 lines
      EXPECT_NE(t.Row(25).find("MaxRez = " + std::to_string(lines)), std::string::npos) << mode;
    });
    t.terminal.Key(k::Alt('I'));
    t.terminal.Then([&, mode] { EXPECT_TRUE(t.Shows("│  Item #  │   Type   │")) << mode; });
    t.terminal.Key(k::kEsc);
    t.terminal.Key(k::kF1);
    t.terminal.Then([&, mode] { EXPECT_TRUE(t.Shows("TORVA Command Keys")) << mode; });
    t.terminal.Key(k::kEsc);
    t.terminal.Key(k::Alt('N'));
    t.terminal.Then([&, mode] { EXPECT_TRUE(t.Shows("/LOMEM used - feature disabled!")) << mode; });
    t.terminal.Key("x");
    // Item 2 is the NetUp item, and its info is drawn as soon as the step reaches it. The Down
    // that follows returns to item 1, so each pass starts from the same place.
    t.terminal.Key(k::kUp);
    t.terminal.Then([&, mode] { EXPECT_TRUE(t.Shows("ZEBNETUP Item Info")) << mode; });
    t.terminal.Key(k::kDown);
  }
  EXPECT_EQ(t.Run("/LOMEM"), 0);
  EXPECT_EQ(t.console.text.find("Unsupported Video Mode"), std::string::npos);
}

}  // namespace
}  // namespace torva::control
