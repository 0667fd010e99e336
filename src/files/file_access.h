/*
 * FileAccess: every file the program touches is opened here, by a caller-chosen file
 * number, by what the open is for (reading, update, append, a new file), so that no
 * caller asks for more access than it needs: a board that may only be read, or a
 * read-only mount, opens for reading.  DOS-like sharing is mapped onto POSIX:
 *   - the sharing check of an open (another program holds the file) is a whole-file
 *     flock(), shared for reading and exclusive for writing, held until FClose;
 *     a conflict gives the retry loop of the open with its messages.  Between programs
 *     that use flock this gives DOS's deny-write outcomes: readers share, a writer
 *     excludes readers and writers alike (flock cannot admit readers beside a writer);
 *   - the whole-file lock held while the file is open is an fcntl open-file-description
 *     lock (F_OFD_SETLK); when it cannot be had the file stays open unlocked, so a file
 *     that another program has locked in part (fcntl, lockf or OFD record locks, which
 *     all meet this one) still opens for reading.
 * Packets are shared with a running board, whose programs wait without limit for an
 * exclusive flock on every open: they are opened with Sharing::PerWrite, which takes no
 * lock at all while the file is open (and never creates the file).  LockWhole takes the
 * exclusive flock and the OFD write lock for the moment of a write, with the retries and
 * messages of a held file, and UnlockWhole lets go of both at once.
 * Names may be DOS paths or POSIX paths; PathResolver maps them to host paths.
 * Binary positions are 1-based, as everywhere in the program.  I/O failures throw
 * common::RunError with the program's error number.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "common/user_io.h"
#include "files/path_resolver.h"

namespace torva::files {

// Free-space figures of a file system: allocation unit and free units.
struct FsFigures {
  uint64_t clusterSize = 0;
  uint64_t freeClusters = 0;
};
// Asks for the figures of the file system holding a host path; false when it cannot.
using FsQuery = std::function<bool(const std::string& hostPath, FsFigures& figures)>;

// As the directory of CreateUnnamed: a file in memory, on no file system.
inline constexpr const char* kInMemory = ":memory:";

// Why an open was refused, as far as a caller acts on it.
enum class Refusal {
  None,        // it was not (or no open yet)
  Missing,     // no such file
  Permission,  // this account may not (EACCES, EPERM)
  ReadOnly,    // a read-only file system
  Link,        // a symbolic link where none is followed
  Other,
};

// How an open shares the file with other programs.
enum class Sharing {
  Held,      // locked from the open until FClose: shared to read, exclusive to write
  PerWrite,  // no lock while open; LockWhole/UnlockWhole around each write; never created
};

struct FileAccessOptions {
  bool shareLoaded = true;  // ViewerState.shareLoaded
  int maxRetry = 5;         // MAX_RETRY
};

// Makes a rename into the directory of a host path durable.  A failure goes unreported:
// the rename is done and nothing could undo it.
void SyncDirectoryOf(const std::string& hostPath);

// Whether a host path still names the file open on `fd`: a rename over the name (another
// rewrite, another program) makes it name a different file.
bool NamesOpenFile(const std::string& hostPath, int fd);

class FileAccess {
 public:
  FileAccess(common::UserIo& io, const PathResolver& resolver, FileAccessOptions options = {});
  ~FileAccess();
  FileAccess(const FileAccess&) = delete;
  FileAccess& operator=(const FileAccess&) = delete;

  FileAccessOptions& options() { return options_; }
  const PathResolver& resolver() const { return resolver_; }

  // Every open says what it is for, and asks the system for that and no more.  None of
  // them ever blocks on a FIFO; a missing file fails quietly, any other refusal shows
  // "Opening [..]" with the system's cause (LastCause).
  //
  // Reading: read-only, never creates.  Sharing::Held takes a shared lock until FClose
  // (readers share, a writer waits), Sharing::PerWrite none at all.
  bool OpenRead(int number, std::string_view name, int recordLength = 0,
                Sharing sharing = Sharing::Held);
  // Reading and writing a file that exists, never created.  Held: the exclusive lock until
  // FClose; PerWrite: none while open, LockWhole around each write.
  bool OpenUpdate(int number, std::string_view name, int recordLength = 0,
                  Sharing sharing = Sharing::Held);
  // Appending to one of this program's own files (its error log), made when missing; a
  // symbolic link at the name is refused, never followed, and so is another user's second
  // name of a file (unless that user owns the directory).  Exclusive lock until FClose.
  bool OpenAppend(int number, std::string_view name, int recordLength = 0);
  // A file that must be new: O_EXCL, so whatever lies at the name (a link an attacker put
  // there, say) is never opened; the refusal names the cause.  Exclusive lock until FClose.
  bool CreateNew(int number, std::string_view name, int recordLength = 0);
  // A file without a name in `directory` (a host path), gone with its last descriptor,
  // so that no ending of the process can leave it: O_TMPFILE, or, where the file system
  // has none, a new name removed at once; in memory only (memfd) for kInMemory.  Quiet:
  // false when it cannot be made.
  bool CreateUnnamed(int number, const std::string& directory, int recordLength = 0);
  // The system's words for why the last open failed ("Permission denied", "Read-only
  // file system"), empty after a success; and the kind of refusal it was.
  std::string LastCause() const;
  Refusal lastRefusal() const;
  void FClose(int number);
  // Gives a file this program made itself (a work file) a number, for update, through a
  // duplicate of `fd`; the caller keeps `fd` and its locks.  False when the number is
  // taken or the descriptor cannot be duplicated.
  bool Adopt(int number, int fd, const std::string& host);
  // True when this program holds the whole-file write lock (exclusive flock and OFD write
  // lock) on an open file, or locks are not in use; otherwise tries for it like an open
  // tries a held file, showing the same "Opening" tries and time-out message, and
  // answers false when it timed out.  A read-only open cannot take it.
  bool LockWhole(int number);
  // LockWhole's one try, without waiting or messages: false (nothing held) when another
  // program has either lock.
  bool TryLockWhole(int number);
  // Lets go of the whole-file lock of a Sharing::PerWrite open; a Held open keeps its
  // locks until FClose.
  void UnlockWhole(int number);
  void FKill(std::string_view name);
  uint32_t FSize(std::string_view name);
  bool Exists(std::string_view name) const;
  // Whether anything is at the name, a symbolic link to no file included.
  bool Taken(std::string_view name) const;
  bool CheckShare() const;
  // Free bytes on the drive of a DOS path ("C") or of the file system holding a POSIX
  // path; sets bufferSize to the block size, at most 16384.
  uint64_t DFree(std::string_view driveOrPath);
  int bufferSize() const { return bufferSize_; }
  // Replaces the statvfs() query (tests give fixed figures).
  void SetFsQuery(FsQuery query) { fsQuery_ = std::move(query); }

  // While one lives, a failure of an open, FClose or FKill is not reported (the open
  // answers false, the others do nothing): for the error log, which must never become
  // an error of its own.
  class Quiet {
   public:
    explicit Quiet(FileAccess& files) : files_(files) { ++files_.quiet_; }
    ~Quiet() { --files_.quiet_; }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

   private:
    FileAccess& files_;
  };

  bool IsOpen(int number) const;
  int NextFree() const;              // lowest number above 0 not in use
  int Descriptor(int number) const;  // for mapped reads; -1 when not open
  std::string HostPath(int number) const;

  // Binary and record access, positions from 1; writes need an open for writing.
  size_t Read(int number, int64_t position, void* buffer, size_t count);
  void Write(int number, int64_t position, const void* data, size_t count);
  int64_t Length(int number) const;
  void Truncate(int number, int64_t length);
  void Sync(int number);

  // Sequential text.  ReadLine strips CR LF or LF.
  bool ReadLine(int number, std::string& line);
  void WriteText(int number, std::string_view text);

 private:
  struct OpenFile;
  enum class Intent { Read, Update, Append, CreateNew };
  bool Open(int number, Intent intent, std::string_view name, int recordLength, Sharing sharing);
  int TryOpen(int number, Intent intent, const std::string& host, int recordLength,
              Sharing sharing);
  void ShowHeld(std::string_view name, int tries);
  void ShowTimeout(std::string_view name);
  void ShowRefused(int number, Intent intent, std::string_view name);
  OpenFile& File(int number) const;
  void Flush(OpenFile& file) const;
  const OpenFile* FindOpen(const std::string& host) const;

  common::UserIo& io_;
  const PathResolver& resolver_;
  FileAccessOptions options_;
  int bufferSize_ = 8192;
  std::map<int, std::unique_ptr<OpenFile>> files_;
  FsQuery fsQuery_;
  int quiet_ = 0;
  int lastErrno_ = 0;     // of the last failed open; 0 after a success
  bool badPath_ = false;  // that failure was a name that leads nowhere
};

}  // namespace torva::files
