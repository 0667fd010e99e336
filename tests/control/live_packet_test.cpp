// The viewer beside programs that write the packet it shows: growth is followed, a packet
// taken away is given up, leaving writes only what the user changed, and a read-only run
// writes nothing at all.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>

#include "control/browse_loop.h"
#include "control/commands.h"
#include "screen/keys.h"
#include "support/control_app.h"
#include "support/wwiv_writer.h"

namespace torva::control {
namespace {

namespace fs = std::filesystem;
namespace k = screen::keys;
using test::ControlApp;
using test::MailPacket;

constexpr uint16_t D = packet::kDeletedType;

void Append(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint16_t> Types(const std::string& bytes) {
  std::vector<uint16_t> types;
  for (const auto& item : demo::ParsePacket(bytes)) types.push_back(item.header.mainType);
  return types;
}

int Seen(const ControlApp& t, const std::string& text) {
  return static_cast<int>(std::count(t.terminal.messages.begin(), t.terminal.messages.end(), text));
}

TEST(FollowingThePacket, AppendedItemsAreIndexedCountedAndToldOnce) {
  EXPECT_EQ(NewItemsText(1), "1 new item arrived");
  ControlApp t;
  t.LoadPacket(MailPacket(2));
  std::string expected;
  t.terminal.Then([&] {
    expected = t.PacketBytes("P1.NET") + MailPacket(3).bytes();
    Append(t.NetworkPath("P1.NET"), MailPacket(3).bytes());
  });
  t.WaitFor(21, "3 new items arrived");
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->packet.itemCount(), 5);
    EXPECT_NE(t.Row(9).find("1 of 5"), std::string::npos) << t.Row(9);
  });
  t.terminal.Key(k::kEnd);
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(9).find("5 of 5"), std::string::npos) << t.Row(9);
    expected += MailPacket(1).bytes();
    Append(t.NetworkPath("P1.NET"), MailPacket(1).bytes());
  });
  t.WaitFor(21, "1 new item arrived");
  t.terminal.Then([&] { EXPECT_EQ(t.app->packet.itemCount(), 6); });
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(Seen(t, "3 new items arrived"), 1);
  EXPECT_EQ(t.PacketBytes("P1.NET"), expected);
}

// WWIV's writer holds the packet while it appends an item, header first: the load waits
// for it through the usual tries, then says it could not read the end.  The item is not
// shown deleted, counts nothing for ALT+C, and arrives whole once the writer is done.
TEST(FollowingThePacket, AnItemWwivIsStillWritingIsNeverShownDeleted) {
  ControlApp t;
  t.AddPacket("P1.NET", MailPacket(2));
  const std::string item = MailPacket(1).bytes();
  std::unique_ptr<test::HalfWrittenItem> writer;
  std::string whole;
  t.terminal.Key("x");
  t.terminal.Then([&] {
    whole = t.PacketBytes("P1.NET") + item;
    writer = std::make_unique<test::HalfWrittenItem>(t.NetworkPath("P1.NET"), item, 30);
  });
  t.terminal.Key("\r");
  t.WaitFor(21, "Could not read the end of P1.NET");
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("P1.NET: item #3 not yet complete"), std::string::npos) << t.Line1();
    EXPECT_EQ(t.app->packet.itemCount(), 2);
    EXPECT_EQ(t.app->packet.TotalDeleted(), 0);
  });
  t.terminal.Key("x");
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Key(k::kEnd);
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(9).find("2 of 2"), std::string::npos) << t.Row(9);
    EXPECT_EQ(t.Row(12).find("Deleted"), std::string::npos) << t.Row(12);
  });
  t.terminal.Key(k::Alt('C'));
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Rewrite the current packet?"), std::string::npos) << t.Line1();
    EXPECT_EQ(t.Line2().find("PERMANENTLY"), std::string::npos) << t.Line2();
  });
  t.terminal.Key("n");
  t.terminal.Then([&] { EXPECT_TRUE(writer->Finish()); });
  t.WaitFor(21, "1 new item arrived");
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->packet.itemCount(), 3);
    EXPECT_EQ(t.app->packet.TotalDeleted(), 0);
  });
  t.terminal.Key(k::Alt('X'));
  t.terminal.Key("y");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(t.PacketBytes("P1.NET"), whole);
}

