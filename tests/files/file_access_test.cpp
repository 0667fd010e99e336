// FileAccess against real files and a real second process holding locks.
#include "files/file_access.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "common/errors.h"
#include "support/files_lock_holder.h"
#include "support/files_temp_dir.h"
#include "support/recording_io.h"

namespace torva::files {
namespace {

using test::FilesLockHolder;
using test::FilesTempDir;
using Kind = FilesLockHolder::Kind;
using Strings = std::vector<std::string>;

// Each test gets its own temporary board directory, a fake clock and an IO object that records
// messages, delays and errors, so the tests read the outcome of an open from those records as well
// as from its return value.
class FileAccessTest : public ::testing::Test {
 protected:
  FileAccessTest() : io_(&clock_), resolver_(board_.path()), files_(io_, resolver_) {}

  // Measured on the fake clock, which the recorded delays move forward, so a nine-second wait can
  // be checked without spending nine seconds.
  double Elapsed() const { return clock_.UnixSeconds() - start_; }

  // The declaration order matters: members are built from top to bottom, io_ takes the address of
  // clock_, resolver_ needs board_'s path, files_ is given both io_ and resolver_, and start_
  // reads clock_.
  FilesTempDir board_;
  common::FakeClock clock_;
  test::RecordingIo io_;
  PathResolver resolver_;
  FileAccess files_;
  double start_ = clock_.UnixSeconds();
};

TEST_F(FileAccessTest, HeldPacketRetriesOnScreenThenTimesOut) {
  const std::string host = board_.Write("net/p1.net", "packet");
  FilesLockHolder holder(host, Kind::FlockExclusive);
  ASSERT_TRUE(holder.locked());
  // The name uses a backslash and capitals while the host file is net/p1.net. The open has to find
  // that file to run into its lock, yet the messages show the name as it was given.
  EXPECT_FALSE(files_.OpenUpdate(1, "NET\\P1.NET"));
  Strings want;
  for (int t = 1; t <= 5; ++t) {
    want.push_back("1c|Opening NET\\P1.NET, Tries = " + std::to_string(t));
    want.push_back("2|");
  }
  want.push_back("1c|Error: TIMEOUT - Unable to open NET\\P1.NET!");
  want.push_back("2|");
  EXPECT_EQ(io_.messages, want);
  // One delay follows each of the five tries, the last one longer: 1 + 1 + 1 + 1 + 5 gives the 9
  // seconds checked below.
  EXPECT_EQ(io_.delays, (std::vector<double>{1, 1, 1, 1, 5}));
  EXPECT_DOUBLE_EQ(Elapsed(), 9.0);
  EXPECT_FALSE(files_.IsOpen(1));
  EXPECT_EQ(board_.Read("net/p1.net"), "packet");
}

TEST_F(FileAccessTest, HeldFileInConsolePhaseOverwritesOneLine) {
  const std::string host = board_.Write("P1.NET", "x");
  // A shared lock is enough to stop an update open, because an update needs the file to itself.
  FilesLockHolder holder(host, Kind::FlockShared);
  io_.console = true;
  files_.options().maxRetry = 3;
  EXPECT_FALSE(files_.OpenUpdate(1, "P1.NET"));
  // Each try ends in a bare carriage return, so the next one is drawn over it. The error starts
  // with a line break, which keeps the last "Tries" line on the screen.
  EXPECT_EQ(io_.console_out, (Strings{"Opening P1.NET, Tries = 1\r", "Opening P1.NET, Tries = 2\r",
                                      "Opening P1.NET, Tries = 3\r",
                                      "\r\nError: TIMEOUT - Unable to open P1.NET!\r\n"}));
  EXPECT_TRUE(io_.messages.empty());
  EXPECT_EQ(io_.delays, (std::vector<double>{1, 1, 1}));
}

// Only the exact names CONFIG.DAT and WWIV.INI are retried without "Opening" lines.
TEST_F(FileAccessTest, HeldConfigFilesRetriedSilently) {
  const Strings names = {"CONFIG.DAT", "WWIV.INI", "wwiv.ini"};
  for (const auto& name : names) {
    io_.messages.clear();
    // The clock runs on from one name to the next, so each wait is measured from its own start
    // rather than with Elapsed().
    const double start = clock_.UnixSeconds();
    FilesLockHolder holder(board_.Write(name, "cfg"), Kind::FlockExclusive);
    EXPECT_FALSE(files_.OpenRead(1, name, 100)) << name;
    const bool silent = name != "wwiv.ini";
    // A silent wait leaves just the error and its line end, 2 records. Otherwise five "Opening"
    // pairs come before them: 5 * 2 + 2 = 12.
    EXPECT_EQ(io_.messages.size(), silent ? 2u : 12u) << name;
    EXPECT_EQ(io_.messages.front(), silent ? "1c|Error: TIMEOUT - Unable to open " + name + "!"
                                           : "1c|Opening " + name + ", Tries = 1");
    // Being silent does not shorten the wait: all three names take the same 9 seconds.
    EXPECT_DOUBLE_EQ(clock_.UnixSeconds() - start, 9.0) << name;
  }
}

// While this program has a file open, another process can neither take it (flock) nor
// lock any byte of it (fcntl), however far the file has grown since the open.
TEST_F(FileAccessTest, OpenFileIsLockedWholeAgainstOtherProcesses) {
  const std::string host = board_.Write("P1.NET", "x");
  ASSERT_TRUE(files_.OpenUpdate(1, "P1.NET"));
  // Positions count from 1, so this one byte makes the file 1000 bytes long. The child then tries
  // offset 999, the new last byte, which did not exist when the lock was taken.
  files_.Write(1, 1000, "y", 1);
  // A real second process is needed because record locks belong to a process: a conflicting fcntl
  // request from this one would simply succeed. The child does not inherit them.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The child opens the file afresh, since a descriptor inherited over fork shares the parent's
    // flock and would not be refused. The exit code also tests fd >= 0, because on a failed open
    // both lock calls fail too and would look like refusals.
    const int fd = ::open(host.c_str(), O_RDONLY);
    struct flock lk {};
    // A read lock is the kind a read-only descriptor may ask for, and it still conflicts with the
    // write lock of an update open.
    lk.l_type = F_RDLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = 999;
    lk.l_len = 1;
    const bool fcntlRefused = ::fcntl(fd, F_SETLK, &lk) != 0;
    const bool flockRefused = ::flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::_exit(fd >= 0 && fcntlRefused && flockRefused ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  files_.FClose(1);
  FilesLockHolder after(host, Kind::FlockExclusive);  // released by FClose
  EXPECT_TRUE(after.locked());
}

// A file shared per write (a packet) is held by no lock while open, is never made by
// the open, and is locked whole (flock and record locks alike) only between LockWhole
// and UnlockWhole.
TEST_F(FileAccessTest, APerWriteOpenLocksOnlyForTheWrite) {
  EXPECT_FALSE(files_.OpenUpdate(1, "GONE.NET", 0, Sharing::PerWrite));
  EXPECT_FALSE(files_.Exists("GONE.NET"));
  const std::string host = board_.Write("P1.NET", "x");
  ASSERT_TRUE(files_.OpenUpdate(1, "P1.NET", 0, Sharing::PerWrite));
  for (const Kind kind : {Kind::FlockExclusive, Kind::FcntlPart}) {
    // The holder is a temporary, gone at the end of this statement together with its lock, so
    // LockWhole on the next line finds the file free.
    EXPECT_TRUE(FilesLockHolder(host, kind).locked());
    ASSERT_TRUE(files_.LockWhole(1));
    EXPECT_FALSE(FilesLockHolder(host, kind).locked());
    files_.UnlockWhole(1);
    EXPECT_TRUE(FilesLockHolder(host, kind).locked());
  }
  // Waiting for a holder, it holds neither lock, so the holder's own waiters go first.
  files_.options().maxRetry = 2;
  {
    FilesLockHolder holder(host, Kind::FcntlPart);
    // Runs during each delay of LockWhole. The holder has a record lock but no flock, so another
    // process can get the flock here only if LockWhole gave its own back before waiting.
    io_.onDelay = [&] { EXPECT_TRUE(FilesLockHolder(host, Kind::FlockExclusive).locked()); };
    EXPECT_FALSE(files_.LockWhole(1));
    EXPECT_TRUE(io_.Saw("TIMEOUT"));
  }
  files_.FClose(1);
}

// No open empties a file: a writer waits for a held one and then only adds to it.
TEST_F(FileAccessTest, WriteOpenDoesNotEmptyAHeldFile) {
  const std::string host = board_.Write("NET.LOG", "keep me");
  {
    FilesLockHolder holder(host, Kind::FlockShared);
    EXPECT_FALSE(files_.OpenAppend(1, "NET.LOG"));
    EXPECT_FALSE(files_.OpenUpdate(1, "NET.LOG"));
    EXPECT_EQ(board_.Read("NET.LOG"), "keep me");
  }
  // The holder's scope has ended, so the same open now succeeds and the text goes after the old
  // bytes.
  ASSERT_TRUE(files_.OpenAppend(1, "NET.LOG"));
  files_.WriteText(1, "!");
  files_.FClose(1);
  EXPECT_EQ(board_.Read("NET.LOG"), "keep me!");
}

TEST_F(FileAccessTest, PartlyLockedFileStillOpens) {
  const std::string host = board_.Write("P1.NET", std::string(100, 'x'));
  FilesLockHolder holder(host, Kind::FcntlPart);
  ASSERT_TRUE(holder.locked());
  // A record lock on part of the file does not count as the file being held: the open succeeds at
  // the first try and prints nothing.
  ASSERT_TRUE(files_.OpenUpdate(1, "P1.NET"));
  EXPECT_TRUE(io_.messages.empty());
  char buf[4] = {};
  // Bytes 98, 99 and 100 are all that remain of 100, so a request for 4 returns 3. A short read at
  // the end is not an error.
  EXPECT_EQ(files_.Read(1, 98, buf, 4), 3u);
  EXPECT_EQ(std::string(buf, 3), "xxx");
  files_.FClose(1);
  EXPECT_TRUE(io_.errors.empty());
}

TEST_F(FileAccessTest, OwnLockKeepsOthersOut) {
  board_.Write("P1.NET", "x");
  ASSERT_TRUE(files_.OpenRead(1, "P1.NET"));
  // Locks count between file numbers of one program as well: two read opens share the file, while
  // the update on number 3 has to wait until both are closed.
  EXPECT_TRUE(files_.OpenRead(2, "P1.NET"));  // readers share
  files_.options().maxRetry = 1;
  EXPECT_FALSE(files_.OpenUpdate(3, "P1.NET"));  // a writer waits for them
  EXPECT_TRUE(io_.Saw("TIMEOUT"));
  files_.FClose(1);
  files_.FClose(2);
  EXPECT_TRUE(files_.OpenUpdate(3, "P1.NET"));
}

TEST_F(FileAccessTest, WithoutSharingNoLocksAreTaken) {
  const std::string host = board_.Write("P1.NET", "x");
  files_.options().shareLoaded = false;
  FilesLockHolder holder(host, Kind::FlockExclusive);
  // With shareLoaded off the open ignores even an exclusive lock held by another process.
  EXPECT_TRUE(files_.OpenUpdate(1, "P1.NET"));
  EXPECT_TRUE(io_.messages.empty());
}

// A read open gives no write access, and nothing that reads or updates makes a file.
TEST_F(FileAccessTest, IntentsAndSilentFailures) {
  const std::string host = board_.Write("DATA.DAT", "abc");
  ASSERT_TRUE(files_.OpenRead(1, "DATA.DAT", 3));
  // Asks the system for the descriptor's real access mode, so the check does not rest on what
  // FileAccess remembers.
  EXPECT_EQ(::fcntl(files_.Descriptor(1), F_GETFL) & O_ACCMODE, O_RDONLY);
  EXPECT_THROW(files_.Write(1, 1, "x", 1), common::RunError);
  EXPECT_FALSE(files_.LockWhole(1));
  EXPECT_TRUE(FilesLockHolder(host, Kind::FlockShared).locked());  // readers share
  files_.FClose(1);
  EXPECT_EQ(board_.Read("DATA.DAT"), "abc");
  EXPECT_FALSE(files_.OpenRead(2, "MISSING.DAT"));  // not found: quiet
  EXPECT_FALSE(files_.OpenUpdate(2, "MISSING.DAT"));
  // A missing file prints nothing, so lastRefusal is how a caller learns the reason.
  EXPECT_EQ(files_.lastRefusal(), Refusal::Missing);
  EXPECT_FALSE(files_.Exists("MISSING.DAT"));
  EXPECT_FALSE(files_.OpenUpdate(0, "DATA.DAT"));  // bad file number
  // Closing a number that is not open, even a negative one, does nothing and reports nothing.
  files_.FClose(7);
  files_.FClose(-1);
  EXPECT_TRUE(io_.messages.empty());
  EXPECT_TRUE(io_.errors.empty());
  EXPECT_TRUE(io_.delays.empty());
}

// A name that leads nowhere is a bad path; any other refusal names the system's cause.
TEST_F(FileAccessTest, RefusedOpensShowTheCause) {
  board_.MakeDir("NET");
  struct Case {
    std::string name;
    bool append;  // else create new
    std::string cause;
  };
  // The last name has a NUL inside it; the explicit length 7 keeps the part after it, which a
  // plain literal would lose. It must be refused rather than cut down to "P1".
  const Case cases[] = {{"NOPE\\X.DAT", false, "Bad path/filename?"},
                        {"NOPE\\X.DAT", true, "Bad path/filename?"},
                        {"NET", true, "Is a directory"},  // a directory where a file is expected
                        {"NET", false, "File exists"},
                        {std::string("P1\0.NET", 7), false, "Bad path/filename?"}};
  for (const auto& c : cases) {
    io_.messages.clear();
    EXPECT_FALSE(c.append ? files_.OpenAppend(3, c.name) : files_.CreateNew(3, c.name)) << c.name;
    EXPECT_EQ(io_.messages,
              (Strings{"1c|Opening [" + std::string(c.append ? "A" : "R") + "3] " + c.name,
                       "2c|Error: Unable to open file!  [" + c.cause + "]"}))
        << c.name;
  }
  EXPECT_FALSE(files_.IsOpen(3));
  // Waiting cannot cure these refusals, so none of them is retried.
  EXPECT_TRUE(io_.delays.empty());
}

// Root ignores file permissions, so there the check runs in a child that has become
// an ordinary user; the child's exit code carries the result.
TEST_F(FileAccessTest, ReadOnlyFileIsRefusedWithoutWaiting) {
  const std::string host = board_.Write("RO.DAT", "x");
  ::chmod(host.c_str(), 0444);
  ::chmod(board_.path().c_str(), 0755);
  // The order counts: the size is read before there is any message, lastRefusal is checked right
  // after the refused update, and the final read open shows that file number 1 stayed free.
  const auto check = [&] {
    return files_.FSize("RO.DAT") == 1 && io_.messages.empty() && !files_.OpenUpdate(1, "RO.DAT") &&
           io_.Saw("[Permission denied]") && !io_.Saw("Bad path") &&
           files_.lastRefusal() == Refusal::Permission && io_.delays.empty() &&
           files_.OpenRead(1, "RO.DAT");
  };
  if (::geteuid() != 0) {
    EXPECT_TRUE(check());
    return;
  }
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, because a process that has given up root may no longer change it. Exit
    // code 2 means the switch itself failed, and the parent then skips the test instead of failing
    // it.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "cannot become an ordinary user";
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A FIFO where a file is expected must not block the program: input reads nothing,
// output cannot be opened.
TEST_F(FileAccessTest, FifoNeitherBlocksNorTakesOutput) {
  ASSERT_EQ(::mkfifo((board_ / "P1.NET").c_str(), 0644), 0);
  // A plain blocking open of a FIFO for reading would hang here, as nobody has it open for
  // writing.
  ASSERT_TRUE(files_.OpenRead(1, "P1.NET"));
  std::string line;
  EXPECT_FALSE(files_.ReadLine(1, line));
  files_.FClose(1);
  EXPECT_EQ(files_.FSize("P1.NET"), 0u);
  EXPECT_TRUE(io_.messages.empty());
  EXPECT_FALSE(files_.OpenAppend(2, "P1.NET"));
  EXPECT_TRUE(io_.Saw("Unable to open file!"));
  EXPECT_TRUE(io_.errors.empty());
  EXPECT_FALSE(files_.IsOpen(2));
}

TEST_F(FileAccessTest, CreatedFilesKeepTheGivenNames) {
  board_.MakeDir("net");
  ASSERT_TRUE(files_.CreateNew(1, "NET\\TORVA.LOG"));
  files_.WriteText(1, "line\r\n");
  files_.FClose(1);
  EXPECT_EQ(board_.Read("net/TORVA.LOG"), "line\r\n");
  // Other capitals find the file made above, so the text is added to it and no second file
  // appears.
  ASSERT_TRUE(files_.OpenAppend(1, "net\\torva.log"));
  files_.WriteText(1, "more\r\n");
  files_.FClose(1);
  EXPECT_EQ(board_.Read("net/TORVA.LOG"), "line\r\nmore\r\n");
}

// The loaded packet's index is made with CreateNew: whatever an attacker put at its name
// (a link to a private file) is refused, never opened.
TEST_F(FileAccessTest, CreateMakesOnlyANewFile) {
  const std::string victim = board_.Write("private/victim", "secret");
  ASSERT_EQ(::symlink(victim.c_str(), (board_ / "P1.TRV").c_str()), 0);
  EXPECT_FALSE(files_.CreateNew(1, "P1.TRV", 18));
  EXPECT_EQ(board_.Read("private/victim"), "secret");
  EXPECT_TRUE(io_.Saw("[File exists]"));
  ASSERT_EQ(::unlink((board_ / "P1.TRV").c_str()), 0);
  ASSERT_TRUE(files_.CreateNew(1, "P1.TRV", 18));
  files_.Write(1, 1, "index", 5);
  files_.FClose(1);
  EXPECT_EQ(board_.Read("P1.TRV"), "index");
  EXPECT_TRUE(files_.OpenUpdate(1, "P1.TRV", 18));  // other opens are as before
}

TEST_F(FileAccessTest, SizesAndKill) {
  board_.Write("EMPTY.DAT", "");
  board_.Write("FIVE.DAT", "12345");
  board_.MakeDir("DIR");
  // Missing, empty and directory all give 0, so a size of 0 does not tell whether a file exists.
  EXPECT_EQ(files_.FSize("MISSING.DAT"), 0u);
  EXPECT_EQ(files_.FSize("EMPTY.DAT"), 0u);
  EXPECT_EQ(files_.FSize("DIR"), 0u);
  EXPECT_EQ(files_.FSize("five.dat"), 5u);
  // A file this program holds is measured without a second open.
  ASSERT_TRUE(files_.OpenUpdate(4, "FIVE.DAT"));
  // Three bytes from position 6 take the file from 5 to 8 bytes, and FSize sees them before the
  // file is closed.
  files_.Write(4, 6, "678", 3);
  EXPECT_EQ(files_.FSize("FIVE.DAT"), 8u);
  files_.FClose(4);
  EXPECT_TRUE(io_.messages.empty());

  EXPECT_TRUE(files_.Exists("FIVE.DAT"));
  files_.FKill("FIVE.DAT");
  // Killing a name that is already gone, or a directory, records no error.
  files_.FKill("FIVE.DAT");
  files_.FKill("DIR");
  EXPECT_FALSE(files_.Exists("FIVE.DAT"));
  EXPECT_TRUE(io_.errors.empty());
}

TEST_F(FileAccessTest, PositionedAndTextAccess) {
  ASSERT_TRUE(files_.CreateNew(1, "BIN.DAT"));
  files_.Write(1, 1, "abcdef", 6);
  // Overwrites in place: "abcdef" becomes "abXYef", so reading from position 2 gives the 5 bytes
  // "bXYef" although 8 were asked for.
  files_.Write(1, 3, "XY", 2);
  char buf[8] = {};
  EXPECT_EQ(files_.Read(1, 2, buf, 8), 5u);
  EXPECT_EQ(std::string(buf, 5), "bXYef");
  EXPECT_EQ(files_.Length(1), 6);
  files_.Truncate(1, 2);
  files_.Sync(1);
  EXPECT_EQ(files_.Length(1), 2);
  // Position 0 is before the first byte and number 9 is not open; both throw instead of returning
  // 0 bytes.
  EXPECT_THROW(files_.Read(1, 0, buf, 1), common::RunError);
  EXPECT_THROW(files_.Read(9, 1, buf, 1), common::RunError);
  files_.FClose(1);

  // Lines may end in CR LF or LF alone, an empty line is kept, and the last one needs no ending.
  // With a buffer of 4 the first read stops between the CR and LF after "one".
  board_.Write("TEXT.TXT", "one\r\ntwo\n\r\nlast");
  ASSERT_TRUE(files_.OpenRead(2, "TEXT.TXT", 4));  // tiny buffer: lines span reads
  Strings lines;
  for (std::string line; files_.ReadLine(2, line);) lines.push_back(line);
  EXPECT_EQ(lines, (Strings{"one", "two", "", "last"}));
  EXPECT_THROW(files_.WriteText(2, "x"), common::RunError);
  files_.FClose(2);
}

TEST_F(FileAccessTest, LargeTextOutputIsWrittenInFull) {
  ASSERT_TRUE(files_.CreateNew(1, "BIG.TXT"));
  std::string want;
  // The lines add up to 53,890 bytes, so the output cannot pass as one small write.
  for (int i = 0; i < 5000; ++i) {
    const std::string line = "line " + std::to_string(i) + "\r\n";
    files_.WriteText(1, line);
    want += line;
  }
  files_.FClose(1);
  EXPECT_EQ(board_.Read("BIG.TXT"), want);
}

TEST_F(FileAccessTest, NumbersAndShareCheck) {
  board_.Write("A.DAT", "");
  EXPECT_EQ(files_.NextFree(), 1);
  ASSERT_TRUE(files_.OpenUpdate(1, "A.DAT"));
  // The number moves on because file 1 is now open.
  EXPECT_EQ(files_.NextFree(), 2);
  EXPECT_GE(files_.Descriptor(1), 0);
  EXPECT_EQ(files_.Descriptor(2), -1);
  EXPECT_EQ(files_.HostPath(1), board_ / "A.DAT");
  EXPECT_TRUE(files_.CheckShare());
  PathResolver nowhere(board_ / "missing");
  // This one's resolver starts at a directory that does not exist, which makes the share check
  // fail.
  FileAccess other(io_, nowhere);
  EXPECT_FALSE(other.CheckShare());
}

TEST_F(FileAccessTest, DFreeBufferSizeFollowsTheClusterSize) {
  struct Case {
    uint64_t cluster;
    int buffer;
  };
  // The buffer takes the cluster size up to 16384: 8 * 512 gives 4096, while 64 * 512 = 32768 is
  // cut to 16384. A cluster size of 0 also gives 16384.
  const Case cases[] = {{8 * 512, 4096}, {64 * 512, 16384}, {16384, 16384},
                        {512, 512},      {0, 16384},        {1, 1}};
  for (const auto& c : cases) {
    std::string asked;
    // The query holds a reference to this round's string, so it must be replaced before DFree is
    // called again after the round; the next round or the failing query below does that.
    files_.SetFsQuery([&](const std::string& host, FsFigures& f) {
      asked = host;
      f = {c.cluster, 1000};
      return true;
    });
    EXPECT_EQ(files_.DFree("C"), c.cluster * 1000);
    EXPECT_EQ(files_.bufferSize(), c.buffer) << c.cluster;
    EXPECT_EQ(asked, board_.path());
  }
  files_.SetFsQuery([](const std::string&, FsFigures&) { return false; });
  EXPECT_EQ(files_.DFree(board_ / "missing/deeper"), 0u);
  // The last case left the buffer at 1, so 16384 shows that a failed query sets it anew.
  EXPECT_EQ(files_.bufferSize(), 16384);

  // A new object still has its own query, and as the real disk's figures vary, only their bounds
  // are checked.
  FileAccess real(io_, resolver_);
  EXPECT_GT(real.DFree(board_.path()), 0u);
  EXPECT_GE(real.bufferSize(), 1);
  EXPECT_LE(real.bufferSize(), 16384);
}

}  // namespace
}  // namespace torva::files
