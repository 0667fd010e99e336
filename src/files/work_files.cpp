/*
 * Keeps a static table of paths to delete, and deletes them one at a time when an owner asks or in
 * one sweep from a signal handler. A WorkFile holds just an index into that table, so moving it
 * hands over the index while the slot stays put. Letting go of a slot does not touch the disk;
 * deletion happens through Remove, the sweep or PrivateDirectory's destructor.
 */
#include "files/work_files.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>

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

PrivateDirectory::PrivateDirectory(const std::string& prefix) {
  std::error_code ec;
  const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  std::string pattern =
      ((ec ? std::filesystem::path("/tmp") : temp) / (prefix + "-XXXXXX")).string();
  if (!::mkdtemp(pattern.data())) return;
  path_ = pattern + "/";
  guard_ = WorkFile(path_, true);
}

// The guard is destroyed only after this body, so the directory stays registered while its
// contents are being deleted.
PrivateDirectory::~PrivateDirectory() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace torva::files
