// REGIONS.DAT: blocks of a region name and its area codes, cleaned of codes and tabs.
#include "board/regions.h"

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "support/board_fixture.h"

namespace torva::board {
namespace {

using test::BoardFixture;

RegionTable Parse(const std::vector<std::string>& lines) {
  RegionTable t;
  ParseRegions(lines, t);
  return t;
}

std::vector<std::pair<int, std::string>> Entries(const RegionTable& t) {
  std::vector<std::pair<int, std::string>> out;
  for (int i = 1; i <= t.M(); ++i) out.emplace_back(t[i].code, t[i].DescriptionText());
  return out;
}

TEST(RegionsTest, NamesFollowedByTheirCodes) {
  // A number of up to three digits is a code for the name above it. "1234" has four digits, so it
  // starts a region of its own and 999 belongs to it. The table is ordered by code, not by region,
  // which is why the California entries end up apart.
  const RegionTable t = Parse({"California", "213", "310", "Texas", "214", "1234", "999"});
  EXPECT_EQ(Entries(t),
            (std::vector<std::pair<int, std::string>>{
                {213, "California"}, {214, "Texas"}, {310, "California"}, {999, "1234"}}));
  // Descriptions are stored at a fixed width; DescriptionText gives them without the padding.
  EXPECT_EQ(t[1].description.size(), kRegionDescriptionWidth);
  EXPECT_EQ(t[FindRegion(t, "310")].DescriptionText(), "California");
  // A whole phone number can be passed, as its leading 214 is what gets looked up.
  EXPECT_EQ(t[FindRegion(t, "214-555-1212")].DescriptionText(), "Texas");
  EXPECT_EQ(FindRegion(t, "998"), 0);
  EXPECT_EQ(FindRegion(t, "ABC"), 0);
  EXPECT_EQ(FindRegion(t, ""), 0);
  EXPECT_EQ(FindRegion(t, std::string(400, '9')), 0);
  EXPECT_EQ(FindRegion(RegionTable{}, "213"), 0);
}

// A code listed under several regions keeps their file order, however many there are.
TEST(RegionsTest, EntriesOfOneCodeKeepTheirFileOrder) {
  EXPECT_EQ(Entries(Parse({"A", "5", "B", "5", "C", "5", "1"})),
            (std::vector<std::pair<int, std::string>>{{1, "C"}, {5, "A"}, {5, "B"}, {5, "C"}}));
  std::vector<std::string> lines;
  for (int i = 0; i < 30000; ++i) {
    lines.push_back("Region " + std::to_string(i));
    // Even regions get 212 and odd ones 213, so 212 fills slots 1 to 15000 and ends with Region
    // 29998, and 213 starts at 15001 with Region 1.
    lines.push_back(i % 2 ? "213" : "212");
  }
  const RegionTable t = Parse(lines);
  ASSERT_EQ(t.M(), 30000);
  EXPECT_EQ(t[1].DescriptionText(), "Region 0");
  EXPECT_EQ(t[15000].DescriptionText(), "Region 29998");
  EXPECT_EQ(t[15001].DescriptionText(), "Region 1");
  EXPECT_EQ(t[30000].DescriptionText(), "Region 29999");
}

TEST(RegionsTest, LinesAreCleanedBeforeUse) {
  // The literal is split after \x03 because the digit 1 would otherwise be read as part of the hex
  // escape. Colour codes go first, so "|B3718" leaves 718. Halves round to the even number: 2.5
  // and 1.5 both become 2, and "." counts as 0. "x1" is a name, replaced by "Nowhere" before any
  // code follows it.
  const RegionTable t =
      Parse({"\x03"
             "1New\tYork |12City  ",
             " \t 212 ", "", "   ", "|B3718", "2.5", "x1", "Nowhere", ".", "1.5"});
  EXPECT_EQ(Entries(t), (std::vector<std::pair<int, std::string>>{{0, "Nowhere"},
                                                                  {2, "New York City"},
                                                                  {2, "Nowhere"},
                                                                  {212, "New York City"},
                                                                  {718, "New York City"}}));
}

TEST(RegionsTest, CodesBeforeAnyNameHaveAnEmptyDescription) {
  const RegionTable t = Parse({"415", "Bay Area", "510"});
  // A code before the first name is kept, not dropped, so 415 can be found but has no text.
  EXPECT_EQ(Entries(t), (std::vector<std::pair<int, std::string>>{{415, ""}, {510, "Bay Area"}}));
}

TEST(ReadRegionsTest, ReadsTheFileWithItsConsoleLine) {
  BoardFixture f;
  // Line ends are mixed on purpose: CR LF, a bare LF after 905 and none after 514. All three codes
  // must still be read.
  f.dir.Write("data/regions.dat", "Ontario\r\n416\r\n905\nQuebec\r\n514");
  RegionTable t;
  ReadRegions(f.files, f.io, "C:\\BBS\\DATA\\", t);
  EXPECT_EQ(t.M(), 3);
  EXPECT_EQ(t[FindRegion(t, "514")].DescriptionText(), "Quebec");
  EXPECT_EQ(f.io.console_out, std::vector<std::string>{common::Cp("■ Reading REGIONS.DAT\r\n")});
}

TEST(ReadRegionsTest, MissingOrBinaryFileNeverFails) {
  BoardFixture f;
  RegionTable t;
  // An entry from an earlier read must not survive when the file is not there.
  t.Add(1, "stale");
  ReadRegions(f.files, f.io, "data/", t);
  EXPECT_TRUE(t.Empty());
  EXPECT_EQ(f.io.console_out, std::vector<std::string>{"Error: Unable to read REGIONS.DAT!\r\n"});

  std::string junk;
  // 131 is odd, so every run of 256 bytes holds each byte value once, zero and control characters
  // included.
  for (int i = 0; i < 4096; ++i) junk.push_back(static_cast<char>((i * 131) & 0xFF));
  f.dir.Write("data/regions.dat", junk);
  ReadRegions(f.files, f.io, "data/", t);
  EXPECT_TRUE(f.io.errors.empty());
  // What the junk parses to does not matter, but the codes must still be in order for lookups.
  for (int i = 2; i <= t.M(); ++i) EXPECT_LE(t[i - 1].code, t[i].code);
}

}  // namespace
}  // namespace torva::board
