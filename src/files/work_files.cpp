#include "files/work_files.h"

#include <stdlib.h>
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
  bool directory = false;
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

}  // namespace

WorkFile::WorkFile(const std::string& hostPath, bool directory) {
  if (hostPath.empty() || hostPath.size() >= kPathBytes) return;
  for (int i = 0; i < kSlots; ++i) {
    if (gSlots[i].used) continue;
    std::memcpy(gSlots[i].path, hostPath.c_str(), hostPath.size() + 1);
    gSlots[i].directory = directory;
    gSlots[i].used = 1;
    slot_ = i;
    return;
  }
}

WorkFile& WorkFile::operator=(WorkFile&& other) noexcept {
  if (this != &other) {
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

void UnlinkWorkFiles() noexcept {
  for (const Slot& s : gSlots)
    if (s.used && !s.directory) ::unlink(s.path);
  for (const Slot& s : gSlots)
    if (s.used && s.directory) ::rmdir(s.path);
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

PrivateDirectory::~PrivateDirectory() {
  if (path_.empty()) return;
  std::error_code ec;
  std::filesystem::remove_all(path_, ec);
}

}  // namespace torva::files
