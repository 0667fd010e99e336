#include "files/work_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string_view>

namespace torva::files {
namespace {

constexpr int kSlots = 16;
constexpr size_t kPathBytes = 4096;

struct Slot {
  volatile sig_atomic_t used = 0;
  volatile sig_atomic_t removeAtEnd = 1;
  bool directory = false;
  bool known = false;  // dev and ino name the file this run made
  dev_t dev = 0;
  ino_t ino = 0;
  char path[kPathBytes] = {};
};
constinit Slot gSlots[kSlots]{};

void OnEndingSignal(int sig) {
  UnlinkWorkFiles();
  // Installed with SA_RESETHAND: once the handler returns the signal's default action
  // (end, dump core) takes place.
  ::raise(sig);
}

void Install(int sig) {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnEndingSignal;
  sa.sa_flags = SA_RESETHAND;
  ::sigaction(sig, &sa, nullptr);
}

// Async-signal-safe: lstat and unlink only.
void UnlinkSlot(const Slot& s) {
  if (s.known) {
    struct stat st {};
    if (::lstat(s.path, &st) != 0 || st.st_dev != s.dev || st.st_ino != s.ino) return;
  }
  ::unlink(s.path);
}

int TakeSlot(const std::string& hostPath, bool directory, const struct stat* identity) {
  // The terminating NUL needs room too: a path of 4095 bytes fits, one of 4096 is refused. A
  // refusal gives -1, as a full table does, and the path goes unregistered.
  if (hostPath.empty() || hostPath.size() >= kPathBytes) return -1;
  for (int i = 0; i < kSlots; ++i) {
    Slot& s = gSlots[i];
    if (s.used) continue;
    std::memcpy(s.path, hostPath.c_str(), hostPath.size() + 1);
    s.directory = directory;
    s.known = identity != nullptr;
    s.dev = identity ? identity->st_dev : 0;
    s.ino = identity ? identity->st_ino : 0;
    s.removeAtEnd = 1;
    s.used = 1;
    return i;
  }
  return -1;
}

}  // namespace

WorkFile::WorkFile(const std::string& hostPath, bool directory)
    : slot_(TakeSlot(hostPath, directory, nullptr)) {}

// When fstat fails the slot stays -1; registered without an identity, a later removal would take
// whatever file then had the name.
WorkFile::WorkFile(const std::string& hostPath, int fd) {
  struct stat st {};
  if (fd >= 0 && ::fstat(fd, &st) == 0) slot_ = TakeSlot(hostPath, false, &st);
}

WorkFile& WorkFile::operator=(WorkFile&& other) noexcept {
  if (this != &other) {
    // Frees the slot held so far, which would otherwise stay used for the rest of the run; the
    // file it named stays on disk.
    Forget();
    slot_ = other.slot_;
    other.slot_ = -1;
  }
  return *this;
}

void WorkFile::Forget() {
  if (slot_ < 0) return;
  gSlots[slot_].used = 0;
  slot_ = -1;
}

void WorkFile::RemoveAtEnd(bool remove) {
  if (slot_ >= 0) gSlots[slot_].removeAtEnd = remove ? 1 : 0;
}

void WorkFile::Remove() {
  if (slot_ < 0) return;
  const Slot& s = gSlots[slot_];
  if (s.directory)
    ::rmdir(s.path);
  else
    UnlinkSlot(s);
  Forget();
}

void UnlinkWorkFiles() noexcept {
  for (const Slot& s : gSlots)
    if (s.used && s.removeAtEnd && !s.directory) UnlinkSlot(s);
  // A second pass, since rmdir fails on a directory that still holds files.
  for (const Slot& s : gSlots)
    if (s.used && s.removeAtEnd && s.directory) ::rmdir(s.path);
}

void InstallCleanupSignals(bool closedPipe) {
  for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    Install(sig);
  if (closedPipe) Install(SIGPIPE);
  ::signal(SIGXFSZ, SIG_IGN);
}

namespace {

// Whether a live process still uses the directory: a file in it is held (a running
// earlier version keeps its index locked), or it is empty and was made within the last
// minute (such a run makes its index just after the directory), or it holds anything
// but index files.
bool InUse(int fd, const struct stat& st) {
  DIR* dir = ::fdopendir(::dup(fd));
  if (dir == nullptr) return true;
  ::rewinddir(dir);  // the duplicate shares its position with `fd`
  bool live = false, empty = true;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    empty = false;
    // Only index files were kept there; anything else is not such a directory.
    if (!name.ends_with(".TRV") && !name.ends_with(".trv")) {
      live = true;
      break;
    }
    const int file = ::openat(fd, e->d_name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (file < 0) continue;
    live = ::flock(file, LOCK_EX | LOCK_NB) != 0;
    ::close(file);
    if (live) break;
  }
  ::closedir(dir);
  return live || (empty && st.st_mtime + 60 > ::time(nullptr));
}

// Removes what a directory holds (files only: nothing this program makes there is a
// directory) and the directory itself, through a descriptor that holds it, so a name
// swapped meanwhile is never followed.
void RemoveHeldDirectory(int fd, const std::string& path) {
  DIR* dir = ::fdopendir(::dup(fd));
  if (dir != nullptr) {
    ::rewinddir(dir);
    while (const dirent* e = ::readdir(dir)) {
      const std::string_view name = e->d_name;
      if (name != "." && name != "..") ::unlinkat(fd, e->d_name, 0);
    }
    ::closedir(dir);
  }
  ::rmdir(path.c_str());
}

// The directories of earlier runs (this prefix, six characters, this user's) that no
// live process holds: earlier versions kept named indexes in them, which a killed run
// left behind; a live one of those still holds its index there.
void RemoveDeadDirectories(const std::filesystem::path& temp, const std::string& prefix) {
  DIR* dir = ::opendir(temp.c_str());
  if (dir == nullptr) return;
  const std::string start = prefix + "-";
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view name = e->d_name;
    if (name.size() != start.size() + 6 || !name.starts_with(start)) continue;
    const std::string path = (temp / std::string(name)).string();
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::geteuid() && !InUse(fd, st))
      RemoveHeldDirectory(fd, path);
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace

PrivateDirectory::PrivateDirectory(const std::string& sweepPrefix) {
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) temp = "/tmp";
  if (!sweepPrefix.empty()) RemoveDeadDirectories(temp, sweepPrefix);
  if (::faccessat(AT_FDCWD, temp.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return;
  path_ = temp.string();
  if (path_.back() != '/') path_ += '/';
}

}  // namespace torva::files
