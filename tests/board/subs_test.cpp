/*
 * The SUBS.* lookup: line cleaning and columns, the host test by main type, the topic's
 * "~number", file order and case-insensitive names, and bad lines and bad files that
 * must be passed over.
 */
#include "board/subs.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "demo/board_builder.h"
#include "support/board_fixture.h"

namespace torva::board {
namespace {

using demo::SubsLine;

TEST(SubLines, CleaningAndColumns) {
  // Outer blanks first, so a TAB inside becomes one blank and keeps the columns.
  const std::string raw =
      "  GENCHAT\t 2050 RA    \x03"
      "5General\x03"
      "0 Chat~12  ";
  const std::string line = CleanSubLine(raw);
  EXPECT_EQ(line, "GENCHAT  2050 RA    General Chat~12");
  EXPECT_EQ(SubHost(line), 2050u);
  EXPECT_EQ(SubFlagsOf(line), (SubFlags{false, true, false, true, false}));
  EXPECT_EQ(SubTopic(line), "General Chat");
  EXPECT_EQ(SubFlagsOf(SubsLine("X", 1, "NATRG", "t")), (SubFlags{true, true, true, true, true}));
  EXPECT_EQ(SubFlagsOf(SubsLine("X", 1, "grtan", "t")), SubFlags{});  // upper case only
}

TEST(SubLines, HostColumn) {
  struct Case {
    const char* line;
    std::optional<uint32_t> host;
  };
  const Case cases[] = {
      {"", std::nullopt},
      {"          ", std::nullopt},
      {"SHORT", std::nullopt},
      {"GENCHAT ", std::nullopt},
      {"GENCHAT   12", 12u},
      {"GENCHAT 00012 R", 12u},
      {"ANNOUNCE   n/a G    Board news", std::nullopt},
      {"GENCHAT  1.5 R", std::nullopt},
      {"GENCHAT 99999 R", std::nullopt},  // no node number
      {"GENCHAT 65535 R", 65535u},
  };
  for (const Case& c : cases) EXPECT_EQ(SubHost(c.line), c.host) << "'" << c.line << "'";
}

TEST(SubLines, TopicLosesOnlyAClosingTildeNumber) {
  struct Case {
    const char* topic;
    const char* shown;
  };
  const Case cases[] = {
      {"Ham Radio~12", "Ham Radio"},
      {"Ham Radio ~12", "Ham Radio"},
      {"Buy~Sell", "Buy~Sell"},
      {"Door Games ~ LORD~7", "Door Games ~ LORD"},
      {"Tilde at the end~", "Tilde at the end~"},
      {"~5", ""},
      {"", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SubTopic(SubsLine("SUB", 1, "", c.topic)), c.shown) << c.topic;
  EXPECT_EQ(SubTopic("SUB         1"), "");  // no topic column at all
}

TEST(SubLines, HostTestByMainType) {
  struct Case {
    uint16_t main;
    uint32_t host;
    bool passes;
  };
  // The item: to-system 12, from-system 40.
  const Case cases[] = {
      {3, 7, true},    {26, 7, true},  {3, 0, false},  {5, 12, true},
      {5, 40, false},  {16, 12, true}, {17, 7, false}, {18, 40, true},
      {19, 12, false}, {19, 0, false}, {2, 12, false}, {7, 40, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(HostPasses(c.main, c.host, 12, 40), c.passes) << c.main << " host " << c.host;
  EXPECT_EQ(HostPasses(5, 0, 0, 0), false);
}

TEST(SubLines, MatchComparesOnlyTheSearchedLength) {
  const SubQuery post{"genchat", 26, 0, 40};
  const auto longer = MatchSubLine(SubsLine("GENCHATX", 12, "G", "Longer"), post);
  ASSERT_TRUE(longer.has_value());
  EXPECT_EQ(longer->host, 12u);
  EXPECT_FALSE(MatchSubLine(SubsLine("GENCHA", 12, "G", "Shorter"), post));
  // A pre-post goes to the host: another host in the file does not match.
  EXPECT_FALSE(MatchSubLine(SubsLine("GENCHAT", 12, "", "t"), SubQuery{"GENCHAT", 5, 13, 40}));
  EXPECT_TRUE(MatchSubLine(SubsLine("GENCHAT", 13, "", "t"), SubQuery{"GENCHAT", 5, 13, 40}));
}

// WWIV 5 reads its lists by words: the line network2 writes, and the four-blank rule for
// the flag word.
TEST(SubLines, Wwiv5ReadsWords) {
  struct Case {
    const char* line;
    std::optional<uint32_t> host;
    SubFlags flags;
    const char* topic;
  };
  const SubFlags none;
  const SubFlags r{false, true, false, false, false};
  const Case cases[] = {
      {"GENCHAT     1 R   General chat~0", 1u, r, "General chat"},
      {"GENCHAT 1 GRTAN Everything", 1u, {true, true, true, true, true}, "Everything"},
      {"GENCHAT 1    General chat", 1u, none, "General chat"},  // four blanks: no flags
      {"GENCHAT 1   R General chat", 1u, r, "General chat"},    // three: a flag word
      {"GENCHAT 1 Ham Radio", 1u, none, "Radio"},               // "Ham" is the flag word
      {"GENCHAT 1", 1u, none, ""},
      {"GENCHAT", std::nullopt, none, ""},
      {"GENCHAT x R Topic", std::nullopt, r, "Topic"},
      {"GENCHAT 70000 R Topic", std::nullopt, r, "Topic"},
      {"GENCHAT 0000000012 R Topic", 12u, r, "Topic"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    const SubWords w = Wwiv5SubWords(CleanSubLine(c.line));
    EXPECT_EQ(w.subtype, "GENCHAT");
    EXPECT_EQ(w.host, c.host);
    EXPECT_EQ(w.flags, c.flags);
    EXPECT_EQ(w.topic, c.topic);
  }
}

// testnet/subs.lst as network2 wrote it: by words on a WWIV 5 board, by columns on a DOS one.
TEST(SubLines, Wwiv5ListLineByBoardKind) {
  std::ifstream in(TORVA_SOURCE_DIR "/tests/data/wwiv5/board/testnet/subs.lst");
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  if (line.ends_with('\r')) line.pop_back();  // as the file reader hands it over
  SubQuery post{"genchat", 26, 0, 2, common::BoardKind::Wwiv5};
  const auto wwiv5 = MatchSubLine(line, post);
  ASSERT_TRUE(wwiv5.has_value());
  EXPECT_EQ(wwiv5->host, 1u);
  EXPECT_EQ(wwiv5->flags, (SubFlags{false, true, false, false, false}));
  EXPECT_EQ(wwiv5->topic, "General chat");
  post.kind = common::BoardKind::Dos;
  const auto dos = MatchSubLine(line, post);
  ASSERT_TRUE(dos.has_value());
  EXPECT_EQ(dos->topic, "neral chat");
  // The subtype is the whole first word on WWIV 5, a beginning on DOS.
  post.subtype = "GENCHA";
  EXPECT_TRUE(MatchSubLine(line, post));
  post.kind = common::BoardKind::Wwiv5;
  EXPECT_FALSE(MatchSubLine(line, post));
}

class SubFiles : public ::testing::Test {
 protected:
  std::string Dir() const { return f.dir.path() + "/"; }
  std::optional<SubLine> Find(const SubQuery& q) {
    return FindSubLine(f.files, f.io, Dir(), ListSubsFiles(f.files, Dir()), q);
  }
  test::BoardFixture f;
};

TEST_F(SubFiles, FirstMatchInNameOrderAnyCase) {
  f.dir.Write("subs.lst", SubsLine("ANSIART", 6502, "A", "Second file") + "\r\n");
  f.dir.Write("SUBS.1", SubsLine("OTHER", 1, "", "x") + "\r\n" +
                            SubsLine("ANSIART", 6502, "A", "First file") + "\r\n" +
                            SubsLine("ANSIART", 6502, "N", "Later line") + "\r\n");
  f.dir.Write("SUBSLIST.TXT", SubsLine("ANSIART", 6502, "", "Not a SUBS.* name") + "\r\n");
  EXPECT_EQ(ListSubsFiles(f.files, Dir()), (std::vector<std::string>{"SUBS.1", "subs.lst"}));
  const auto found = Find({"ANSIART", 26, 0, 0});
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->file, "SUBS.1");
  EXPECT_EQ(found->lineNumber, 2);
  EXPECT_EQ(found->topic, "First file");
  EXPECT_FALSE(Find({"NOSUCH", 26, 0, 0}));
}

TEST_F(SubFiles, BadLinesAndBadFilesArePassedOver) {
  const std::string bad = std::string("\r\n") + "     \r\n" + "SUB\r\n" +
                          "SUB     host R    x\r\n" + "SUB" + std::string(10000, 'x') + "\r\n" +
                          std::string(10000, ' ') + "\r\n" + "SUB\t\t\t\t\r\n";
  f.dir.Write("SUBS.A", bad + SubsLine("SUB", 7, "T", "Found after the noise") + "\r\n");
  std::filesystem::create_directory(f.dir / "SUBS.0");  // a directory is no list
  std::filesystem::create_symlink(f.dir / "gone", f.dir / "SUBS.00");
  const auto found = Find({"SUB", 3, 0, 0});
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->file, "SUBS.A");
  EXPECT_EQ(found->topic, "Found after the noise");
  EXPECT_TRUE(f.io.errors.empty());
  // A long line that begins with the subtype but has no host is no match.
  EXPECT_FALSE(Find({"SUBX", 3, 0, 0}));
}

// Files that cannot be opened, whoever runs the test: a sysctl file that is write-only
// (root gets only its owner's bits there) and one removed after the listing.
TEST_F(SubFiles, UnreadableFileIsPassedOver) {
  const std::filesystem::path writeOnly = "/proc/sys/vm/drop_caches";
  ASSERT_NE(::access(writeOnly.c_str(), F_OK), -1) << "no " << writeOnly;
  ASSERT_EQ(::access(writeOnly.c_str(), R_OK), -1) << writeOnly << " is readable";
  std::filesystem::create_symlink(writeOnly, f.dir / "SUBS.0");
  f.dir.Write("SUBS.00", SubsLine("SUB", 1, "", "removed") + "\r\n");
  f.dir.Write("SUBS.1", SubsLine("SUB", 2, "", "readable") + "\r\n");
  const auto listed = ListSubsFiles(f.files, Dir());
  ASSERT_EQ(listed, (std::vector<std::string>{"SUBS.0", "SUBS.00", "SUBS.1"}));
  std::filesystem::remove(f.dir / "SUBS.00");
  const auto found = FindSubLine(f.files, f.io, Dir(), listed, {"SUB", 3, 0, 0});
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->topic, "readable");
  EXPECT_TRUE(f.io.errors.empty());
}

TEST_F(SubFiles, WhatIsNoListIsPassedOver) {
  std::filesystem::create_symlink("/dev/zero", f.dir / "SUBS.2");
  ASSERT_EQ(::mkfifo((f.dir / "SUBS.3").c_str(), 0644), 0);  // nobody writes it
  f.dir.Write("SUBS.4", SubsLine("SUB", 9, "", "after them") + "\r\n");
  const auto found = Find({"SUB", 3, 0, 0});
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->file, "SUBS.4");
  EXPECT_TRUE(f.io.errors.empty());
}

// Lines are read in pieces of 64 KiB: where they end in a piece does not matter, only
// their length does.
TEST_F(SubFiles, LinesUpToTheLimitMatchAndLongerOnesAreCut) {
  const std::string line = SubsLine("SUB", 9, "", "t");
  const auto padded = [&](size_t length) { return line + std::string(length - line.size(), 'x'); };
  const struct {
    std::string bytes;
    bool found;
  } cases[] = {
      {padded(kMaxSubLine) + "\r\n", true},
      {padded(kMaxSubLine) + "\n", true},
      {padded(kMaxSubLine), true},  // no line end at the end of the file
      {padded(kMaxSubLine + 1) + "\r\n", false},
      {std::string(65536 - 10, '.') + "\n" + line + "\r\n", true},  // across two pieces
      {std::string(200000, '.') + line + "\r\n" + line + "\r\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    f.dir.Write("SUBS.1", c.bytes);
    const auto found = Find({"SUB", 3, 0, 0});
    EXPECT_EQ(found.has_value(), c.found);
    if (found) {
      EXPECT_EQ(found->lineNumber, c.bytes.starts_with("SUB") ? 1 : 2);
    }
  }
}

// One line of 40 MB: read no further than the bound, the file named as cut short, the
// next file searched.
TEST_F(SubFiles, AHugeLineIsReadOnlyUpToTheBound) {
  const std::string huge = f.dir.Write("SUBS.1", SubsLine("SUB", 9, "", "huge"));
  ASSERT_EQ(::truncate(huge.c_str(), 40 << 20), 0);  // sparse: the line goes on in NULs
  f.dir.Write("SUBS.2", SubsLine("SUB", 8, "", "next") + "\r\n");
  std::vector<std::string> cut;
  int stops = 0;
  SubSearchHooks hooks;
  hooks.stop = [&] { return ++stops < 0; };
  hooks.cut = [&](const std::string& name) { cut.push_back(name); };
  const auto found = FindSubLine(f.files, f.io, Dir(), {"SUBS.1", "SUBS.2"},
                                 {"SUB", 3, 0, 0}, "ShowSub", hooks);
  ASSERT_TRUE(found.has_value());
  EXPECT_EQ(found->topic, "next");
  EXPECT_EQ(cut, std::vector<std::string>{"SUBS.1"});
  EXPECT_EQ(stops, kMaxSubsBytes / 65536 + 1);  // asked before every piece
  EXPECT_EQ(CutSubsText("SUBS.1"),
            "SUBS.1 is larger than 16 MB: only its first 16 MB were searched");

  // Without a hook the note is a message line; giving up finds nothing, at once.
  f.io.messages.clear();
  EXPECT_FALSE(Find({"SUBX", 3, 0, 0}));
  EXPECT_EQ(f.io.messages, std::vector<std::string>{"2c|" + CutSubsText("SUBS.1")});
  stops = 0;
  hooks.stop = [&] { return ++stops == 3; };
  EXPECT_FALSE(FindSubLine(f.files, f.io, Dir(), {"SUBS.1", "SUBS.2"}, {"SUB", 3, 0, 0},
                           "ShowSub", hooks));
  EXPECT_EQ(stops, 3);
}

TEST_F(SubFiles, NoFiles) {
  EXPECT_TRUE(ListSubsFiles(f.files, Dir()).empty());
  EXPECT_TRUE(ListSubsFiles(f.files, Dir() + "missing/").empty());
}

}  // namespace
}  // namespace torva::board
