// A WWIV 5 board: its kind found by config.json or set by BOARD_KIND / TORVA_BOARD_KIND,
// its directories from config.json and its networks from networks.json, on the board
// WWIV 5.9 wrote (tests/data/wwiv5/board) and on built boards with damaged files.
#include <gtest/gtest.h>

#include <filesystem>

#include "board/board.h"
#include "board/wwiv5_config.h"
#include "common/cp437.h"
#include "demo/board_builder.h"
#include "support/board_fixture.h"

namespace torva::board {
namespace {

using common::BoardKind;
using common::BoardKindSetting;
using test::BoardFixture;
using test::SmallPacket;
using Strings = std::vector<std::string>;

// Each test builds a board in its own BoardFixture directory, runs one step of the start-up on it
// and checks the result together with the console lines. The steps build on one another:
// ChooseBoardKind sets the kind in a BoardConfig, ReadConfig reads the file that kind calls for,
// and FindPacks takes the finished BoardConfig and fills a Board with networks and packets. Tests
// of a later step get their BoardConfig from the fixture's Config(). This helper copies without an
// overwrite option, so it must run before a test replaces one of the board's files; the other way
// round the copy would throw.
void CopyWwiv5Board(const BoardFixture& f) {
  std::filesystem::copy(TORVA_SOURCE_DIR "/tests/data/wwiv5/board", f.dir.path(),
                        std::filesystem::copy_options::recursive);
}

TEST(Wwiv5BoardTest, KindComesFromTheEnvironmentThenTheSettingThenTheFiles) {
  struct Case {
    bool configJson;
    BoardKindSetting setting;
    // Null stands for a variable that is not set, "" for one that is set but empty; both leave the
    // choice to the setting.
    const char* environment;
    BoardKind kind;
    const char* reason;
  };
  // The environment beats the setting, and the setting beats the files. Blanks around the value
  // and its letter case do not matter, as " WWIV5 " and "dos" show. In the last row "auto" does
  // not fall back to the Dos setting: it overrides it and lets the files decide, so config.json
  // gives Wwiv5.
  const Case cases[] = {
      {true, BoardKindSetting::Auto, nullptr, BoardKind::Wwiv5, "config.json"},
      {false, BoardKindSetting::Auto, nullptr, BoardKind::Dos, "CONFIG.DAT"},
      {false, BoardKindSetting::Auto, "", BoardKind::Dos, "CONFIG.DAT"},
      {true, BoardKindSetting::Dos, nullptr, BoardKind::Dos, "BOARD_KIND"},
      {false, BoardKindSetting::Wwiv5, nullptr, BoardKind::Wwiv5, "BOARD_KIND"},
      {true, BoardKindSetting::Wwiv5, "dos", BoardKind::Dos, "TORVA_BOARD_KIND"},
      {false, BoardKindSetting::Dos, " WWIV5 ", BoardKind::Wwiv5, "TORVA_BOARD_KIND"},
      {true, BoardKindSetting::Dos, "auto", BoardKind::Wwiv5, "config.json"},
  };
  for (const auto& c : cases) {
    BoardFixture f;
    if (c.configJson) f.dir.Write("CONFIG.JSON", "{}");  // found in any case, like every name
    BoardConfig config;
    ASSERT_TRUE(ChooseBoardKind(f.files, c.setting, c.environment, config));
    EXPECT_EQ(config.kind, c.kind) << c.reason;
    EXPECT_EQ(config.kindReason, c.reason);
  }
  BoardFixture f;
  BoardConfig config;
  // A blank inside the word is not trimmed away. An unknown value fails outright instead of
  // leaving the choice to the files.
  EXPECT_FALSE(ChooseBoardKind(f.files, BoardKindSetting::Auto, "WWIV 5", config));
}

TEST(Wwiv5BoardTest, TheBoardWwiv5WroteListsItsPacketsFromConfigJson) {
  BoardFixture f;
  CopyWwiv5Board(f);
  const BoardConfig config = f.Config();
  EXPECT_EQ(config.kind, BoardKind::Wwiv5);
  EXPECT_EQ(config.dataDir, "data/");
  EXPECT_EQ(config.gfilesDir, "gfiles/");
  Board board;
  ASSERT_EQ(FindPacks(f.files, f.io, config, false, board), FindPacksOutcome::Found);
  ASSERT_EQ(board.networks.size(), 2u);
  // Network() counts from 1, while the networks vector counts from 0.
  EXPECT_EQ(board.Network(1).name, "testnet");
  EXPECT_EQ(board.Network(1).directory, "testnet/");
  EXPECT_EQ(board.Network(1).node, 1);
  EXPECT_EQ(board.Network(2).node, 7);
  Strings listing;
  for (const auto& p : board.packets) listing.push_back(board.PacketPath(p));
  // The list does not follow the order of the networks: local.net comes first although testnet,
  // which holds s2.net, is network 1.
  EXPECT_EQ(listing, (Strings{"icenet/local.net", "testnet/s2.net"}));
  EXPECT_EQ(f.io.console_out, (Strings{common::Cp("■ Reading config.json\r\n"),
                                       common::Cp("■ Reading networks.json\r\n"),
                                       common::Cp("■ Searching for packets\r\n")}));
}

// WWIV 5.9 writes networks.dat beside networks.json; newer versions may not, and a DOS
// board's stray networks.json means nothing.
TEST(Wwiv5BoardTest, NetworksJsonIsReadOnlyOnAWwiv5BoardAndBeforeNetworksDat) {
  demo::BoardBuilder b({.layout = demo::BoardLayout::Wwiv5});
  b.AddNetwork("wwivnet", 40050, "wwivnet").AddPacket("p1.net", SmallPacket());
  auto& fido = b.AddNetwork("fidonet", 3, "fido");
  fido.type = "ftn";
  fido.AddPacket("local.net", SmallPacket());  // imported by WWIV's FTN program
  // The count of two packets below proves that neither this file nor the news network's p1.net
  // gets into the list.
  fido.AddFile("00000001.pkt", std::string(60, '\0'));
  auto& news = b.AddNetwork("usenet", 0, "news");
  news.type = "news";
  news.AddPacket("p1.net", SmallPacket());  // never looked at
  {
    BoardFixture f;
    b.Write(f.dir.path());
    // With networks.dat gone, the networks found below can only come from networks.json.
    std::filesystem::remove(f.dir / "data/networks.dat");
    Board board;
    ASSERT_EQ(FindPacks(f.files, f.io, f.Config(), false, board), FindPacksOutcome::Found);
    ASSERT_EQ(board.networks.size(), 2u);
    EXPECT_EQ(board.Network(1).node, 40050);
    EXPECT_FALSE(board.Network(1).Ftn());
    EXPECT_TRUE(board.Network(2).Ftn());  // its WWIV packets are searched
    ASSERT_EQ(board.notSearched.size(), 1u);
    EXPECT_EQ(board.notSearched[0].name, "usenet");
    EXPECT_EQ(board.notSearched[0].type, "news");
    ASSERT_EQ(board.packets.size(), 2u);
    EXPECT_EQ(board.PacketPath(board.packets[0]), "fido/local.net");
  }
  {
    BoardFixture f;
    b.Write(f.dir.path());
    // Text that cannot be parsed, so a search that read this file would fail rather than pass
    // unnoticed.
    f.dir.Write("data/networks.json", "not json");
    BoardConfig config = f.Config();
    config.kind = BoardKind::Dos;  // as BOARD_KIND = DOS leaves it
    Board board;
    ASSERT_EQ(FindPacks(f.files, f.io, config, false, board), FindPacksOutcome::Found);
    // One more than above: usenet is not set aside here.
    EXPECT_EQ(board.networks.size(), 3u);  // NETWORKS.DAT as it stands, types and all
  }
}

TEST(Wwiv5BoardTest, BrokenConfigJsonNamesTheFileAndTheFault) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Lines and columns count from 1. In the first text the second line has a blank, the 11
  // characters of "gfilesdir" with its quotes, a colon and a blank, so the brace found in place of
  // a value is at column 15.
  const Case cases[] = {
      {"{\"config\": {\"datadir\": \"data\",\n \"gfilesdir\": }}",
       "Error: config.json: parse error at line 2, column 15: syntax error"},
      {"", "Error: config.json: parse error at line 1, column 1"},
      {"[1, 2]", "Error: config.json: no \"config\" object"},
      {"{\"config\": {\"gfilesdir\": \"gfiles\"}}",
       "Error: config.json: config.datadir is missing"},
      {"{\"config\": {\"datadir\": 7, \"gfilesdir\": \"g\"}}",
       "Error: config.json: config.datadir is not a text"},
      {"{\"config\": {\"datadir\": \"\x1b[2J\"}}",
       "Error: config.json: parse error at line 1, column 25"},  // shown as <U+001B>
      {"{\"config\": {\"datadir\": \"d\", \"gfilesdir\": [1]}}",
       "Error: config.json: config.gfilesdir is not a text"},
  };
  for (const auto& c : cases) {
    BoardFixture f;
    f.dir.Write("config.json", c.text);
    BoardConfig config;
    // ReadConfig is called directly here, so the kind that makes it look for config.json must be
    // set by hand.
    config.kind = BoardKind::Wwiv5;
    EXPECT_EQ(ReadConfig(f.files, f.io, "/", config), ConfigOutcome::Corrupt) << c.text;
    // The error is the second line, so the count must hold before index 1 is read.
    ASSERT_EQ(f.io.console_out.size(), 2u) << c.text;
    EXPECT_TRUE(f.io.console_out[1].starts_with(std::string("\r\n") + c.message))
        << f.io.console_out[1];
    // A raw ESC followed by [2J would clear an ANSI terminal instead of showing the fault.
    for (const char ch : f.io.console_out[1]) EXPECT_NE(ch, '\x1b');
  }
  BoardFixture f;
  BoardConfig config;
  config.kind = BoardKind::Wwiv5;
  EXPECT_EQ(ReadConfig(f.files, f.io, "/", config), ConfigOutcome::Missing);
  // A file that is not found gives this one line, against two for a file with a fault.
  EXPECT_EQ(f.io.console_out, Strings{"\r\nError: Unable to locate or open config.json!\r\n"});
}

TEST(Wwiv5BoardTest, BrokenNetworksJsonEndsTheSearch) {
  struct Case {
    const char* text;
    const char* message;
  };
  // The first text is 14 characters long, so the parser reports its end at column 15. Entries
  // count from 1 in the messages.
  const Case cases[] = {
      {"{\"networks\": [", "Error: data/networks.json: parse error at line 1, column 15"},
      {"{\"nets\": []}", "Error: data/networks.json: no \"networks\" list"},
      {"{\"networks\": [{\"type\": \"wwivnet\", \"name\": \"a\", \"dir\": \"a/\", \"sysnum\": "
       "70000}]}",
       "Error: data/networks.json: network 1: sysnum is not a node number (0..65535)"},
      {"{\"networks\": [{\"type\": \"ftn\", \"name\": \"f\", \"dir\": \"f\"}, {\"name\": \"b\"}]}",
       "Error: data/networks.json: network 2: type is missing"},
  };
  for (const auto& c : cases) {
    BoardFixture f;
    CopyWwiv5Board(f);
    f.dir.Write("data/networks.json", c.text);
    Board board;
    EXPECT_EQ(FindPacks(f.files, f.io, f.Config(), false, board), FindPacksOutcome::NetworksBroken)
        << c.text;
    // One bad entry drops the whole list: in the last case network 1 is complete, yet it is not
    // kept.
    EXPECT_TRUE(board.networks.empty());
    EXPECT_TRUE(f.io.Saw(c.message)) << c.text;
  }
  BoardFixture f;
  CopyWwiv5Board(f);
  // This list is well formed but has only a news network, so the outcome is NoNetworks and not
  // NetworksBroken.
  f.dir.Write("data/networks.json", R"({"networks": [{"type": "news", "name": "n", "dir": "n"}]})");
  Board board;
  EXPECT_EQ(FindPacks(f.files, f.io, f.Config(), false, board), FindPacksOutcome::NoNetworks);
  EXPECT_TRUE(f.io.Saw("Error: No WWIV-type networks found!"));
}

TEST(Wwiv5BoardTest, DirectoriesGetTheirSeparatorWithOrWithoutOne) {
  EXPECT_EQ(Wwiv5Dir("data"), "data/");
  EXPECT_EQ(Wwiv5Dir("data/"), "data/");
  EXPECT_EQ(Wwiv5Dir("/srv/bbs/net/testnet"), "/srv/bbs/net/testnet/");
  // The separator added is the one the path already uses.
  EXPECT_EQ(Wwiv5Dir("C:\\bbs\\data"), "C:\\bbs\\data\\");
  // An empty name stays empty; a separator alone would name the root directory.
  EXPECT_EQ(Wwiv5Dir(""), "");
}

}  // namespace
}  // namespace torva::board
