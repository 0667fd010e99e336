// Reading and writing the settings file on a scratch board.
#include "board/settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <random>

#include "common/cp437.h"
#include "packet/file_size_limit.h"
#include "support/files_temp_dir.h"
#include "support/recording_io.h"

namespace torva::board {
namespace {

using Strings = std::vector<std::string>;

class SettingsFileTest : public ::testing::Test {
 protected:
  SettingsFileTest() : io_(&clock_), resolver_(board_.path()), files_(io_, resolver_) {}

  // The settings start at their defaults and ReadIni changes only what it accepts. A refused or
  // absent key therefore leaves its default, and tests can compare the whole struct.
  common::ProgramSettings Read(std::string_view commandLine = "") {
    common::ProgramSettings s;
    ReadIni("TORVA.INI", commandLine, s, {files_, io_, 8192});
    return s;
  }
  // Makes body the whole [TORVA] block of a new TORVA.INI. The closing line end is added here, so
  // callers leave it off their last line.
  common::ProgramSettings ReadSection(const std::string& body) {
    board_.Write("TORVA.INI", "[TORVA]\r\n" + body + "\r\n");
    return Read();
  }
  // Whether a name exists, dangling links included.
  bool Present(std::string_view name) const {
    // symlink_status looks at the link itself, where exists() would follow it and call a dangling
    // link absent. With the error_code form a missing name gives not_found instead of an
    // exception.
    std::error_code ec;
    return std::filesystem::symlink_status(board_ / name, ec).type() !=
           std::filesystem::file_type::not_found;
  }
  // Sorted because a directory_iterator has no fixed order. It lists top-level names of every
  // kind, so a work file left behind shows up in the comparison.
  Strings Listing() const {
    Strings out;
    for (const auto& e : std::filesystem::directory_iterator(board_.path()))
      out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // Builds a console line as the reader prints it; the square goes through common::Cp before the
  // comparison.
  static std::string Console(std::string_view text) {
    return common::Cp("■ ") + std::string(text) + "\r\n";
  }

  // Members are built in the order declared here, whatever the initializer list says: io_ takes
  // clock_, resolver_ takes the path of board_, and files_ takes io_ and resolver_. Moving one up
  // would hand its constructor something not yet built.
  test::FilesTempDir board_;
  common::FakeClock clock_;
  test::RecordingIo io_;
  files::PathResolver resolver_;
  files::FileAccess files_;
};

// The whole struct is compared, so a case also fails when its body disturbs some other setting. An
// empty change says the body must leave every default alone.
struct KeyCase {
  const char* body;
  std::function<void(common::ProgramSettings&)> change;  // what the body does to the defaults
};

TEST_F(SettingsFileTest, EachKeyFollowsItsRule) {
  // Long values are cut before they are checked, by a width that depends on the key: BLANK_TIME
  // 1200 becomes 120, CBAR_BACK 12 becomes 1 and COLOR[0] 2555 becomes 255, while 256 has three
  // digits, is not cut and is refused. An index is cut too, so COLOR[12] sets COLOR[1]. A bad
  // later line leaves an earlier good BLANK_TIME standing, but puts OPT_VAL back to its default: 5
  // and then 12 gives 0.
  const KeyCase cases[] = {
      {"blank_time = 45 ; idle", [](auto& s) { s.BLANK_TIME = 45; }},
      {"BLANK_TIME=1200", [](auto& s) { s.BLANK_TIME = 120; }},
      {"BLANK_TIME = 1.6", [](auto& s) { s.BLANK_TIME = 2; }},
      {"BLANK_TIME = 0", [](auto& s) { s.BLANK_TIME = 0; }},
      {"BLANK_TIME = -5", [](auto&) {}},
      {"BLANK_TIME = 45\r\nBLANK_TIME = 60", [](auto& s) { s.BLANK_TIME = 60; }},
      {"BLANK_TIME = 45\r\nBLANK_TIME = x", [](auto& s) { s.BLANK_TIME = 45; }},
      {"BOARD_KIND = wwiv5", [](auto& s) { s.BOARD_KIND = common::BoardKindSetting::Wwiv5; }},
      {"BOARD_KIND = DOS\r\nBOARD_KIND = WWIV 5",
       [](auto& s) { s.BOARD_KIND = common::BoardKindSetting::Dos; }},
      {"CBAR_BACK = 12", [](auto& s) { s.CBAR_BACK = 1; }},
      {"CBAR_BACK = 8", [](auto&) {}},
      {"CBAR_FORE = 16", [](auto&) {}},
      {"CBAR_FORE = 9", [](auto& s) { s.CBAR_FORE = 9; }},
      {"MAX_RETRY = 0", [](auto&) {}},
      {"MAX_RETRY = 10", [](auto& s) { s.MAX_RETRY = 10; }},
      {"SOUND = off", [](auto& s) { s.SOUND = false; }},
      {"SOUND = maybe", [](auto&) {}},
      {"DROP_BAD_NODE = FALSE", [](auto& s) { s.DROP_BAD_NODE = false; }},
      {"PAUSE = no", [](auto& s) { s.PAUSE = false; }},
      {"OPT_LINES = 0", [](auto& s) { s.OPT_LINES = false; }},
      {"STICKY_LIST\t=\tYes", [](auto& s) { s.STICKY_LIST = true; }},
      {"SCR_MAX_REZ = on", [](auto& s) { s.SCR_MAX_REZ = true; }},
      {"OPT_VAL = 7", [](auto& s) { s.OPT_VAL = 7; }},
      {"OPT_VAL = 5\r\nOPT_VAL = 12", [](auto&) {}},
      {"OPT_VAL = 5\r\nOPT_VAL = x", [](auto&) {}},
      {"VID_DEFAULT = 43   ", [](auto& s) { s.VID_DEFAULT = 43; }},
      {"VID_DEFAULT = 40", [](auto&) {}},
      {"VID_DEFAULT = 043", [](auto&) {}},
      {"PALETTE[3] = 10, 20 , 30",
       [](auto& s) {
         // Blanks around the numbers are dropped. The rows that follow show that a triple is taken
         // whole or not at all: exactly three numbers, none missing and none above 63.
         s.PALETTE[3] = {10, 20, 30};
       }},
      {"PALETTE[3] = 10,20", [](auto&) {}},
      {"PALETTE[3] = 10,,30", [](auto&) {}},
      {"PALETTE[3] = 10,20,64", [](auto&) {}},
      {"PALETTE[3] = 10,20,", [](auto&) {}},
      {"PALETTE[3] = ,20,30", [](auto&) {}},
      {"PALETTE[3] = 1,2,3,4", [](auto&) {}},
      {"PALETTE[16] = 1,2,3", [](auto&) {}},
      {"PALETTE[] = 1,2,3", [](auto&) {}},
      {"palette[ 15 ] = 1,2,3",
       [](auto& s) {
         // 15 is the last index; 16 is refused and not cut to 1 as a COLOR index would be. The key
         // matches in lower case and with blanks inside the brackets.
         s.PALETTE[15] = {1, 2, 3};
       }},
      {"COLOR[12] = 200", [](auto& s) { s.COLOR[1] = 200; }},
      {"color[9]=7", [](auto& s) { s.COLOR[9] = 7; }},
      {"COLOR[0] = 256", [](auto&) {}},
      {"COLOR[0] = 2555", [](auto& s) { s.COLOR[0] = 255; }},
      {"COLOR[] = 5", [](auto&) {}},
      {"COLOR[x] = 5", [](auto&) {}},
      {"COLOR0] = 5", [](auto&) {}},
      {"= 5\r\nPAUSE\r\nBLANKTIME = 9\r\nX=1", [](auto&) {}},
      {"BLANK_TIME = 99999999999999999999999", [](auto& s) { s.BLANK_TIME = 999; }},
  };
  for (const auto& c : cases) {
    // Both sides start from fresh defaults in each round, so nothing carries over from one case to
    // the next.
    common::ProgramSettings want;
    c.change(want);
    EXPECT_EQ(ReadSection(c.body), want) << c.body;
  }
}

TEST_F(SettingsFileTest, SectionIsFoundAndEnds) {
  struct Case {
    std::string text;
    bool found;
    int blankTime;
  };
  // A blankTime of 300 is the default, meaning that no BLANK_TIME was taken. The header may follow
  // blanks or a colour code, but not a ";", and it needs its closing bracket. Only the first
  // [TORVA] block counts, and a line that begins with "[" ends it even when it names no block, as
  // "  [ x" does.
  const Case cases[] = {
      {"BLANK_TIME=10\r\n[torva]\r\nBLANK_TIME=20\r\n", true, 20},
      {"[TORVA] trailing text\r\nBLANK_TIME=20\r\n", true, 20},
      {"  \t[TORVA] ; comment\nBLANK_TIME=20", true, 20},
      {"\x03"
       "1[TORVA]\r\nBLANK_TIME=20\r\n",
       true, 20},  // colour code before it
      {"[TORVA\r\nBLANK_TIME=20\r\n", false, 300},
      {"; [TORVA]\r\nBLANK_TIME=20\r\n", false, 300},
      {"[TORVA]\r\nBLANK_TIME=20\r\n[OTHER]\r\nBLANK_TIME=30\r\n", true, 20},
      {"[TORVA]\r\nBLANK_TIME=20\r\n[TORVA]\r\nBLANK_TIME=30\r\n", true, 20},
      {"[TORVA]\r\n  [ x\r\nBLANK_TIME=30\r\n", true, 300},
  };
  for (const auto& c : cases) {
    board_.Write("TORVA.INI", c.text);
    // All rows share one io_, so a "block not found" line from an earlier row would otherwise
    // still be there when Saw looks.
    io_.console_out.clear();
    EXPECT_EQ(Read().BLANK_TIME, c.blankTime) << c.text;
    const bool reported = io_.Saw("block not found in TORVA.INI!");
    EXPECT_EQ(reported, !c.found) << c.text;
  }
}

TEST_F(SettingsFileTest, FallsBackToWwivIni) {
  // A TORVA.INI without the block sends the reader on to the [TORVA] block of WWIV.INI. The 10
  // belongs to [OTHER] and is not taken.
  board_.Write("TORVA.INI", "[OTHER]\r\nBLANK_TIME=10\r\n");
  board_.Write("WWIV.INI", "[WWIV]\r\nX=1\r\n[TORVA]\r\nBLANK_TIME=20\r\n");
  EXPECT_EQ(Read().BLANK_TIME, 20);
  EXPECT_EQ(io_.console_out,
            (Strings{Console("Reading TORVA.INI"), Console("[TORVA] block not found in TORVA.INI!"),
                     Console("Reading WWIV.INI")}));

  io_.console_out.clear();
  // With the block in neither file both are reported, and the defaults stand.
  board_.Write("WWIV.INI", "[WWIV]\r\n");
  EXPECT_EQ(Read(), common::ProgramSettings{});
  EXPECT_EQ(
      io_.console_out,
      (Strings{Console("Reading TORVA.INI"), Console("[TORVA] block not found in TORVA.INI!"),
               Console("Reading WWIV.INI"), Console("[TORVA] block not found in WWIV.INI!")}));

  io_.console_out.clear();
  ::unlink((board_ / "TORVA.INI").c_str());
  // A missing TORVA.INI is passed over without a word, unlike one that lacks its block, so only
  // WWIV.INI is named.
  board_.Write("WWIV.INI", "[TORVA]\r\nSOUND=OFF\r\n");
  EXPECT_FALSE(Read().SOUND);
  EXPECT_EQ(io_.console_out, Strings{Console("Reading WWIV.INI")});

  io_.console_out.clear();
  ::unlink((board_ / "WWIV.INI").c_str());
  // With both files gone the reader says nothing at all: having no settings file is a normal
  // state.
  EXPECT_EQ(Read(), common::ProgramSettings{});
  EXPECT_TRUE(io_.console_out.empty());
  EXPECT_TRUE(io_.messages.empty());
}

TEST_F(SettingsFileTest, NoIniReadsButTakesNothing) {
  // The lower-case name is found when TORVA.INI is asked for, and the console line shows the name
  // asked for, not the one on disk.
  board_.Write("torva.ini", "[TORVA]\r\nBLANK_TIME=20\r\nSOUND=OFF\r\n");  // copied from DOS
  EXPECT_EQ(Read("/LOG /noini"), common::ProgramSettings{});
  // Checked before the second Read, which would add a line of its own. /noini still lets the file
  // be announced, but its values are not taken; the read with /LOG alone shows that they were
  // there to take.
  EXPECT_EQ(io_.console_out, Strings{Console("Reading TORVA.INI")});
  EXPECT_EQ(Read("/LOG").BLANK_TIME, 20);
}

TEST_F(SettingsFileTest, WritesTheDefaultsByteForByte) {
  // The 25 ends up in the VID_DEFAULT line. Numbers are followed by a blank before the line end,
  // while words and palette triples are not, so a change in spacing alone fails this test.
  WriteIni(common::ProgramSettings{}, 25, {files_, io_, 8192});
  const std::string want =
      "[TORVA]\r\n"
      "    BLANK_TIME    = 300 \r\n"
      "    BOARD_KIND    = AUTO\r\n"
      "    CBAR_BACK     = 7 \r\n"
      "    CBAR_FORE     = 1 \r\n"
      "    COLOR[0]      = 15 \r\n"
      "    COLOR[1]      = 11 \r\n"
      "    COLOR[2]      = 14 \r\n"
      "    COLOR[3]      = 5 \r\n"
      "    COLOR[4]      = 31 \r\n"
      "    COLOR[5]      = 2 \r\n"
      "    COLOR[6]      = 140 \r\n"
      "    COLOR[7]      = 9 \r\n"
      "    COLOR[8]      = 6 \r\n"
      "    COLOR[9]      = 3 \r\n"
      "    DROP_BAD_NODE = ON\r\n"
      "    MAX_RETRY     = 5 \r\n"
      "    OPT_LINES     = ON\r\n"
      "    OPT_VAL       = 0 \r\n"
      "    PALETTE[0]    = 0,0,0\r\n"
      "    PALETTE[1]    = 0,0,31\r\n"
      "    PALETTE[2]    = 0,31,0\r\n"
      "    PALETTE[3]    = 0,31,31\r\n"
      "    PALETTE[4]    = 31,0,0\r\n"
      "    PALETTE[5]    = 31,0,31\r\n"
      "    PALETTE[6]    = 31,31,0\r\n"
      "    PALETTE[7]    = 31,31,31\r\n"
      "    PALETTE[8]    = 15,15,15\r\n"
      "    PALETTE[9]    = 0,0,63\r\n"
      "    PALETTE[10]   = 0,63,0\r\n"
      "    PALETTE[11]   = 0,63,63\r\n"
      "    PALETTE[12]   = 63,0,0\r\n"
      "    PALETTE[13]   = 63,0,63\r\n"
      "    PALETTE[14]   = 63,63,0\r\n"
      "    PALETTE[15]   = 63,63,63\r\n"
      "    PAUSE         = ON\r\n"
      "    SCR_MAX_REZ   = OFF\r\n"
      "    SOUND         = ON\r\n"
      "    STICKY_LIST   = OFF\r\n"
      "    VID_DEFAULT   = 25 \r\n";
  EXPECT_EQ(board_.Read("TORVA.INI"), want);
  EXPECT_EQ(io_.messages, (Strings{"1c|TORVA.INI written.  Press any key...", "2|"}));
  // A successful write waits 5, where the failures tested further down wait 15.
  EXPECT_EQ(io_.delays, std::vector<double>{5});
  EXPECT_FALSE(files_.IsOpen(1));
}

TEST_F(SettingsFileTest, WrittenSettingsReadBack) {
  common::ProgramSettings s;
  // Each value set here differs from its default; a key that is not written, or not read back,
  // would otherwise go unnoticed.
  s.BLANK_TIME = 45;
  s.CBAR_BACK = 3;
  s.CBAR_FORE = 14;
  s.SOUND = false;
  s.STICKY_LIST = true;
  s.OPT_VAL = 4;
  s.MAX_RETRY = 9;
  s.BOARD_KIND = common::BoardKindSetting::Wwiv5;
  s.COLOR[6] = 255;
  s.PALETTE[10] = {1, 2, 3};
  board_.Write("TORVA.INI", std::string(5000, 'x'));  // a longer old file is replaced
  WriteIni(s, 43, {files_, io_, 512});
  EXPECT_NE(board_.Read("TORVA.INI").find("    VID_DEFAULT   = 43 \r\n"), std::string::npos);
  // The file holds the 43 passed to WriteIni, not the VID_DEFAULT in s, so s has to take it over
  // before the two can be equal.
  s.VID_DEFAULT = 43;
  EXPECT_EQ(Read(), s);
}

TEST_F(SettingsFileTest, WriteFailuresAreShownAndKeepTheOldFile) {
  // A directory of that name makes the open fail for any user, whereas permission bits would not
  // stop root.
  board_.MakeDir("TORVA.INI");
  WriteIni(common::ProgramSettings{}, 25, {files_, io_, 8192});
  EXPECT_EQ(io_.messages, (Strings{"1c|Error: Unable to open TORVA.INI!", "2c|Press any key..."}));
  EXPECT_EQ(io_.delays, std::vector<double>{15});
  // Only the directory itself is left: a failed write must not leave its work file behind.
  EXPECT_EQ(Listing(), Strings{"TORVA.INI"});
  ::rmdir((board_ / "TORVA.INI").c_str());

  const std::string old = "[TORVA]\r\nSOUND=OFF\r\n";
  board_.Write("TORVA.INI", old);
  io_.messages.clear();
  io_.delays.clear();
  {
    // The default text is far longer than 100 bytes, so the write breaks off partway. The inner
    // block keeps the limit to this one call, and the old file is written before it begins.
    const test::FileSizeLimit full(100);
    WriteIni(common::ProgramSettings{}, 25, {files_, io_, 8192});
  }
  EXPECT_EQ(io_.messages,
            (Strings{"1c|Error: Disk is full!  Can't write TORVA.INI!", "2c|Press any key..."}));
  EXPECT_EQ(io_.delays, std::vector<double>{15});
  EXPECT_TRUE(io_.errors.empty());
  EXPECT_FALSE(files_.IsOpen(1));
  // The old text is still complete and no work file remains, so a full disk costs the user nothing
  // already saved.
  EXPECT_EQ(board_.Read("TORVA.INI"), old);
  EXPECT_EQ(Listing(), Strings{"TORVA.INI"});
}

// Anyone who may write the board directory may make names ready there: a link at the
// work file's name leads nowhere, and a link named TORVA.INI (dangling or not) is not
// followed, so neither the file it names nor a new one there is written.
TEST_F(SettingsFileTest, ALinkedWorkNameLeadsNowhereAndALinkedSettingsFileIsRefused) {
  // Kept in a subdirectory, so that Listing shows only "private" and the file's content has to be
  // checked on its own.
  const std::string victim = board_.Write("private/victim", "secret");
  ASSERT_EQ(::symlink(victim.c_str(), (board_ / "____TEMP.INI").c_str()), 0);
  board_.Write("conf/real.ini", "[TORVA]\r\nSOUND=OFF\r\n");
  // The first target exists and is a proper settings file; the second does not exist. Both must be
  // refused alike, and the second must not come into being.
  for (const std::string aim : {"conf/real.ini", "private/new.ini"}) {
    io_.messages.clear();
    // Removes the link and not the file it points to. The second round needs this because symlink
    // fails on a name that exists; in the first round there is nothing to remove, which is no
    // error.
    std::filesystem::remove(board_ / "TORVA.INI");
    ASSERT_EQ(::symlink(aim.c_str(), (board_ / "TORVA.INI").c_str()), 0);
    EXPECT_FALSE(WriteIni(common::ProgramSettings{}, 25, {files_, io_, 8192}));
    EXPECT_EQ(io_.messages, (Strings{"1c|Error: TORVA.INI is a symbolic link, not followed: "
                                     "nothing written!",
                                     "2c|Press any key..."}));
    EXPECT_EQ(board_.Read("private/victim"), "secret");
    EXPECT_EQ(board_.Read("conf/real.ini"), "[TORVA]\r\nSOUND=OFF\r\n");
    EXPECT_FALSE(Present("private/new.ini"));
    struct stat st {};
    // lstat describes the link itself, where stat would follow it. TORVA.INI must still be a link
    // afterwards, not a regular file put in its place.
    ASSERT_EQ(::lstat((board_ / "TORVA.INI").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // Plain byte order puts capitals before "_" and "_" before small letters. The planted
    // ____TEMP.INI link is expected to be there still.
    EXPECT_EQ(Listing(), (Strings{"TORVA.INI", "____TEMP.INI", "conf", "private"}));
  }
}

TEST_F(SettingsFileTest, RewriteKeepsTheNameAndModeOfTheOldFile) {
  board_.Write("torva.ini", "[TORVA]\r\nSOUND=OFF\r\n");  // copied from DOS
  // 0600 is narrower than the mode a new file commonly gets, so a rewrite that did not carry the
  // old mode over would show.
  ASSERT_EQ(::chmod((board_ / "torva.ini").c_str(), 0600), 0);
  WriteIni(common::ProgramSettings{}, 25, {files_, io_, 8192});
  EXPECT_EQ(board_.Read("torva.ini"), IniText(common::ProgramSettings{}, 25));
  // The old lower-case name is reused. On a file system that tells case apart, a second TORVA.INI
  // beside it would appear in this list.
  EXPECT_EQ(Listing(), Strings{"torva.ini"});
  struct stat st {};
  ASSERT_EQ(::stat((board_ / "torva.ini").c_str(), &st), 0);
  // The mask drops the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Whatever the file holds, reading ends and every setting stays within its range.
TEST_F(SettingsFileTest, DamagedFilesNeverBreakTheReader) {
  // The fixed seed gives the same 300 texts on every run, so a failing round can be repeated.
  std::mt19937 random(1234);
  const std::string alphabet = "[]=;,.0123456789 \t\r\nTORVAPALETTECOLORBLANK_TIMEVID_DEFAULT";
  for (int round = 0; round < 300; ++round) {
    // Odd rounds start with the header, so that the noise reaches the key parsing; even rounds
    // mostly test the search for the block. Every third round uses arbitrary bytes, the others
    // draw from the alphabet, whose pieces look more like real keys. Round 3 thus has a header and
    // raw bytes, round 2 has alphabet text and no header.
    std::string text = round % 2 ? "[TORVA]\r\n" : "";
    const int size = static_cast<int>(random() % 400);
    for (int i = 0; i < size; ++i)
      text +=
          round % 3 == 0 ? static_cast<char>(random() % 256) : alphabet[random() % alphabet.size()];
    board_.Write("TORVA.INI", text);
    const common::ProgramSettings s = Read();
    // These are the limits the reader has to hold for whatever it accepts, the same ones the rows
    // of EachKeyFollowsItsRule try at their edges.
    EXPECT_LE(s.CBAR_BACK, 7);
    EXPECT_LE(s.CBAR_FORE, 15);
    EXPECT_GE(s.MAX_RETRY, 1);
    EXPECT_GE(s.BLANK_TIME, 0);
    EXPECT_TRUE(s.OPT_VAL >= 0 && s.OPT_VAL <= 9);
    EXPECT_NE(std::string("25 30 43 50 60").find(std::to_string(s.VID_DEFAULT)), std::string::npos);
    for (const auto& p : s.PALETTE) EXPECT_TRUE(p.red <= 63 && p.green <= 63 && p.blue <= 63);
  }
  // Looked at once after all the rounds, so a single error reported in any of them is enough to
  // fail.
  EXPECT_TRUE(io_.errors.empty());
  EXPECT_FALSE(files_.IsOpen(1));
}

}  // namespace
}  // namespace torva::board
