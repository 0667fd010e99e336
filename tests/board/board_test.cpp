// Network and packet discovery over boards written by the board builder, in both the
// DOS-copied and the WWIV 5 layout, and over damaged WWIV files.
#include "board/board.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "board/node_table.h"
#include "board/regions.h"
#include "common/cp437.h"
#include "common/errors.h"
#include "demo/demo_board.h"
#include "packet/packet_format.h"
#include "packet/scan.h"
#include "support/board_fixture.h"
#include "support/files_lock_holder.h"

namespace torva::board {
namespace {

using test::BoardFixture;
using test::SmallPacket;
using Strings = std::vector<std::string>;

// "network name:file name" of every packet, in table order.
Strings Listing(const Board& board) {
  Strings out;
  // Network numbers start at 1: p.network goes to Network() as it is, and the first network of the
  // table is Network(1).
  for (const auto& p : board.packets) out.push_back(board.Network(p.network).name + ":" + p.name);
  return out;
}

// The quotient is rounded half to even, and a count whose records would reach past the end of the
// file is refused. So 250 / 100 = 2.5 gives 2, while 260 / 100 = 2.6 rounds to 3, needs 300 bytes
// and gives nullopt. With 68-byte records the halves show the even rule: 714 bytes are 10.5, give
// 10 and pass; 782 bytes are 11.5, round to 12 and fail. A file shorter than half a record counts
// as 0, not as an error.
TEST(RecordCountTest, RoundsHalfToEvenAndRejectsFragments) {
  struct Case {
    uint64_t size;
    uint32_t record;
    std::optional<uint32_t> want;
  };
  const Case cases[] = {
      {250, 100, 2},          {260, 100, std::nullopt},
      {40, 100, 0},           {0, 100, 0},
      {68 * 10 + 20, 68, 10}, {68 * 10 + 40, 68, std::nullopt},
      {68 * 10 + 34, 68, 10}, {68 * 11 + 34, 68, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(RecordCount(c.size, c.record), c.want) << c.size;
}

// The form of the directory itself picks the separator, and the current directory lends at most
// its drive letter: DATA under C:\WWIV becomes C:DATA\, without the WWIV part. With a POSIX
// current directory there is no drive to lend, so DATA gets just its backslash. A bare drive and
// an empty string come back unchanged, since a separator added to either would turn it into a root
// directory.
TEST(NormaliseDirTest, DosPathsGetSeparatorAndDrivePosixKeepTheirForm) {
  struct Case {
    const char* dir;
    const char* current;
    const char* want;
  };
  const Case cases[] = {
      {"C:\\WWIV\\DATA", "C:\\WWIV", "C:\\WWIV\\DATA\\"},
      {"C:\\WWIV\\DATA\\", "/home/bbs", "C:\\WWIV\\DATA\\"},
      {"D:", "C:\\WWIV", "D:"},
      {"DATA", "C:\\WWIV", "C:DATA\\"},
      {"\\WWIV\\DATA", "C:\\", "C:\\WWIV\\DATA\\"},
      {"DATA", "/srv/bbs", "DATA\\"},
      {"data/", "/srv/bbs", "data/"},
      {"/srv/bbs/data", "/srv/bbs", "/srv/bbs/data/"},
      {"", "C:\\WWIV", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(NormaliseDir(c.dir, c.current), c.want) << c.dir;
  // WithSeparator has no current directory to go by, so the separators already in the path decide
  // which one is appended.
  EXPECT_EQ(WithSeparator("C:\\WWIV\\NET"), "C:\\WWIV\\NET\\");
  EXPECT_EQ(WithSeparator("net/wwivnet"), "net/wwivnet/");
}

TEST(ReadConfigTest, ReadsTheThreeFieldsOfBothLayouts) {
  BoardFixture f;
  demo::BoardBuilder dos;
  // 40001 is above 32767, so a node number read as a signed 16-bit value would come out negative
  // and fail the check below.
  dos.options().systemNode = 40001;
  dos.Write(f.dir.path());
  const BoardConfig config = f.Config();
  EXPECT_EQ(config.dataDir, "C:\\WWIV\\DATA\\");
  EXPECT_EQ(config.gfilesDir, "C:\\WWIV\\GFILES\\");
  EXPECT_EQ(config.systemNode, 40001u);
  // Comparing the whole list, not just searching it, also proves that reading the config prints
  // nothing else.
  EXPECT_EQ(f.io.console_out, Strings{common::Cp("■ Reading CONFIG.DAT\r\n")});

  BoardFixture g;
  demo::BoardBuilder({.layout = demo::BoardLayout::Wwiv5}).Write(g.dir.path());
  // Without a config.dat in the directory, the values below can come from config.json alone.
  EXPECT_FALSE(std::filesystem::exists(g.dir / "config.dat"));
  const BoardConfig five = g.Config();
  EXPECT_EQ(five.kind, common::BoardKind::Wwiv5);
  EXPECT_EQ(five.dataDir, "data/");
  EXPECT_EQ(five.gfilesDir, "gfiles/");
  EXPECT_EQ(five.systemNode, 0u);
  EXPECT_EQ(g.io.console_out, Strings{common::Cp("■ Reading config.json\r\n")});
}

TEST(ReadConfigTest, MissingOrTruncatedConfigIsReportedNotRead) {
  BoardFixture f;
  BoardConfig config;
  EXPECT_EQ(ReadConfig(f.files, f.io, "/", config), ConfigOutcome::Missing);
  EXPECT_EQ(f.io.console_out, Strings{"\r\nError: Unable to locate or open CONFIG.DAT!\r\n"});

  // 955 is the boundary: one byte less than the smallest file the garbage test below gets
  // accepted. An empty file counts as corrupt, not as missing.
  for (size_t size : {size_t{0}, size_t{300}, size_t{955}}) {
    BoardFixture g;
    g.dir.Write("CONFIG.DAT", std::string(size, 'x'));
    EXPECT_EQ(ReadConfig(g.files, g.io, "/", config), ConfigOutcome::Corrupt) << size;
    EXPECT_TRUE(g.io.Saw("Error: CONFIG.DAT appears to be corrupt!")) << size;
  }
}

TEST(ReadConfigTest, GarbageDirectoriesLeadNowhereButDoNotFail) {
  // The fixed seed gives the same 40 files on each run, so a failing round can be repeated.
  std::mt19937 random(77);
  for (int round = 0; round < 40; ++round) {
    BoardFixture f;
    // Sizes run from 956 to 1155, so each file is long enough to be read and its contents alone
    // are put to the test.
    std::string bytes(956 + random() % 200, '\0');
    for (char& c : bytes) c = static_cast<char>(random() % 256);
    // Odd rounds place a NUL at an offset from 204 to 284, which random bytes alone would seldom
    // do at a useful spot.
    if (round % 2) bytes[204 + random() % 81] = '\0';  // a short directory now and then
    f.dir.Write("CONFIG.DAT", bytes);
    BoardConfig config;
    // Directory contents are not judged here: a long enough file is Read, and nonsense paths show
    // up later as NoNetworks, without an entry in errors.
    ASSERT_EQ(ReadConfig(f.files, f.io, "/", config), ConfigOutcome::Read);
    Board board;
    EXPECT_EQ(FindPacks(f.files, f.io, config, false, board), FindPacksOutcome::NoNetworks);
    EXPECT_TRUE(f.io.errors.empty());
  }
}

// Within a network the length of the name counts before its letters: p1.net (6), p10.net (7),
// dead.net (8), although d sorts before p. Names come out in lower case because the builder writes
// DOS files that way unless upperCaseFiles is set.
TEST(FindPacksTest, SortsByNetworkNameThenShorterNamesFirst) {
  BoardFixture f;
  demo::BoardBuilder b;
  auto& wwiv = b.AddNetwork("WWIVnet", 1, "WWIVNET");
  for (const char* name : {"P10.NET", "DEAD.NET", "P1.NET"}) wwiv.AddPacket(name, SmallPacket());
  b.AddNetwork("FILEnet", 7, "FILENET").AddPacket("LOCAL.NET", SmallPacket(2));
  Board board;
  ASSERT_EQ(f.Find(b, board), FindPacksOutcome::Found);
  EXPECT_EQ(Listing(board), (Strings{"FILEnet:local.net", "WWIVnet:p1.net", "WWIVnet:p10.net",
                                     "WWIVnet:dead.net"}));
  // Two items of 24 bytes each, the size of one SmallPacket item.
  EXPECT_EQ(board.packets[0].size, 48u);
  // Sorting moves packets, not networks: FILEnet is listed first but keeps number 2, its place in
  // the network table. Packets and networks must therefore not be matched by their order in the
  // listing.
  EXPECT_EQ(board.packets[0].network, 2);
  EXPECT_EQ(board.Network(2).directory, "C:\\WWIV\\FILENET\\");
  EXPECT_EQ(f.io.console_out, (Strings{common::Cp("■ Reading CONFIG.DAT\r\n"),
                                       common::Cp("■ Reading NETWORKS.DAT\r\n"),
                                       common::Cp("■ Searching for packets\r\n")}));
}

// The digits after the S must form a whole number in range, so S0 and S65536 fall just outside it
// and SOMETHING and SUBS have no number at all. The rule covers .HLD as well as .NET.
TEST(FindPacksTest, SFilesNeedANodeNumberFrom1To65535) {
  BoardFixture f;
  demo::BoardBuilder b;
  auto& net = b.AddNetwork("WWIVnet", 1, "NET");
  for (const char* name : {"S12.NET", "S0.NET", "SOMETHING.NET", "S65535.NET", "S65536.NET",
                           "SUBS.NET", "S3.HLD", "SUBS.LST"})
    net.AddPacket(name, SmallPacket());
  Board board;
  ASSERT_EQ(f.Find(b, board), FindPacksOutcome::Found);
  EXPECT_EQ(Listing(board), (Strings{"WWIVnet:s3.hld", "WWIVnet:s12.net", "WWIVnet:s65535.net"}));
}

TEST(FindPacksTest, NetworkDirectoryWithoutBackslashGetsOne) {
  BoardFixture f;
  // The stored directories lack their final backslash, so a file name joined to one directly would
  // give a wrong path; the search has to add it first.
  demo::BoardBuilder b({.dosTrailingSlash = false, .dosRoot = "C:\\WWIV\\"});
  b.AddNetwork("WWIVnet", 1, "NET").AddPacket("DEAD.NET", SmallPacket());
  Board board;
  ASSERT_EQ(f.Find(b, board), FindPacksOutcome::Found);
  EXPECT_EQ(board.Network(1).directory, "C:\\WWIV\\NET\\");
  EXPECT_EQ(Listing(board), Strings{"WWIVnet:dead.net"});
}

TEST(FindPacksTest, Wwiv5BoardWithRelativeAndAbsoluteDirectories) {
  // Both forms must give the same listing; they differ in the directory alone, which starts with a
  // slash when it is absolute.
  for (bool absolute : {false, true}) {
    BoardFixture f;
    demo::BoardBuilder b({.layout = demo::BoardLayout::Wwiv5, .absolutePaths = absolute});
    auto& net = b.AddNetwork("wwivnet", 1234, "net/wwivnet");
    net.AddPacket("p0-1234-1.net", SmallPacket(3));
    net.AddPacket("s12.net", SmallPacket());
    net.AddPacket("local.net", SmallPacket());
    b.AddNetwork("fidonet", 9, "net/fido").AddPacket("dead.net", SmallPacket());
    Board board;
    ASSERT_EQ(f.Find(b, board), FindPacksOutcome::Found) << absolute;
    // Length decides again: s12.net (7), local.net (9), p0-1234-1.net (13).
    EXPECT_EQ(Listing(board), (Strings{"fidonet:dead.net", "wwivnet:s12.net", "wwivnet:local.net",
                                       "wwivnet:p0-1234-1.net"}));
    EXPECT_EQ(board.Network(1).node, 1234);
    const std::string dir = board.Network(1).directory;
    EXPECT_EQ(dir.back(), '/');
    EXPECT_EQ(dir.front() == '/', absolute);
  }
}

TEST(FindPacksTest, BbsdataAloneGivesOneNetworkWithTheBoardsNode) {
  BoardFixture f;
  // With no NETWORKS.DAT, the single network takes its node from the board's config (77, not the 0
  // given to AddNetwork), its directory from the data directory, and an empty name, hence the bare
  // colon in the listing.
  demo::BoardBuilder b({.networksDat = false, .systemNode = 77});
  auto& net = b.AddNetwork("", 0, "");
  net.nodes.push_back(demo::MakeNode(77, "213-555-1212", "Home"));
  net.AddPacket("P1.NET", SmallPacket());
  Board board;
  ASSERT_EQ(f.Find(b, board), FindPacksOutcome::Found);
  ASSERT_EQ(board.networks.size(), 1u);
  EXPECT_EQ(board.Network(1).name, "");
  EXPECT_EQ(board.Network(1).directory, "C:\\WWIV\\DATA\\");
  EXPECT_EQ(board.Network(1).node, 77);
  EXPECT_EQ(Listing(board), Strings{":p1.net"});
}

// The sizes follow the RecordCount rule with 100-byte records: 250 bytes keep two networks and
// drop the half record of THREE, 260 bytes would need a third whole record. 40 bytes count as zero
// records, which is reported as corrupt too, not taken as an empty list.
TEST(FindPacksTest, NetworksDatSizes) {
  struct Case {
    size_t size;
    FindPacksOutcome want;
  };
  for (const Case c :
       {Case{250, FindPacksOutcome::Found}, Case{260, FindPacksOutcome::NetworksCorrupt},
        Case{40, FindPacksOutcome::NetworksCorrupt}}) {
    BoardFixture f;
    demo::BoardBuilder b;
    b.AddNetwork("ONE", 1, "ONE").AddPacket("DEAD.NET", SmallPacket());
    b.AddNetwork("TWO", 2, "TWO").AddPacket("DEAD.NET", SmallPacket());
    b.AddNetwork("THREE", 3, "THREE").AddPacket("DEAD.NET", SmallPacket());
    // The board is written here and FindPacks called directly, so that the file can be cut between
    // the writing and the search.
    b.Write(f.dir.path());
    std::filesystem::resize_file(f.dir / "data/networks.dat", c.size);
    Board board;
    EXPECT_EQ(FindPacks(f.files, f.io, f.Config(), false, board), c.want) << c.size;
    if (c.want == FindPacksOutcome::Found) {
      EXPECT_EQ(Listing(board), (Strings{"ONE:dead.net", "TWO:dead.net"}));
    } else {
      // A failed read leaves nothing half filled in the board.
      EXPECT_TRUE(board.networks.empty() && board.packets.empty());
      EXPECT_EQ(f.io.console_out.back(), "\r\nError: NETWORKS.DAT appears to be corrupt!\r\n");
    }
  }
}

TEST(FindPacksTest, CorruptNetworksDatOnScreenClearsLineTwoAndPauses) {
  BoardFixture f;
  demo::BoardBuilder b;
  b.AddNetwork("ONE", 1, "ONE");
  b.Write(f.dir.path());
  // 160 bytes are 1.6 records: rounded to 2 they would need 200, so the size alone makes the file
  // corrupt.
  f.dir.Write("data/networks.dat", std::string(160, '\xff'));
  // The config is read before the search, and its notice does not go to messages, so the exact
  // list below holds the search's own lines.
  const BoardConfig config = f.Config();
  Board board;
  EXPECT_EQ(FindPacks(f.files, f.io, config, true, board), FindPacksOutcome::NetworksCorrupt);
  EXPECT_EQ(f.io.messages, (Strings{"1c|Reading NETWORKS.DAT", "2|",
                                    "1c|Error: NETWORKS.DAT appears to be corrupt!", "2|"}));
  EXPECT_EQ(f.io.delays, std::vector<double>{15});
}

TEST(FindPacksTest, NetworksDatHeldByAnotherProgramIsUnopenable) {
  BoardFixture f;
  demo::BoardBuilder b;
  b.AddNetwork("ONE", 1, "ONE").AddPacket("DEAD.NET", SmallPacket());
  b.Write(f.dir.path());
  // Reading the config before the lock is taken keeps the failure to NETWORKS.DAT.
  const BoardConfig config = f.Config();
  // The lock lasts as long as holder lives, so it must stay in scope until FindPacks has given up.
  test::FilesLockHolder holder(f.dir / "data/networks.dat",
                               test::FilesLockHolder::Kind::FlockExclusive);
  // Without the lock the file would open normally and the checks below would fail for a misleading
  // reason.
  ASSERT_TRUE(holder.locked());
  Board board;
  EXPECT_EQ(FindPacks(f.files, f.io, config, false, board), FindPacksOutcome::NetworksUnopenable);
  EXPECT_TRUE(board.networks.empty() && board.packets.empty());
  // A file in use is tried repeatedly; the notice with the count 5 must appear before the final
  // error.
  EXPECT_TRUE(f.io.Saw("Opening " + config.dataDir + "NETWORKS.DAT, Tries = 5"));
  EXPECT_EQ(f.io.console_out.back(), "\r\nError: Unable to open NETWORKS.DAT!\r\n");
}

TEST(FindPacksTest, GarbageNetworkRecordsFindNothingButDoNotFail) {
  BoardFixture f;
  demo::BoardBuilder b;
  b.Write(f.dir.path());
  std::string junk(300, '\0');
  // 37 is odd, so the bytes pass through all 256 values before they repeat, starting 11, 48, 85.
  // The result is the same on each run.
  for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<char>(i * 37 + 11);
  f.dir.Write("data/networks.dat", junk);
  Board board;
  // 300 bytes divide evenly into three records, so the file is accepted and three networks enter
  // the table; their nonsense directories merely hold no packets. Compare NetworksCorrupt, which
  // depends on the size.
  EXPECT_EQ(FindPacks(f.files, f.io, f.Config(), false, board), FindPacksOutcome::NoPackets);
  EXPECT_EQ(board.networks.size(), 3u);
  EXPECT_TRUE(f.io.errors.empty());
}

TEST(FindPacksTest, EveryPacketTooSmallEndsTheSearch) {
  for (bool onScreen : {false, true}) {
    BoardFixture f;
    demo::BoardBuilder b;
    auto& net = b.AddNetwork("WWIVnet", 1, "NET");
    // 23 bytes is one short of the smallest packet, a single 24-byte item.
    net.AddFile("P1.NET", std::string(23, '\0'));
    net.AddFile("DEAD.NET", "");
    Board board;
    EXPECT_EQ(f.Find(b, board, onScreen), FindPacksOutcome::NoPackets);
    EXPECT_TRUE(board.packets.empty());
    // The outcome is the same either way; on screen the notice also waits for a key, since it
    // would otherwise vanish with the screen.
    if (onScreen) {
      EXPECT_TRUE(f.io.Saw("1c|No readable packets found - Exiting"));
      EXPECT_TRUE(f.io.Saw("2c|Press any key..."));
    } else {
      EXPECT_EQ(f.io.console_out.back(), common::Cp("■ No readable packets found - Exiting\r\n"));
    }
  }
}

// One undersized file costs just its own entry; NoPackets needs all of them to fail.
TEST(FindPacksTest, SmallFilesAreDroppedAndTheRestKept) {
  BoardFixture f;
  demo::BoardBuilder b;
  auto& net = b.AddNetwork("WWIVnet", 1, "NET");
  net.AddFile("P1.NET", std::string(23, '\0'));
  net.AddPacket("P2.NET", SmallPacket());
  Board board;
  ASSERT_EQ(f.Find(b, board), FindPacksOutcome::Found);
  EXPECT_EQ(Listing(board), Strings{"WWIVnet:p2.net"});
}

TEST(FindPacksTest, NoNetworksAtAll) {
  BoardFixture f;
  // No NETWORKS.DAT and, unlike the single-network test above, no network added to the builder
  // either.
  demo::BoardBuilder b({.networksDat = false});
  Board board;
  EXPECT_EQ(f.Find(b, board), FindPacksOutcome::NoNetworks);
  EXPECT_EQ(f.io.console_out.back(), "\r\nError: No WWIV-type networks found!\r\n");
}

TEST(FindPacksTest, UpperCaseDosBoardIsFoundToo) {
  BoardFixture f;
  demo::BoardBuilder b({.upperCaseFiles = true});
  b.AddNetwork("WWIVnet", 1, "WWIVNET").AddPacket("P1.NET", SmallPacket());
  Board board;
  ASSERT_EQ(f.Find(b, board), FindPacksOutcome::Found);
  // The listed name keeps the case found on disk, and the path built from it must still open,
  // which the size of 24 bytes confirms.
  EXPECT_EQ(Listing(board), Strings{"WWIVnet:P1.NET"});
  EXPECT_EQ(f.files.FSize(board.PacketPath(board.packets[0])), 24u);
}

}  // namespace
}  // namespace torva::board

namespace torva::board {
namespace {

// The demo board: what FindPacks offers, and that its packets are what they claim to be.
class DemoBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    demo::WriteDemoBoard(f.dir.path(), kNow);
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on a filled
    // board.
    ASSERT_EQ(FindPacks(f.files, f.io, f.Config(), false, board), FindPacksOutcome::Found);
  }
  std::string Bytes(const PacketEntry& p) {
    // PacketPath gives the board's own DOS path, which the resolver turns into the real file in
    // the temporary directory.
    return demo::ReadWholeFile(f.resolver.Resolve(board.PacketPath(p)));
  }
  // A fixed time, 100 days of 86400 seconds past the base value, keeps the demo board independent
  // of the clock.
  static constexpr int64_t kNow = 946684800 + 86400 * 100;
  BoardFixture f;
  Board board;
};

TEST_F(DemoBoardTest, OffersEveryPacketButTheTooSmallOne) {
  EXPECT_EQ(Listing(board), (Strings{"GWARnet:LOCAL.NET", "GWARnet:S40001.NET", "IceNET:P1.NET",
                                     "IceNET:P0-40-1.NET", "IceNET:UNWANTED.NET", "WWIVnet:P1.NET",
                                     "WWIVnet:P2.NET", "WWIVnet:S12.NET", "WWIVnet:DEAD.NET",
                                     "WWIVnet:CHECK.NET", "WWIVnet:LOCAL.NET"}));
  // P3.NET exists on disk but is missing from the listing above, so it was left out by the search
  // and not by the writer.
  EXPECT_TRUE(f.files.Exists("C:\\WWIV\\WWIVNET\\P3.NET"));
  EXPECT_TRUE(f.files.Exists("C:\\WWIV\\WWIVNET\\SUBS.LST"));
  EXPECT_TRUE(f.files.Exists("C:\\WWIV\\DATA\\REGIONS.DAT"));
}

TEST_F(DemoBoardTest, PacketsAreValidExceptTheDamagedAndCompressedOnes) {
  int items = 0;
  for (const auto& p : board.packets) {
    const std::string bytes = Bytes(p);
    // The packet that starts with this marker has no plain item headers at its start, so it is
    // checked by its first four bytes and never parsed.
    if (p.name == "P2.NET") {
      EXPECT_EQ(bytes.substr(0, 4), "\xfe\xff\xfe\xff");
      continue;
    }
    if (p.name == "CHECK.NET") continue;
    const auto parsed = demo::ParsePacket(bytes);
    // Positions count from 1. A packet of one 24-byte item therefore starts at 1 and ends at 25,
    // which is its size plus one.
    int64_t end = 1;
    for (auto item : parsed) {
      EXPECT_TRUE(packet::Validate(item.header, item.position, static_cast<int64_t>(bytes.size()),
                                   p.name, nullptr)
                      .valid)
          << p.name << " @" << item.position;
      end = item.position + item.header.ItemSize();
      ++items;
    }
    // The last item has to end exactly at the end of the file; leftover bytes or a length running
    // past it would break the equality.
    EXPECT_EQ(end, static_cast<int64_t>(bytes.size()) + 1) << p.name;
  }
  // Guards against a loop that passes because it found next to nothing to validate.
  EXPECT_GE(items, 50);
}

TEST_F(DemoBoardTest, DamagedPacketRecoversEveryWay) {
  packet::LoadedPacket packet(f.files, f.io, f.clock);
  const auto it = std::find_if(board.packets.begin(), board.packets.end(),
                               [](const PacketEntry& p) { return p.name == "CHECK.NET"; });
  ASSERT_NE(it, board.packets.end());
  // The index goes to the temporary directory, and dryRun is set for the scan, so the recovery is
  // judged by its messages and the item count.
  ASSERT_TRUE(packet.Scan(board.Network(it->network).directory, it->name,
                          {.ownNode = 2050, .dryRun = true, .indexDirectory = f.dir.path() + "/"}));
  // One message for each way out of damage: resuming at a later item, deleting one, and cutting
  // off a tail in which no further item is found.
  EXPECT_TRUE(f.io.Saw("Recovery successful @"));
  EXPECT_TRUE(f.io.Saw("has been deleted by error recovery!"));
  EXPECT_TRUE(f.io.Saw("Unable to recover!  Truncating here [24 bytes skipped]."));
  EXPECT_EQ(packet.itemCount(), 6);
  packet.Close();
}

TEST_F(DemoBoardTest, NodeListsOneUnsortedOneAboveSigned16Bits) {
  board::NodeTable table;
  for (int n = 1; n <= 3; ++n) {
    // Clearing first ties the sorting notice to the network read in this round; a notice left from
    // an earlier one would count for the wrong network.
    f.io.messages.clear();
    ASSERT_TRUE(board::ReadNet(f.files, f.io, board.Network(n).directory, table));
    EXPECT_GE(table.N(), 60);
    EXPECT_EQ(f.io.Saw("Sorting node number data"), board.Network(n).name == "IceNET");
    // FindNode returns 0 for a node that is not in the table, so entries are numbered from 1.
    EXPECT_NE(board::FindNode(table, board.Network(n).node), 0) << n;
  }
  // The table is reused, so this looks in the list of network 3, the last one read. 65001 would
  // turn negative as a signed 16-bit number.
  EXPECT_NE(board::FindNode(table, 65001), 0);
  board::RegionTable regions;
  board::ReadRegions(f.files, f.io, "C:\\WWIV\\DATA\\", regions);
  EXPECT_EQ(regions[board::FindRegion(regions, "416")].DescriptionText(), "Ontario, Canada");
}

// The --wwiv5 demo is a WWIV 5.9 board: no CONFIG.DAT, UTC dates, WWIV 5's node flags,
// and one item of each kind only WWIV 5 writes.
TEST(DemoBoardWriteTest, Wwiv5DemoIsAWwiv5Board) {
  BoardFixture f;
  const int64_t local = 946684800 + 86400 * 100;
  demo::WriteDemoBoard(f.dir.path(), local, demo::BoardLayout::Wwiv5);
  EXPECT_FALSE(std::filesystem::exists(f.dir / "config.dat"));
  const BoardConfig config = f.Config();
  ASSERT_EQ(config.kind, common::BoardKind::Wwiv5);
  Board board;
  ASSERT_EQ(FindPacks(f.files, f.io, config, false, board), FindPacksOutcome::Found);
  EXPECT_TRUE(f.io.Saw("Reading networks.json"));
  const auto p5 = std::find_if(board.packets.begin(), board.packets.end(),
                               [](const PacketEntry& p) { return p.name == "p5.net"; });
  ASSERT_NE(p5, board.packets.end());
  const auto items =
      demo::ParsePacket(demo::ReadWholeFile(f.resolver.Resolve(board.PacketPath(*p5))));
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].header.mainType, 1);
  EXPECT_EQ(items[0].header.method, 0);
  // The length is above 40 KiB, which matters below: the DOS rules refuse this item and the WWIV 5
  // rules take it.
  EXPECT_GT(items[1].header.length, 40 * 1024);
  EXPECT_EQ(items[2].header.toSystem, 0);
  EXPECT_EQ(items[2].header.fromUser, 65535);
  const std::string bytes = demo::ReadWholeFile(f.resolver.Resolve(board.PacketPath(*p5)));
  for (size_t i = 0; i < items.size(); ++i) {
    // Each round works on its own copy of the header, leaving the parsed items unchanged.
    auto header = items[i].header;
    const auto size = static_cast<int64_t>(bytes.size());
    EXPECT_TRUE(packet::Validate(header, items[i].position, size, "p5.net", nullptr,
                                 common::BoardKind::Wwiv5)
                    .valid)
        << i;
    // The net update and the long mail are what a DOS board's rules refuse.
    EXPECT_EQ(packet::Validate(header, items[i].position, size, "p5.net", nullptr).valid, i == 2)
        << i;
  }
  const char* oldZone = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer from getenv. Afterwards oldZone
  // serves just to tell an unset TZ from an empty one.
  const std::string zone = oldZone ? oldZone : "";
  ::setenv("TZ", "UTC0", 1);
  ::tzset();
  // DemoBoard runs once under each zone with the same local value, so any difference in the dates
  // comes from the zone. The sign in a POSIX TZ is reversed: -5 means five hours east of UTC.
  auto utc = demo::DemoBoard(local, demo::BoardLayout::Wwiv5);
  ::setenv("TZ", "<+05>-5", 1);
  ::tzset();
  auto east = demo::DemoBoard(local, demo::BoardLayout::Wwiv5);
  // The zone belongs to the whole process, so it is put back before the checks; a variable that
  // was unset is removed again, not left empty.
  oldZone ? ::setenv("TZ", zone.c_str(), 1) : ::unsetenv("TZ");
  ::tzset();
  // The date is returned by value, since the parsed items are a temporary that is gone after this
  // statement.
  const auto dateOf = [](demo::BoardBuilder& b) {
    return demo::ParsePacket(b.networks().front().files.front().bytes).front().header.date;
  };
  // Noon in the eastern zone is 07:00 UTC, so its stored date is 5 * 3600 = 18000 seconds smaller.
  EXPECT_EQ(dateOf(utc) - dateOf(east), 5u * 3600);  // the same wall-clock time, five hours on

  const auto& nodes = utc.networks().front().nodes;
  const auto hub = std::find_if(nodes.begin(), nodes.end(), [](auto& n) { return n.number == 8; });
  ASSERT_NE(hub, nodes.end());
  EXPECT_EQ(hub->flags, 0x1000 | 0x0004);  // GC, telnet
}

TEST(DemoBoardWriteTest, RefusesADirectoryThatHoldsFiles) {
  test::FilesTempDir dir;
  dir.Write("CONFIG.DAT", "a live board");
  // The refusal must come before anything is written: the existing file still has its old contents
  // afterwards.
  EXPECT_THROW(demo::WriteDemoBoard(dir.path(), 0), common::RunError);
  EXPECT_EQ(dir.Read("CONFIG.DAT"), "a live board");
}

}  // namespace
}  // namespace torva::board
