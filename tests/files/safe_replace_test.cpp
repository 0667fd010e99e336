// The safe work-file maker against an attacker who can write the directory: names made
// ready as links before the work file is made, and a name swapped while it is written.
#include "files/safe_replace.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "common/errors.h"
#include "files/in_place.h"
#include "files/work_files.h"
#include "support/files_temp_dir.h"

namespace torva::files {
namespace {

namespace fs = std::filesystem;
using test::FilesTempDir;

constexpr std::string_view kPrefix = "____WORK-";
constexpr std::string_view kSuffix = ".TRV";

// A file that is not the tool's to touch: another owner, private, known bytes.
struct Victim {
  explicit Victim(const FilesTempDir& dir) : path(dir.Write("private/victim", "secret")) {
    ::chmod(path.c_str(), 0600);
    if (::geteuid() == 0) {
      EXPECT_EQ(::chown(path.c_str(), 4321, 4321), 0);
    }
    ::stat(path.c_str(), &before);
  }
  void ExpectUntouched() const {
    struct stat now {};
    ASSERT_EQ(::stat(path.c_str(), &now), 0);
    EXPECT_EQ(now.st_mode, before.st_mode);
    EXPECT_EQ(now.st_uid, before.st_uid);
    EXPECT_EQ(now.st_gid, before.st_gid);
    EXPECT_EQ(now.st_nlink, before.st_nlink + extraLinks);
    char bytes[16] = {};
    const int fd = ::open(path.c_str(), O_RDONLY);
    EXPECT_EQ(::read(fd, bytes, sizeof bytes), 6);
    ::close(fd);
    EXPECT_STREQ(bytes, "secret");
  }
  std::string path;
  struct stat before {};
  nlink_t extraLinks = 0;
};

void WriteAll(int fd, std::string_view bytes) {
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

NameSource Names(std::vector<std::string> names) {
  return [names, i = size_t{0}]() mutable { return names[std::min(i++, names.size() - 1)]; };
}

TEST(SafeReplaceTest, NamesAnAttackerMadeReadyAreNeverOpened) {
  FilesTempDir dir;
  Victim victim(dir);
  const std::string target = dir.Write("T.TXT", "old");
  ::chmod(target.c_str(), 0640);
  const std::string work = dir.path() + "/" + std::string(kPrefix);
  ASSERT_EQ(::symlink(victim.path.c_str(), (work + "AAAAAA.TRV").c_str()), 0);
  ASSERT_EQ(::link(victim.path.c_str(), (work + "BBBBBB.TRV").c_str()), 0);
  victim.extraLinks = 1;

  SafeReplace replace;
  ASSERT_TRUE(replace.Begin(target, kPrefix, kSuffix, Names({"AAAAAA", "BBBBBB", "CCCCCC"})));
  EXPECT_EQ(replace.path(), work + "CCCCCC.TRV");
  struct stat old {};
  ASSERT_EQ(::stat(target.c_str(), &old), 0);
  replace.TakePlaceOf(&old);
  WriteAll(replace.fd(), "new");
  replace.Commit();

  victim.ExpectUntouched();
  EXPECT_EQ(dir.Read("T.TXT"), "new");
  EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
  EXPECT_TRUE(fs::is_symlink(work + "AAAAAA.TRV"));
}

TEST(SafeReplaceTest, AWorkFileSwappedForALinkIsNotPutInPlace) {
  FilesTempDir dir;
  Victim victim(dir);
  const std::string target = dir.Write("T.TXT", "old");
  SafeReplace replace;
  ASSERT_TRUE(replace.Begin(target, kPrefix, kSuffix));
  const std::string work = replace.path();
  ASSERT_EQ(::unlink(work.c_str()), 0);
  ASSERT_EQ(::symlink(victim.path.c_str(), work.c_str()), 0);
  replace.TakePlaceOf(nullptr);
  WriteAll(replace.fd(), "new");
  try {
    replace.Commit();
    ADD_FAILURE() << "a swapped work file was renamed over the target";
  } catch (const common::RunError& e) {
    EXPECT_EQ(e.number(), 55);
  }
  replace.Discard();
  victim.ExpectUntouched();
  EXPECT_EQ(dir.Read("T.TXT"), "old");
  EXPECT_TRUE(fs::is_symlink(work));  // not ours, so not removed either
}

TEST(SafeReplaceTest, EndingsRemoveOnlyTheRunsOwnWorkFiles) {
  FilesTempDir dir;
  const std::string target = dir.path() + "/T.TXT";
  SafeReplace gone, replaced;
  ASSERT_TRUE(gone.Begin(target, kPrefix, kSuffix));
  ASSERT_TRUE(replaced.Begin(target, kPrefix, kSuffix));
  const ExclusiveFile made = CreateExclusive(dir.path() + "/", kPrefix, kSuffix);
  ASSERT_GE(made.fd, 0);
  WorkFile journal(made.path, made.fd);  // a registration that chose to survive the end
  journal.RemoveAtEnd(false);
  // A stranger's file renamed to the name after it was made.
  const std::string stranger = dir.Write("stranger", "theirs");
  ASSERT_EQ(::rename(stranger.c_str(), replaced.path().c_str()), 0);

  // What a signal or the exit path does, with the descriptors open or closed.
  ::close(made.fd);
  UnlinkWorkFiles();
  EXPECT_FALSE(fs::exists(gone.path()));
  EXPECT_TRUE(fs::exists(made.path));
  EXPECT_EQ(dir.Read(fs::path(replaced.path()).filename().string()), "theirs");
}

TEST(SafeReplaceTest, OnlyDeadWorkFilesOfTheKindAreReclaimed) {
  FilesTempDir dir;
  const auto old = [&](const std::string& name) {
    const std::string path = dir.Write(name, "left over");
    const struct timeval long_ago[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimes(path.c_str(), long_ago);
    return path;
  };
  const std::string dead = old("____WORK-a1b2c3.TRV");
  const std::string held = old("____WORK-d4e5f6.TRV");
  const std::string otherKind = old("____TEMP-a1b2c3.TRV");
  // A run holds its work file before it has a name, so one nobody holds is dead however
  // fresh it is; a second name of a file is someone's link, never a work file.
  const std::string recent = dir.Write("____WORK-g7h8i9.TRV", "being written");
  const std::string linked = dir.Write("linked", "someone's");
  ASSERT_EQ(::link(linked.c_str(), (dir.path() + "/____WORK-j1k2l3.TRV").c_str()), 0);
  const int holder = ::open(held.c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  SafeReplace replace;
  ASSERT_TRUE(replace.Begin(dir.path() + "/T.TXT", kPrefix, kSuffix));
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(fs::exists(otherKind));
  EXPECT_FALSE(fs::exists(recent));
  EXPECT_TRUE(fs::exists(dir.path() + "/____WORK-j1k2l3.TRV"));
  EXPECT_TRUE(fs::exists(replace.path()));
  ::close(holder);
}

// The private place is the temporary directory itself; making it removes the directories
// that killed runs of earlier versions left there (theirs held named indexes), and only
// those: not one whose index a live run holds, not one holding anything else, not a fresh
// empty one (its run may be about to make its index), not a name of another pattern.
TEST(SafeReplaceTest, DeadPrivateDirectoriesOfEarlierRunsAreRemoved) {
  FilesTempDir temp;
  const char* saved = std::getenv("TMPDIR");
  const std::string restore = saved ? saved : "";
  ::setenv("TMPDIR", temp.path().c_str(), 1);
  const struct timeval longAgo[2] = {{1000000000, 0}, {1000000000, 0}};
  const auto dir = [&](const std::string& name, const std::string& file, bool old) {
    fs::create_directories(temp / name);
    if (!file.empty()) temp.Write(name + "/" + file, "index");
    if (old) ::utimes((temp / name).c_str(), longAgo);
    return temp / name;
  };
  const std::string dead = dir("torva-pkt-AAAAAA", "P1.TRV", false);
  const std::string held = dir("torva-pkt-BBBBBB", "P1.TRV", false);
  const std::string other = dir("torva-pkt-CCCCCC", "notes.txt", true);
  const std::string fresh = dir("torva-pkt-DDDDDD", "", false);
  const std::string emptyOld = dir("torva-pkt-EEEEEE", "", true);
  const std::string pattern = dir("torva-pkt-toolong", "P1.TRV", true);
  const int holder = ::open((held + "/P1.TRV").c_str(), O_RDONLY);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);
  const PrivateDirectory place("torva-pkt");
  ::close(holder);
  if (saved)
    ::setenv("TMPDIR", restore.c_str(), 1);
  else
    ::unsetenv("TMPDIR");
  EXPECT_EQ(place.path(), temp.path() + "/");
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_FALSE(fs::exists(emptyOld));
  for (const std::string& kept : {held, other, fresh, pattern})
    EXPECT_TRUE(fs::exists(kept)) << kept;
}

// A staged file has no name while it is written (an ending then leaves nothing), gets
// one only by Name, passing over names that exist (a planted link is never followed),
// and goes with its object unless kept.
TEST(SafeReplaceTest, AStagedFileIsNamedOnlyOnceWrittenAndStaysOnlyWhenKept) {
  FilesTempDir dir;
  Victim victim(dir);
  const std::string directory = dir.path() + "/";
  const std::string planted = directory + std::string(kPrefix) + "AAAAAA.TRV";
  ASSERT_EQ(::symlink(victim.path.c_str(), planted.c_str()), 0);
  const auto entries = [&] {
    return std::distance(fs::directory_iterator(directory), fs::directory_iterator());
  };
  const auto before = entries();
  std::string kept;
  for (const bool keep : {false, true}) {
    SCOPED_TRACE(keep ? "kept" : "not kept");
    StagedFile staged;
    ASSERT_TRUE(staged.Create(directory, kPrefix, kSuffix));
    WriteAll(staged.fd(), "journal");
    const bool unnamed = staged.path().empty();  // O_TMPFILE where the file system has it
    if (unnamed) {
      EXPECT_EQ(entries(), before);
    }
    staged.Name(Names({"AAAAAA", keep ? "KKKKKK" : "GGGGGG"}));
    if (unnamed) {
      EXPECT_EQ(staged.path(),
                directory + std::string(kPrefix) + (keep ? "KKKKKK" : "GGGGGG") + ".TRV");
    }
    EXPECT_EQ(dir.Read(fs::path(staged.path()).filename().string()), "journal");
    const OpenDescriptor other(::open(staged.path().c_str(), O_RDONLY | O_CLOEXEC));
    EXPECT_FALSE(TryHold(other.fd(), false));  // held while its object has it
    if (keep) {
      staged.Keep();
      kept = staged.path();
    }
  }
  EXPECT_EQ(entries(), before + 1);
  EXPECT_TRUE(fs::exists(kept));
  EXPECT_TRUE(fs::is_symlink(planted));
  victim.ExpectUntouched();
}

TEST(SafeReplaceTest, FollowLinksEndsAtTheFileOrTheNewName) {
  FilesTempDir dir;
  const std::string real = dir.Write("real/R.TXT", "x");
  fs::create_symlink("real/R.TXT", dir / "one");
  fs::create_symlink(dir / "one", dir / "two");
  fs::create_symlink("real/NEW.TXT", dir / "dangling");
  fs::create_symlink("loop", dir / "loop");
  EXPECT_EQ(FollowLinks(dir / "two"), dir / "real/R.TXT");
  EXPECT_EQ(FollowLinks(dir / "dangling"), dir / "real/NEW.TXT");
  EXPECT_EQ(FollowLinks(real), real);
  EXPECT_EQ(FollowLinks(dir / "loop"), "");
}

// The rules against names someone else planted, as root (the one who may follow any
// link): a link is followed for writing when it is this user's or belongs to the owner of
// the file it reaches; a file of several names only when it is this user's or belongs to
// the owner of its directory.
TEST(SafeReplaceTest, PlantedNamesAreRefusedByTheirOwners) {
  if (::geteuid() != 0) GTEST_SKIP() << "other owners need root to make";
  constexpr uid_t kOther = 4321;
  FilesTempDir dir;
  const std::string mine = dir.Write("mine", "root's");
  const std::string theirs = dir.Write("theirs", "other's");
  ASSERT_EQ(::chown(theirs.c_str(), kOther, kOther), 0);
  ASSERT_EQ(::mkdir((dir / "their-dir").c_str(), 0755), 0);
  ASSERT_EQ(::chown((dir / "their-dir").c_str(), kOther, kOther), 0);
  const auto link = [&](const std::string& to, const std::string& name, uid_t owner) {
    EXPECT_EQ(::symlink(to.c_str(), (dir / name).c_str()), 0);
    EXPECT_EQ(::lchown((dir / name).c_str(), owner, owner), 0);
    return dir / name;
  };
  const auto names = [&](const std::string& file, const std::string& second, uid_t owner) {
    const std::string path = dir.Write(file, "x");
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
    EXPECT_EQ(::link(path.c_str(), (dir / second).c_str()), 0);
    return path;
  };
  struct Case {
    std::string what, path;
    bool allowed, dangling;
  };
  const std::string other = link(mine, "other-to-mine", kOther);
  const Case cases[] = {
      {"a plain file", mine, true, false},
      {"my link to their file", link(theirs, "mine-to-theirs", 0), true, false},
      {"their link to their file", link(theirs, "theirs-to-theirs", kOther), true, false},
      {"their link to my file", other, false, false},
      {"my link to their link to my file", link(other, "mine-to-other", 0), false, false},
      {"their link to no file", link(dir / "none", "theirs-to-none", kOther), false, true},
      {"my link to no file", link(dir / "none", "mine-to-none", 0), true, true},
      {"their file of two names in my directory", names("two", "two-b", kOther), false, false},
      {"their file of two names in theirs", names("their-dir/two", "their-dir/two-b", kOther), true,
       false},
      {"my file of two names", names("mine-two", "mine-two-b", 0), true, false},
      {"a file through their link to my directory",
       link(dir.path(), "theirs-to-here", kOther) + "/mine", false, false},
      {"a file through their link to their directory",
       link(dir / "their-dir", "theirs-to-theirs-dir", kOther) + "/two", true, false},
  };
  for (const Case& c : cases) {
    const PlantedCheck check = CheckPlanted(c.path);
    EXPECT_EQ(check.allowed, c.allowed) << c.what;
    EXPECT_EQ(check.dangling, c.dangling) << c.what;
    if (!c.allowed) {
      EXPECT_FALSE(check.link.empty() || check.reason.empty()) << c.what;
    }
  }
  EXPECT_EQ(CheckPlanted(other).link, other);
}

}  // namespace
}  // namespace torva::files