// The writer ends while the load waits for its lock: the packet changed, so the load
// scans it again under the lock, and the first scan's recovery notices never appear.
TEST(FollowingThePacket, ALoadThrownAwaySaysNothingOfItsRepairs) {
  ControlApp t;
  t.AddPacket("P1.NET", MailPacket(2));
  const std::string item = MailPacket(1).bytes();
  std::unique_ptr<test::HalfWrittenItem> writer;
  t.terminal.Key("x");
  t.terminal.Then(
      [&] { writer = std::make_unique<test::HalfWrittenItem>(t.NetworkPath("P1.NET"), item, 30); });
  t.terminal.Key("\r");
  t.terminal.Then([&] { EXPECT_TRUE(writer->Finish()); });  // during the held tries
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->packet.itemCount(), 3);
    EXPECT_EQ(t.app->packet.TotalDeleted(), 0);
    EXPECT_FALSE(t.app->packet.changedFile());
  });
  EXPECT_EQ(t.Run(), 0);
  for (const std::string& m : t.terminal.messages) {
    EXPECT_EQ(m.find("appears to be invalid"), std::string::npos) << m;
    EXPECT_EQ(m.find("Truncating"), std::string::npos) << m;
  }
  // It did wait for the writer.
  EXPECT_EQ(Seen(t, "Opening C:\\WWIV\\WWIVNET\\P1.NET, Tries = 1"), 1);
}

// WWIV replaced the packet before the user's deletion: nothing is written, the line that
// says so (and that the packet is loaded again) stays until a key instead of being
// overwritten by the load, the reload's repairs are shown as a load's are, and the panel
// then shows the new file's size.
TEST(FollowingThePacket, TheChangedLineStaysUntilAKeyAndTheReloadShowsItsSize) {
  for (const bool damaged : {false, true}) {
    SCOPED_TRACE(damaged ? "damaged" : "clean");
    ControlApp t;
    t.LoadPacket(MailPacket(3));
    demo::PacketBuilder now = MailPacket(5);
    if (damaged) now.AddFill(30);  // the reload repairs it, and says so as a load does
    t.terminal.Then([&] {
      const std::string path = t.NetworkPath("P1.NET");
      now.WriteTo(path + ".new");
      fs::rename(path + ".new", path);
    });
    t.terminal.Key(k::Alt('D'));
    t.WaitFor(21, "P1.NET was changed by another program: reloading it, nothing");
    t.terminal.Key(" ");
    if (damaged) {
      t.WaitFor(21, "Unable to recover!  Truncating here [30 bytes skipped].");
      t.terminal.Key(" ");
    }
    t.WaitFor(21, "Use cursor keys");
    t.terminal.Then([&] {
      EXPECT_EQ(t.app->packet.itemCount(), damaged ? 6 : 5);
      EXPECT_EQ(t.app->packet.deletedFound(), damaged ? 1 : 0);
      EXPECT_EQ(t.app->packet.deletedPending(), 0);
      const std::string size = std::to_string(now.bytes().size()) + " Bytes";
      EXPECT_NE(t.Row(7).find(size), std::string::npos) << t.Row(7);
    });
    EXPECT_EQ(t.Run(), 0);
    EXPECT_EQ(t.PacketBytes("P1.NET").size(), now.bytes().size());
  }
}

