// Path resolution on a board copied from DOS (lower-case names) and DOS wildcards.
#include "files/path_resolver.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/files_temp_dir.h"

namespace torva::files {
namespace {

using test::FilesTempDir;

// Every test starts from its own fresh board, because gtest builds a new fixture object for each
// one. The names on disk mix cases on purpose, so a result shows whether the spelling came from
// the directory or from the caller.
class ResolverTest : public ::testing::Test {
 protected:
  void SetUp() override {
    board_.Write("net/p1.net", "x");
    board_.Write("data/Config.Dat", "x");
    board_.MakeDir("msgs");
  }
  FilesTempDir board_;
};

TEST_F(ResolverTest, DosPathsFindLowerCaseBoard) {
  PathResolver r(board_.path());
  const std::string want = board_ / "net/p1.net";
  // The board has no wwiv directory, so the expected path is reached only if the unmapped drive
  // and the leading WWIV both drop out.
  EXPECT_EQ(r.Resolve("C:\\WWIV\\NET\\P1.NET"), want);
  EXPECT_EQ(r.Resolve("NET\\P1.NET"), want);
  EXPECT_EQ(r.Resolve("c:net\\p1.net"), want);
  EXPECT_EQ(r.Resolve("\\WWIV\\NET\\P1.NET"), want);
  // The result takes the spelling on disk, which here is neither the caller's upper case nor plain
  // lower case.
  EXPECT_EQ(r.Resolve("DATA/CONFIG.DAT"), board_ / "data/Config.Dat");
  EXPECT_EQ(r.Resolve(board_ / "NET/P1.NET"), want);  // POSIX absolute, case folded
}

TEST_F(ResolverTest, MissingComponentsKeptAsGiven) {
  PathResolver r(board_.path());
  // Only the part that exists is respelled: NET becomes net, while the missing P2.NET keeps the
  // caller's capitals.
  EXPECT_EQ(r.Resolve("NET\\P2.NET"), board_ / "net/P2.NET");
  EXPECT_EQ(r.Resolve("NOPE\\SUB\\X.DAT"), board_ / "NOPE/SUB/X.DAT");
  // A new file under an unmapped drive lands in the board directory that exists.
  EXPECT_EQ(r.Resolve("C:\\WWIV\\MSGS\\NEW.DAT"), board_ / "msgs/NEW.DAT");
  // The trailing backslash survives as a slash, so a directory path can still have a name
  // appended.
  EXPECT_EQ(r.Resolve("C:\\WWIV\\NET\\"), board_ / "net/");
}

TEST_F(ResolverTest, MappedDriveAndCurrentDirectory) {
  FilesTempDir other;
  // Below a mapped drive the wwiv directory is real and must stay in the result, unlike on the
  // unmapped C: above.
  other.Write("wwiv/net/p1.net", "y");
  PathResolver r(board_.path());
  r.MapDrive('d', other.path());
  EXPECT_EQ(r.Resolve("D:\\WWIV\\NET\\P1.NET"), other / "wwiv/net/p1.net");
  ::setenv("TORVA_DRIVE_E", other.path().c_str(), 1);
  // The variable is read during this call, so it must be set before; it is unset before the
  // lookup, which shows that the resolver keeps the mapping itself.
  r.LoadDriveMapFromEnvironment();
  ::unsetenv("TORVA_DRIVE_E");
  EXPECT_EQ(r.Resolve("e:\\wwiv\\NET\\P1.NET"), other / "wwiv/net/p1.net");

  PathResolver here;  // board dir "."
  EXPECT_EQ(here.Resolve("SOME\\FILE.TXT"), "SOME/FILE.TXT");
}

// Names looked up once must follow the directory as the board's software changes it.
TEST_F(ResolverTest, FollowsRenamesAndNewFiles) {
  PathResolver r(board_.path());
  const PathResolver copy = r;  // copies share what was looked up
  EXPECT_EQ(r.Resolve("NET\\P1.NET"), board_ / "net/p1.net");
  // This miss is looked up through r before p3.net exists; the copy must later find the new file
  // in spite of it.
  EXPECT_EQ(r.Resolve("NET\\P3.NET"), board_ / "net/P3.NET");
  std::filesystem::rename(board_ / "net/p1.net", board_ / "net/P1.net");
  board_.Write("net/p3.net", "");
  EXPECT_EQ(r.Resolve("NET\\P1.NET"), board_ / "net/P1.net");
  EXPECT_EQ(copy.Resolve("NET\\P3.NET"), board_ / "net/p3.net");
  board_.Write("net/P1.NEt", "");  // two spellings: the first in byte order
  ::unlink((board_ / "net/P1.net").c_str());
  EXPECT_EQ(r.Resolve("net\\p1.net"), board_ / "net/P1.NEt");
}

TEST_F(ResolverTest, NulAndOddNamesAreHarmless) {
  PathResolver r(board_.path());
  // The explicit length carries the NUL into the view. Built from a plain C string it would end at
  // NET\P1.NET, which exists and would resolve.
  EXPECT_EQ(r.Resolve(std::string_view("NET\\P1.NET\0x", 13)), "");
  EXPECT_TRUE(r.List(std::string_view("NET\0", 4), "*.*").empty());
  EXPECT_EQ(r.Resolve(""), board_.path());
  // For these three only the absence of an exception is required; their results are left open.
  EXPECT_NO_THROW(r.Resolve("C:"));
  EXPECT_NO_THROW(r.Resolve("\\\\\\"));
  EXPECT_NO_THROW(r.Resolve("a/../../.."));
}

TEST_F(ResolverTest, ListMatchesSortedAndCaseInsensitive) {
  board_.Write("net/P2.NET", "");
  board_.Write("net/p1.001", "");
  board_.Write("net/s1.hld", "");
  board_.Write("net/p0-1234-1.net", "");
  board_.MakeDir("net/P9.NET");  // a directory is no packet
  PathResolver r(board_.path());
  // Names come back bare and in byte order, so the capital P of P2.NET sorts before every
  // lower-case p.
  EXPECT_EQ(r.List("NET\\", "P*.NET"),
            (std::vector<std::string>{"P2.NET", "p0-1234-1.net", "p1.net"}));
  EXPECT_EQ(r.List("C:\\WWIV\\NET", "P*.0??"), std::vector<std::string>{"p1.001"});
  EXPECT_EQ(r.List("NET", "S*.HLD"), std::vector<std::string>{"s1.hld"});
  EXPECT_TRUE(r.List("MISSING", "*.*").empty());
}

struct MatchCase {
  const char* pattern;
  const char* name;
  bool match;
};

TEST(DosMatch, FollowsDosRules) {
  const MatchCase cases[] = {
      {"P*.NET", "p1.net", true},
      {"P*.NET", "P1.NET", true},
      {"P*.NET", "p1.001", false},
      {"P*.0??", "p1.001", true},
      {"P*.0??", "p1.net", false},
      {"P*.0??", "p1.0", true},
      {"S*.HLD", "s12.hld", true},
      {"S*.HLD", "p12.hld", false},
      {"P*.NET", "p0-1234-1.net", true},
      {"*.*", "anything", true},
      {"*.*", "a.b", true},
      {"*", "noext", true},
      {"*", "has.ext", false},
      {"P?.NET", "p1.net", true},
      {"P?.NET", "p.net", true},
      {"P?.NET", "p12.net", false},
      {"P*X.NET", "p1.net", true},
      {"P1.NET", "p1.netx", false},
      {"CONFIG.DAT", "config.dat", true},
      {"", "", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(DosMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

}  // namespace
}  // namespace torva::files
