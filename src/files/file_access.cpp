/*
 * FileAccess on POSIX.  An open is: open(2) with what the intent asks (never truncating),
 * the flock sharing check, then the OFD whole-file lock.  Text output is buffered per file and
 * written out by WriteText when the buffer fills, and by Sync, Length and FClose.
 * Every open file belongs to this object and is closed with its locks released when
 * the object goes.
 */
#include "files/file_access.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <limits>

#include "common/errors.h"

namespace torva::files {

using common::RunError;

struct FileAccess::OpenFile {
  int fd = -1;
  bool writable = true;
  std::string name, host;
  size_t bufferSize = 8192;
  Sharing sharing = Sharing::Held;
  bool flocked = false;
  bool ofdLocked = false;
  std::string in;  // read-ahead of ReadLine
  size_t inPos = 0;
  bool inEnd = false;
  std::string out;  // pending WriteText output
};

namespace {

constexpr const char* kBadPathText = "Error: Unable to open file!  [Bad path/filename?]";

// What each open asks of open(2).  Nothing that reads creates: a board file that is
// missing stays missing, and a packet the board removed is not brought back.  TORVA's
// own files are never reached through a symbolic link someone else put at their name.
int OpenFlags(int intent) {
  switch (intent) {
    case 0:  // read
      return O_RDONLY;
    case 1:  // update
      return O_RDWR;
    case 2:  // append
      return O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW;
    default:  // create new
      return O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW;
  }
}

// The letter that names the open in its messages, as the modes did.
char Letter(int intent) {
  return "IBAR"[intent];
}

std::string ParentDir(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  const size_t slash = p.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return p.substr(0, slash);
}

// Nothing to read at a host path: no such name, or a directory.  A name that cannot be
// looked at (a directory this account may not search) is left to the open, whose
// refusal then names the cause.
bool Missing(const std::string& host) {
  struct stat st {};
  if (host.empty()) return true;
  if (::stat(host.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
  return errno == ENOENT || errno == ENOTDIR;
}

bool IsDir(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool SetOfdLock(int fd, short type) {
  struct flock lk {};
  lk.l_type = type;
  lk.l_whence = SEEK_SET;
  lk.l_start = 0;
  lk.l_len = 0;  // to the end, however far the file grows
  return ::fcntl(fd, F_OFD_SETLK, &lk) == 0;
}

// A rewrite renames its work file over the packet while it holds the packet; an open
// that came just before the rename and won its lock only after the release holds the
// replaced file, which guards nothing, so it starts again on the file the name holds now.
constexpr int kReplaced = -1;
constexpr int kMaxReplaced = 100;  // a name replaced again and again is not waited for

enum class Outcome { Open, Replaced, Silent, Held, BadPath, Other };

Outcome OutcomeOf(int error) {
  switch (error) {
    case 0:
      return Outcome::Open;
    case kReplaced:
      return Outcome::Replaced;
    case 52:
    case 53:
      return Outcome::Silent;
    case 55:
    case 70:
      return Outcome::Held;  // how a file held by another program shows
    case 64:
    case 75:
    case 76:
      return Outcome::BadPath;
    default:
      return Outcome::Other;
  }
}

// The number of a failed open(2).  A missing directory is a bad path, not a missing
// file; a permission refusal is for good, so it is not retried like a held file; a
// FIFO that nobody reads cannot take output, which is no device failure; a link where
// one of this program's own files must be is refused like a permission.
int OpenError(int e, const std::string& host) {
  if (e == ENOENT) return IsDir(ParentDir(host)) ? 53 : 76;
  if (e == EACCES || e == EPERM || e == EROFS || e == ENXIO || e == EEXIST || e == ELOOP ||
      e == EISDIR)
    return 75;
  return common::ErrnoToError(e);
}

bool StatvfsQuery(const std::string& host, FsFigures& figures) {
  struct statvfs vfs {};
  if (::statvfs(host.c_str(), &vfs) != 0) return false;
  figures.clusterSize = vfs.f_frsize != 0 ? vfs.f_frsize : vfs.f_bsize;
  figures.freeClusters = vfs.f_bavail;
  return true;
}

void WriteAll(int fd, const char* data, size_t count) {
  while (count > 0) {
    const ssize_t n = ::write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RunError(common::ErrnoToError(errno));
    if (n == 0) throw RunError(61);
    data += n;
    count -= static_cast<size_t>(n);
  }
}

}  // namespace

bool NamesOpenFile(const std::string& hostPath, int fd) {
  struct stat named {
  }, open{};
  return fd >= 0 && ::stat(hostPath.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

void SyncDirectoryOf(const std::string& hostPath) {
  const size_t slash = hostPath.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : hostPath.substr(0, slash + 1);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

FileAccess::FileAccess(common::UserIo& io, const PathResolver& resolver,
                       FileAccessOptions options)
    : io_(io), resolver_(resolver), options_(options), fsQuery_(StatvfsQuery) {}

FileAccess::~FileAccess() {
  for (auto& [number, file] : files_) {
    try {
      Flush(*file);
    } catch (const RunError&) {
      // Nobody is left to tell; the descriptor still gets closed.
    }
    ::close(file->fd);
  }
}

// One open attempt: 0 when the file is open, else the program's error number.
int FileAccess::TryOpen(int number, Intent intent, const std::string& host, int recordLength,
                        Sharing sharing) {
  lastErrno_ = 0;
  badPath_ = false;
  if (number <= 0) return 52;
  if (files_.count(number) != 0) return 55;
  if (host.empty()) {
    badPath_ = true;
    return 64;
  }
  const bool writing = intent != Intent::Read;
  // Without O_NONBLOCK a FIFO lying where a file is expected would block the open for
  // good; it is cleared again at once, so reads and writes block as usual.
  int fd;
  do fd = ::open(host.c_str(), OpenFlags(static_cast<int>(intent)) | O_CLOEXEC | O_NONBLOCK, 0644);
  while (fd < 0 && errno == EINTR);
  if (fd < 0) {
    lastErrno_ = errno;
    const int error = OpenError(errno, host);
    badPath_ = error == 76 || error == 64;
    return error;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    lastErrno_ = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    return 75;
  }
  // A second name of someone else's file, planted at the name of one of this program's own
  // files, is not written through either.
  if (intent == Intent::Append && S_ISREG(st.st_mode) && st.st_nlink > 1 &&
      st.st_uid != ::geteuid()) {
    struct stat dir {};
    if (::stat(ParentDir(host).c_str(), &dir) != 0 || dir.st_uid != st.st_uid) {
      ::close(fd);
      lastErrno_ = EMLINK;
      return 75;
    }
  }
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->writable = writing;
  file->host = host;
  file->bufferSize = static_cast<size_t>(recordLength);
  file->sharing = sharing;
  if (options_.shareLoaded && sharing == Sharing::Held) {
    if (::flock(fd, (writing ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0) {
      file->flocked = true;
      if (!NamesOpenFile(host, fd)) {
        ::close(fd);
        return kReplaced;
      }
    } else if (errno == EWOULDBLOCK) {
      ::close(fd);
      return 70;
    }
    // Any other flock failure (a file system without it): go on unlocked.
  }
  if (options_.shareLoaded && sharing == Sharing::Held)
    file->ofdLocked = SetOfdLock(fd, writing ? F_WRLCK : F_RDLCK);
  files_[number] = std::move(file);
  return 0;
}

bool FileAccess::OpenRead(int number, std::string_view name, int recordLength, Sharing sharing) {
  return Open(number, Intent::Read, name, recordLength, sharing);
}

bool FileAccess::OpenUpdate(int number, std::string_view name, int recordLength, Sharing sharing) {
  return Open(number, Intent::Update, name, recordLength, sharing);
}

bool FileAccess::OpenAppend(int number, std::string_view name, int recordLength) {
  return Open(number, Intent::Append, name, recordLength, Sharing::Held);
}

bool FileAccess::CreateNew(int number, std::string_view name, int recordLength) {
  return Open(number, Intent::CreateNew, name, recordLength, Sharing::Held);
}

bool FileAccess::Open(int number, Intent intent, std::string_view name, int recordLength,
                      Sharing sharing) {
  if (recordLength <= 0) recordLength = 8192;
  // What only reads or updates a file that exists fails quietly when there is none.
  const std::string host = resolver_.Resolve(name);
  const bool existing = intent == Intent::Read || intent == Intent::Update;
  if (existing && Missing(host)) {
    lastErrno_ = ENOENT;
    badPath_ = false;
    return false;
  }
  const bool silent = name == "WWIV.INI" || name == "CONFIG.DAT";
  int tries = 1;
  int reported = 0;
  int replaced = 0;
  for (;;) {
    const int error = TryOpen(number, intent, host, recordLength, sharing);
    switch (OutcomeOf(error)) {
      case Outcome::Open:
        files_[number]->name = std::string(name);
        return true;
      case Outcome::Replaced:
        if (++replaced > kMaxReplaced) return false;
        break;
      case Outcome::Silent:
        return false;
      case Outcome::BadPath:
        if (quiet_ == 0) ShowRefused(number, intent, name);
        return false;
      case Outcome::Held:
        if (!silent) ShowHeld(name, tries);
        if (++tries > options_.maxRetry) {
          ShowTimeout(name);
          return false;
        }
        io_.Delay(1.0, false);
        break;
      case Outcome::Other:
        if (quiet_ > 0) return false;
        io_.ReportError(error, "FOpen");
        // A passed-over failure that keeps coming back must not hang the program.
        if (++reported > options_.maxRetry) return false;
        break;
    }
  }
}

bool FileAccess::CreateUnnamed(int number, const std::string& directory, int recordLength) {
  lastErrno_ = 0;
  badPath_ = false;
  if (number <= 0 || files_.count(number) != 0 || directory.empty()) return false;
  int fd;
  if (directory == kInMemory)
    fd = ::memfd_create("torva-index", MFD_CLOEXEC);
  else
    do fd = ::open(directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    while (fd < 0 && errno == EINTR);
  if (fd < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    // No O_TMPFILE here: a new name, gone again before anything is written.
    std::string pattern = directory;
    if (pattern.back() != '/') pattern += '/';
    pattern += "____INDX-XXXXXX";
    fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd >= 0) ::unlink(pattern.c_str());
  }
  if (fd < 0) {
    lastErrno_ = errno;
    return false;
  }
  auto file = std::make_unique<OpenFile>();
  file->fd = fd;
  file->name = file->host = directory;
  file->bufferSize = static_cast<size_t>(recordLength <= 0 ? 8192 : recordLength);
  files_[number] = std::move(file);
  return true;
}

Refusal FileAccess::lastRefusal() const {
  switch (lastErrno_) {
    case 0:
      return badPath_ ? Refusal::Other : Refusal::None;
    case ENOENT:
      return Refusal::Missing;
    case EACCES:
    case EPERM:
      return Refusal::Permission;
    case EROFS:
      return Refusal::ReadOnly;
    case ELOOP:
    case EMLINK:
      return Refusal::Link;
    default:
      return Refusal::Other;
  }
}

std::string FileAccess::LastCause() const {
  if (badPath_) return "Bad path/filename?";
  switch (lastErrno_) {
    case 0:
      return "";
    case ELOOP:
      return "a symbolic link";
    case ENXIO:
      return "no program reads it";
    case EMLINK:
      return "a file of several names of another user";
    default:
      return std::strerror(lastErrno_);
  }
}

void FileAccess::ShowHeld(std::string_view name, int tries) {
  const std::string text = "Opening " + std::string(name) + ", Tries = " + std::to_string(tries);
  if (io_.ConsoleMode()) {
    io_.ConsoleWrite(text + "\r");
    return;
  }
  io_.Message(1, text, true);
  io_.Message(2, "", false);
}

void FileAccess::ShowTimeout(std::string_view name) {
  const std::string text = "Error: TIMEOUT - Unable to open " + std::string(name) + "!";
  if (io_.ConsoleMode()) {
    io_.ConsoleWrite("\r\n" + text + "\r\n");
    io_.Delay(1.0, false);
    return;
  }
  io_.Message(1, text, true);
  io_.Message(2, "", false);
  io_.Delay(5.0, true);
}

// A refusal names the system's cause; a file that exists is never called a bad path.
void FileAccess::ShowRefused(int number, Intent intent, std::string_view name) {
  io_.Message(1,
              "Opening [" + std::string(1, Letter(static_cast<int>(intent))) +
                  std::to_string(number) + "] " + std::string(name),
              true);
  const std::string cause = LastCause();
  io_.Message(2,
              badPath_ || cause.empty() ? std::string(kBadPathText)
                                        : "Error: Unable to open file!  [" + cause + "]",
              true);
}

void FileAccess::FClose(int number) {
  const auto it = files_.find(number);
  if (number <= 0 || it == files_.end()) return;
  std::unique_ptr<OpenFile> file = std::move(it->second);
  files_.erase(it);
  int error = 0;
  try {
    Flush(*file);
  } catch (const RunError& e) {
    error = e.number();
  }
  if (file->ofdLocked) SetOfdLock(file->fd, F_UNLCK);
  if (file->flocked) ::flock(file->fd, LOCK_UN);
  if (::close(file->fd) != 0 && error == 0) error = common::ErrnoToError(errno);
  if (error != 0 && error != 52 && error != 54 && error != 70 && quiet_ == 0)
    io_.ReportError(error, "FClose");
}

bool FileAccess::Adopt(int number, int fd, const std::string& host) {
  if (number <= 0 || files_.count(number) != 0) return false;
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return false;
  auto file = std::make_unique<OpenFile>();
  file->fd = copy;
  file->name = file->host = host;
  files_[number] = std::move(file);
  return true;
}

bool FileAccess::LockWhole(int number) {
  OpenFile& file = File(number);
  if (!options_.shareLoaded) return true;
  if (!file.writable) return false;  // a read-only open cannot take a write lock
  for (int tries = 1;; ++tries) {
    if (TryLockWhole(number)) return true;
    ShowHeld(file.name, tries);
    if (tries >= options_.maxRetry) {
      ShowTimeout(file.name);
      return false;
    }
    io_.Delay(1.0, false);
  }
}

bool FileAccess::TryLockWhole(int number) {
  OpenFile& file = File(number);
  if (!options_.shareLoaded) return true;
  if (!file.writable) return false;
  // The board's programs use flock; others use record locks, which the OFD lock meets.
  if (!file.flocked && ::flock(file.fd, LOCK_EX | LOCK_NB) == 0) file.flocked = true;
  const bool flockConflict = !file.flocked && errno == EWOULDBLOCK;
  if (!file.ofdLocked && SetOfdLock(file.fd, F_WRLCK)) file.ofdLocked = true;
  const bool ofdConflict = !file.ofdLocked && (errno == EAGAIN || errno == EACCES);
  if (flockConflict || ofdConflict) {
    // Holding one lock while waiting for the other would keep a waiting board program out.
    UnlockWhole(number);
    return false;
  }
  // Only a conflict is waited for; a file system without these locks has no holders.
  file.flocked = file.ofdLocked = true;
  return true;
}

void FileAccess::UnlockWhole(int number) {
  const auto it = files_.find(number);
  if (it == files_.end() || it->second->sharing != Sharing::PerWrite) return;
  OpenFile& file = *it->second;
  if (file.ofdLocked) SetOfdLock(file.fd, F_UNLCK);
  if (file.flocked) ::flock(file.fd, LOCK_UN);
  file.ofdLocked = file.flocked = false;
}

void FileAccess::FKill(std::string_view name) {
  if (!Exists(name)) return;
  if (::unlink(resolver_.Resolve(name).c_str()) != 0 && quiet_ == 0)
    io_.ReportError(common::ErrnoToError(errno), "FKill");
}

const FileAccess::OpenFile* FileAccess::FindOpen(const std::string& host) const {
  struct stat want {};
  if (::stat(host.c_str(), &want) != 0) return nullptr;
  for (const auto& [number, file] : files_) {
    struct stat have {};
    if (::fstat(file->fd, &have) == 0 && have.st_dev == want.st_dev && have.st_ino == want.st_ino)
      return file.get();
  }
  return nullptr;
}

uint32_t FileAccess::FSize(std::string_view name) {
  if (!Exists(name)) return 0;
  constexpr int64_t kMax = std::numeric_limits<uint32_t>::max();
  // A file this program holds (the loaded packet) would refuse a second open.
  if (const OpenFile* held = FindOpen(resolver_.Resolve(name)); held != nullptr) {
    Flush(const_cast<OpenFile&>(*held));
    struct stat st {};
    if (::fstat(held->fd, &st) != 0) return 0;
    return static_cast<uint32_t>(std::min<int64_t>(st.st_size, kMax));
  }
  // Measuring needs no write access and no lock, so a file that may only be read, or
  // that a board program holds, still has a size.
  const int number = NextFree();
  if (!OpenRead(number, name, 0, Sharing::PerWrite)) return 0;
  int64_t length = 0;
  try {
    length = Length(number);
  } catch (const RunError&) {
    length = 0;
  }
  FClose(number);
  return static_cast<uint32_t>(std::min<int64_t>(length, kMax));
}

bool FileAccess::Exists(std::string_view name) const {
  const std::string host = resolver_.Resolve(name);
  struct stat st {};
  return !host.empty() && ::stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool FileAccess::Taken(std::string_view name) const {
  const std::string host = resolver_.Resolve(name);
  struct stat st {};
  return !host.empty() && ::lstat(host.c_str(), &st) == 0;
}

// Locks are present when flock works on the board directory.
bool FileAccess::CheckShare() const {
  const int fd = ::open(resolver_.boardDir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
  if (ok) ::flock(fd, LOCK_UN);
  ::close(fd);
  return ok;
}

uint64_t FileAccess::DFree(std::string_view driveOrPath) {
  std::string host;
  const bool drive =
      (driveOrPath.size() == 1 || (driveOrPath.size() == 2 && driveOrPath[1] == ':')) &&
      std::isalpha(static_cast<unsigned char>(driveOrPath[0]));
  if (driveOrPath.empty())
    host = resolver_.boardDir();
  else
    host = resolver_.Resolve(drive ? std::string(1, driveOrPath[0]) + ":" : driveOrPath);
  if (host.empty()) host = resolver_.boardDir();
  struct stat st {};
  while (::stat(host.c_str(), &st) != 0 && host != "/" && host != ".") host = ParentDir(host);
  FsFigures figures;
  if (!fsQuery_ || !fsQuery_(host, figures)) figures = {};
  const uint64_t cluster = figures.clusterSize;
  bufferSize_ = cluster >= 1 && cluster <= 16384 ? static_cast<int>(cluster) : 16384;
  return figures.freeClusters * cluster;
}

bool FileAccess::IsOpen(int number) const {
  return files_.count(number) != 0;
}

int FileAccess::NextFree() const {
  int n = 1;
  while (files_.count(n) != 0) ++n;
  return n;
}

int FileAccess::Descriptor(int number) const {
  const auto it = files_.find(number);
  return it == files_.end() ? -1 : it->second->fd;
}

std::string FileAccess::HostPath(int number) const {
  const auto it = files_.find(number);
  return it == files_.end() ? std::string() : it->second->host;
}

FileAccess::OpenFile& FileAccess::File(int number) const {
  const auto it = files_.find(number);
  if (it == files_.end()) throw RunError(52);
  return *it->second;
}

void FileAccess::Flush(OpenFile& file) const {
  if (file.out.empty()) return;
  std::string pending;
  pending.swap(file.out);
  WriteAll(file.fd, pending.data(), pending.size());
}

size_t FileAccess::Read(int number, int64_t position, void* buffer, size_t count) {
  OpenFile& file = File(number);
  if (position < 1) throw RunError(63);
  Flush(file);
  auto* out = static_cast<char*>(buffer);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pread(file.fd, out + done, count - done,
                              static_cast<off_t>(position - 1 + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RunError(common::ErrnoToError(errno));
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

void FileAccess::Write(int number, int64_t position, const void* data, size_t count) {
  OpenFile& file = File(number);
  if (position < 1) throw RunError(63);
  if (!file.writable) throw RunError(54);
  Flush(file);
  const auto* in = static_cast<const char*>(data);
  size_t done = 0;
  while (done < count) {
    const ssize_t n = ::pwrite(file.fd, in + done, count - done,
                               static_cast<off_t>(position - 1 + static_cast<int64_t>(done)));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw RunError(common::ErrnoToError(errno));
    if (n == 0) throw RunError(61);
    done += static_cast<size_t>(n);
  }
}

int64_t FileAccess::Length(int number) const {
  OpenFile& file = File(number);
  Flush(file);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) throw RunError(common::ErrnoToError(errno));
  return st.st_size;
}

void FileAccess::Truncate(int number, int64_t length) {
  OpenFile& file = File(number);
  Flush(file);
  if (::ftruncate(file.fd, static_cast<off_t>(length)) != 0)
    throw RunError(common::ErrnoToError(errno));
}

void FileAccess::Sync(int number) {
  OpenFile& file = File(number);
  Flush(file);
  if (::fsync(file.fd) != 0 && errno != EINVAL && errno != EROFS)
    throw RunError(common::ErrnoToError(errno));
}

bool FileAccess::ReadLine(int number, std::string& line) {
  OpenFile& file = File(number);
  for (;;) {
    const size_t nl = file.in.find('\n', file.inPos);
    if (nl != std::string::npos || file.inEnd) {
      const size_t end = nl == std::string::npos ? file.in.size() : nl;
      if (nl == std::string::npos && file.inPos >= end) return false;
      line.assign(file.in, file.inPos, end - file.inPos);
      if (nl != std::string::npos && !line.empty() && line.back() == '\r') line.pop_back();
      file.inPos = nl == std::string::npos ? end : nl + 1;
      return true;
    }
    file.in.erase(0, file.inPos);
    file.inPos = 0;
    const size_t old = file.in.size();
    file.in.resize(old + file.bufferSize);
    ssize_t n;
    do n = ::read(file.fd, file.in.data() + old, file.bufferSize);
    while (n < 0 && errno == EINTR);
    if (n < 0) {
      file.in.resize(old);
      throw RunError(common::ErrnoToError(errno));
    }
    file.in.resize(old + static_cast<size_t>(n));
    file.inEnd = n == 0;
  }
}

void FileAccess::WriteText(int number, std::string_view text) {
  OpenFile& file = File(number);
  if (!file.writable) throw RunError(54);
  file.out.append(text);
  if (file.out.size() >= file.bufferSize) Flush(file);
}

}  // namespace torva::files