// network2 marks items handled while the packet is shown: told once, the counts follow
// (what ALT+C would drop), and the item shown is drawn as it is now.
TEST(FollowingThePacket, ItemsMarkedByAnotherProgramAreToldOnce) {
  EXPECT_EQ(MarkedItemsText(1), "1 item was marked handled by another program");
  ControlApp t;
  t.LoadPacket(MailPacket(3));
  t.terminal.Key(k::kUp);
  t.terminal.Then([&] {
    for (const int32_t n : {2, 3})
      EXPECT_TRUE(test::MarkHandled(t.NetworkPath("P1.NET"), t.app->packet.Entry(n).position - 1));
  });
  t.WaitFor(22, "2 items were marked handled by another program");
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->packet.deletedFound(), 2);
    EXPECT_EQ(t.app->packet.deletedPending(), 0);
    EXPECT_NE(t.Row(11).find("[Was 2/0]"), std::string::npos) << t.Row(11);
  });
  t.terminal.Keys({k::kDown, k::kUp});
  t.terminal.Key(k::Alt('C'));
  t.terminal.Then([&] {
    EXPECT_NE(t.Line1().find("Rewrite the current packet?"), std::string::npos) << t.Line1();
  });
  t.terminal.Key("n");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(Seen(t, "2 items were marked handled by another program"), 1);
}

// A WWIV 5 board's packet list follows the board while it is shown: a packet WWIV creates
// appears within a second, one that grows shows its new size, one removed goes, and the bar
// stays on the packet it was on.
TEST(FollowingTheBoard, ThePacketListShowsWhatTheNetworkDirectoryHoldsNow) {
  ControlApp t;
  t.builder.options().layout = demo::BoardLayout::Wwiv5;
  t.AddPacket("P1.NET", MailPacket(1));
  t.AddPacket("P2.NET", MailPacket(1));
  t.terminal.Keys({"x", k::kDown});
  double made = 0;
  fs::path net;
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(10).find("P2.NET"), std::string::npos) << t.Row(10);
    net = fs::path(t.NetworkPath("P1.NET")).parent_path();
    made = t.clock.UnixSeconds();
    MailPacket(1).WriteTo(net / "P0.NET");
  });
  t.WaitFor(9, "P0.NET");
  t.terminal.Then([&] {
    EXPECT_LE(t.clock.UnixSeconds() - made, 1.5);
    EXPECT_NE(t.Row(11).find("P2.NET"), std::string::npos) << t.Row(11);
    Append(net / "P2.NET", MailPacket(2).bytes());
    fs::remove(net / "P1.NET");
  });
  const std::string grown =
      std::to_string(MailPacket(1).bytes().size() + MailPacket(2).bytes().size());
  t.WaitFor(10, grown);
  t.terminal.Then([&] {
    EXPECT_NE(t.Row(10).find("P2.NET"), std::string::npos) << t.Row(10);
    EXPECT_FALSE(t.Shows("P1.NET"));
  });
  // ENTER opens the packet the bar is on: P2.NET with its three items.
  t.terminal.Key("\r");
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] {
    EXPECT_EQ(t.app->packet.itemCount(), 3);
    // Leaving it shows a list read again: a packet made meanwhile is there at once.
    MailPacket(1).WriteTo(net / "P3.NET");
  });
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor pad keys to select packet");
  t.terminal.Then([&] {
    EXPECT_TRUE(t.Shows("P3.NET"));
    EXPECT_NE(t.Row(10).find("P2.NET"), std::string::npos) << t.Row(10);
  });
  EXPECT_EQ(t.Run(), 0);
}

