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