// The user's deletion was written before the other program took the packet; giving it
// up must neither rewrite nor recreate what that program left.
TEST(FollowingThePacket, APacketRemovedReplacedOrShortenedIsGivenUpUnwritten) {
  struct Case {
    const char* how;
    std::function<void(const std::string&)> act;
  };
  const Case cases[] = {
      {"removed", [](const std::string& path) { fs::remove(path); }},
      {"replaced",
       [](const std::string& path) {
         MailPacket(1).WriteTo(path + ".new");
         fs::rename(path + ".new", path);
       }},
      {"shortened",
       [](const std::string& path) { fs::resize_file(path, fs::file_size(path) - 34); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    ControlApp t;
    t.AddPacket("P2.NET", MailPacket(1));
    t.LoadPacket(MailPacket(3));
    t.terminal.Key(k::Alt('D'));
    std::string left;
    t.terminal.Then([&] {
      c.act(t.NetworkPath("P1.NET"));
      if (t.FileExists("P1.NET")) left = t.PacketBytes("P1.NET");
    });
    t.WaitFor(21, std::string("P1.NET was ") + c.how + " by another program");
    t.terminal.Key("x");
    t.WaitFor(21, "Use cursor pad keys to select packet");
    t.terminal.Then([&] {
      EXPECT_FALSE(t.FileExists("P1.TRV"));
      EXPECT_EQ(t.app->board.packets.size(), left.empty() ? 1u : 2u);
    });
    EXPECT_EQ(t.Run(), 0);
    EXPECT_EQ(t.FileExists("P1.NET"), !left.empty());
    if (!left.empty()) {
      EXPECT_EQ(t.PacketBytes("P1.NET"), left);
    }
  }
}

// Items that WWIV's own programs marked deleted are theirs to clean up: leaving asks no
// rewrite question unless the user deleted, restored or truncated since the load.
TEST(LeavingAPacket, OnlyTheUsersOwnChangesAskForTheRewrite) {
  struct Case {
    std::vector<std::string> keys;
    const char* question;  // on line 2 once the keys are in
    std::vector<uint16_t> after;
  };
  const Case cases[] = {
      {{k::kEsc}, nullptr, {2, D, 2}},
      {{k::Alt('X')}, nullptr, {2, D, 2}},
      {{k::Alt('D'), k::Alt('R'), k::kEsc}, "Are you sure you want to change packets?", {2, 2}},
      {{k::kEnd, k::Alt('D'), k::Alt('X')}, "Are you sure you want to exit TORVA?", {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.back() + std::to_string(c.keys.size()));
    demo::PacketBuilder p = MailPacket(1);
    p.AddItem(demo::PacketBuilder::Header(D), "handled by network2");
    const auto mail = demo::ParsePacket(MailPacket(1).bytes()).front();
    p.AddItem(mail.header, mail.text);
    ControlApp t;
    t.AddPacket("P2.NET", MailPacket(1));
    t.LoadPacket(p);
    std::string before;
    t.terminal.Then([&] { before = t.PacketBytes("P1.NET"); });
    for (const std::string& key : c.keys) t.terminal.Key(key);
    t.terminal.Then([&] {
      if (c.question) {
        EXPECT_NE(t.Line1().find("PERMANENTLY deleted!"), std::string::npos) << t.Line1();
        EXPECT_NE(t.Line2().find(c.question), std::string::npos) << t.Line2();
      } else {
        EXPECT_EQ(t.Line1().find("PERMANENTLY"), std::string::npos) << t.Line1();
      }
    });
    t.terminal.Key("y");
    EXPECT_EQ(t.Run(), 0);
    EXPECT_EQ(Types(t.PacketBytes("P1.NET")), c.after);
    if (!c.question) {
      EXPECT_EQ(t.PacketBytes("P1.NET"), before);
    }
  }
}

// A packet with bytes that a normal load would repair, shown read-only: the repair stays
// in memory, the index in the private directory, and every edit is refused.
TEST(ReadOnly, EveryEditingKeyIsRefusedAndNothingIsWritten) {
  for (const bool fromEnvironment : {false, true}) {
    SCOPED_TRACE(fromEnvironment ? "TORVA_READONLY=1" : "/READONLY");
    demo::PacketBuilder p = MailPacket(2);
    p.AddFill(30);
    p.AddItem(demo::PacketBuilder::Header(D), "deleted before");
    ControlApp t;
    t.AddPacket("P1.NET", p);
    t.terminal.Keys({"x", "\r"});
    t.WaitFor(21, "Use cursor keys");
    std::string before;
    t.terminal.Then([&] {
      before = t.PacketBytes("P1.NET");
      EXPECT_EQ(before, p.bytes());
      EXPECT_NE(t.Row(1).find("╡ READ-ONLY ╞"), std::string::npos) << t.Row(1);
      EXPECT_FALSE(t.FileExists("P1.TRV"));
      // The private index has no name: there is nothing a kill could leave behind.
      EXPECT_FALSE(fs::exists(t.app->state.indexDir + "P1.TRV"));
      const int fd = t.app->files.Descriptor(t.app->packet.indexFile());
      EXPECT_TRUE(
          fs::read_symlink("/proc/self/fd/" + std::to_string(fd)).string().ends_with(" (deleted)"));
      t.tones.Clear();
    });
    // The command menu runs the same commands, so its choices are refused as well.
    const std::vector<std::string> editing[] = {{k::Alt('D')},  {k::Alt('R')},  {k::Alt('T')},
                                                {k::Ctrl('D')}, {k::Ctrl('R')}, {k::Alt('C')},
                                                {k::kF2, "D"},  {k::kF2, "C"}};
    int refused = 0;
    for (const auto& keys : editing) {
      for (const std::string& key : keys) t.terminal.Key(key);
      t.terminal.Then([&] {
        ++refused;
        EXPECT_NE(t.Line1().find(kReadOnlyText), std::string::npos) << t.Line1();
        EXPECT_EQ(t.tones.Los(), refused);
      });
      t.terminal.Key("x");
    }
    t.terminal.Key(k::kEsc);
    t.WaitFor(21, "Use cursor pad keys to select packet");
    if (fromEnvironment) ::setenv("TORVA_READONLY", "1", 1);
    EXPECT_EQ(t.Run(fromEnvironment ? "" : "/READONLY"), 0);
    ::unsetenv("TORVA_READONLY");
    EXPECT_EQ(refused, 8);
    EXPECT_EQ(t.PacketBytes("P1.NET"), p.bytes());
    EXPECT_NE(t.console.text.find("Read-only: no packet will be written"), std::string::npos);
  }
}

// A packet that may not be written (here another user's link to a file of root's, which
// root makes in the test) loads as a read-only one: the repair stays in memory, the
// line says why once, the frame shows READ-ONLY and every edit is refused with that line.
TEST(ReadOnly, APacketThatMayNotBeWrittenLoadsReadOnly) {
  if (::geteuid() != 0) GTEST_SKIP() << "another user's link needs root to make";
  demo::PacketBuilder p = MailPacket(2);
  p.AddFill(30);
  ControlApp t;
  t.AddPacket("REAL.DAT", p);
  t.Make();  // the board on disk, for the link beside the packet
  const std::string real = t.NetworkPath("REAL.DAT");
  const std::string link = (fs::path(real).parent_path() / "P1.NET").string();
  ASSERT_EQ(::symlink(real.c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), 4321, 4321), 0);
  const std::string line = "P1.NET: a symbolic link of another user: nothing can be changed";
  t.terminal.Keys({"x", "\r"});
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] {
    EXPECT_NE(t.Line2().find(line), std::string::npos) << t.Line2();
    EXPECT_NE(t.Row(1).find("╡ READ-ONLY ╞"), std::string::npos) << t.Row(1);
    EXPECT_FALSE(t.FileExists("P1.TRV"));
  });
  for (const std::string& key : {k::Alt('D'), k::Alt('C')}) {
    t.terminal.Key(key);
    t.terminal.Then([&] { EXPECT_NE(t.Line1().find(line), std::string::npos) << t.Line1(); });
    t.terminal.Key("x");
  }
  t.terminal.Key(k::kEsc);
  t.WaitFor(21, "Use cursor pad keys to select packet");
  t.terminal.Then([&] { EXPECT_EQ(t.Row(1).find("READ-ONLY"), std::string::npos) << t.Row(1); });
  EXPECT_EQ(t.Run(""), 0);
  EXPECT_EQ(t.PacketBytes("REAL.DAT"), p.bytes());
}

}  // namespace
}  // namespace torva::control
