#include "files/safe_replace.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <random>
#include <utility>
#include <vector>

#include "common/errors.h"
#include "files/file_access.h"
#include "files/in_place.h"

namespace torva::files {
namespace {

std::string DirectoryOf(const std::string& host) {
  const size_t slash = host.rfind('/');
  return slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
}

bool IsWorkFileName(std::string_view name, std::string_view prefix, std::string_view suffix) {
  return name.size() == prefix.size() + 6 + suffix.size() && name.starts_with(prefix) &&
         name.ends_with(suffix);
}

std::string RandomName();

}  // namespace

std::string LinkUnnamed(int fd, const std::string& directory, std::string_view prefix,
                        std::string_view suffix, const NameSource& names);

namespace {

std::string RandomName() {
  static constexpr char kChars[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::mt19937_64 engine{std::random_device{}()};
  std::string name(6, ' ');
  for (char& c : name) c = kChars[engine() % (sizeof kChars - 1)];
  return name;
}

}  // namespace

std::string FollowLinks(const std::string& hostPath) {
  std::string path = hostPath;
  for (int links = 0; links < 40; ++links) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::string link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), link.data(), link.size());
    if (n <= 0 || static_cast<size_t>(n) >= link.size()) return {};
    link.resize(static_cast<size_t>(n));
    if (link.front() == '/')
      path = std::move(link);
    else
      path = DirectoryOf(path).append(link);
  }
  return {};
}

PlantedCheck CheckPlanted(const std::string& hostPath) {
  PlantedCheck check;
  // The directories on the way: a link among them is followed for writing only when it is
  // this user's or root's or belongs to the owner of the directory it reaches.
  const uid_t self = ::geteuid();
  for (size_t slash = hostPath.find('/', 1); slash != std::string::npos;
       slash = hostPath.find('/', slash + 1)) {
    const std::string prefix = hostPath.substr(0, slash);
    struct stat link {
    }, reached{};
    if (::lstat(prefix.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) continue;
    if (link.st_uid == self || link.st_uid == 0 ||
        (::stat(prefix.c_str(), &reached) == 0 && reached.st_uid == link.st_uid))
      continue;
    check.allowed = false;
    check.link = prefix;
    check.reason = "a symbolic link of another user";
    return check;
  }
  std::vector<std::pair<std::string, uid_t>> links;  // each link on the way, its owner
  std::string path = hostPath;
  struct stat st {};
  for (int hops = 0;; ++hops) {
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) break;
    if (hops >= 40) {
      check.allowed = false;
      check.link = hostPath;
      check.reason = "a loop of symbolic links";
      return check;
    }
    links.emplace_back(path, st.st_uid);
    // One hop at a time, so that every link's owner is known.
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : 256) + 1, '\0');
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n <= 0 || static_cast<size_t>(n) >= target.size()) {
      check.allowed = false;
      check.link = path;
      check.reason = "a symbolic link that cannot be followed";
      return check;
    }
    target.resize(static_cast<size_t>(n));
    path = target.front() == '/' ? target : DirectoryOf(path) + target;
  }
  const uid_t me = ::geteuid();
  const bool reached = ::stat(path.c_str(), &st) == 0;
  if (!reached && !links.empty()) check.dangling = true;
  for (const auto& [link, owner] : links) {
    // Root's links are the system's own (and root could write anything anyway).
    if (owner == me || owner == 0 || (reached && owner == st.st_uid)) continue;
    check.allowed = false;
    check.link = link;
    check.reason = "a symbolic link of another user";
    return check;
  }
  if (!reached) return check;
  check.device = st.st_dev;
  check.inode = st.st_ino;
  if (S_ISREG(st.st_mode) && st.st_nlink > 1 && st.st_uid != me) {
    struct stat dir {};
    const std::string parent = DirectoryOf(path).empty() ? "." : DirectoryOf(path);
    if (::stat(parent.c_str(), &dir) != 0 || dir.st_uid != st.st_uid) {
      check.allowed = false;
      check.link = path;
      check.reason = "a file of several names (hard links) of another user";
    }
  }
  return check;
}

bool NamesFileOf(const std::string& path, int fd) {
  struct stat named {
  }, open{};
  return fd >= 0 && ::lstat(path.c_str(), &named) == 0 && ::fstat(fd, &open) == 0 &&
         named.st_dev == open.st_dev && named.st_ino == open.st_ino;
}

ExclusiveFile CreateExclusive(const std::string& directory, std::string_view prefix,
                              std::string_view suffix, const NameSource& names) {
  constexpr int kTries = 100;
  ExclusiveFile made;
  for (int i = 0; i < kTries; ++i) {
    made.path = directory;
    made.path.append(prefix).append(names ? names() : RandomName()).append(suffix);
    // O_EXCL with O_CREAT fails on any name that exists, a symbolic link included.
    made.fd = ::open(made.path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (made.fd >= 0) return made;
    if (errno != EEXIST) break;
  }
  made.path.clear();
  return made;
}

// A live run holds its work file locked (and keeps writing it), so only a work file that
// no one holds and that has not changed for a while is taken for a dead one's.
void RemoveDeadWorkFiles(const std::string& directory, std::string_view prefix,
                         std::string_view suffix, int quietSeconds) {
  const time_t kQuietSeconds = quietSeconds;
  const time_t now = ::time(nullptr);
  const auto names = NamesIn(
      directory, [&](const std::string& name) { return IsWorkFileName(name, prefix, suffix); });
  for (const std::string& name : names) {
    const std::string path = directory + name;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    // A work file has one name; another name of the kind is someone's link to a file.
    if (TryHold(fd, true) && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1 &&
        st.st_mtime + kQuietSeconds <= now && NamesFileOf(path, fd))
      ::unlink(path.c_str());
    ::close(fd);
  }
}

StagedFile::~StagedFile() {
  if (fd_ < 0) return;
  if (!keep_) Remove();
  if (fd_ >= 0) ::close(fd_);
}

bool StagedFile::Create(const std::string& directory, std::string_view prefix,
                        std::string_view suffix) {
  directory_ = directory;
  prefix_ = prefix;
  suffix_ = suffix;
  fd_ = ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    ExclusiveFile made = CreateExclusive(directory, prefix, suffix);
    if (made.fd < 0) return false;
    fd_ = made.fd;
    path_ = std::move(made.path);
    guard_ = WorkFile(path_);
  }
  TryHold(fd_, true);
  return true;
}

// Gives the unnamed file open on `fd` a new name `directory + prefix + six + suffix`;
// "" (errno set) when it cannot.
std::string LinkUnnamed(int fd, const std::string& directory, std::string_view prefix,
                        std::string_view suffix, const NameSource& names) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int tries = 0;; ++tries) {
    std::string path = directory;
    path.append(prefix).append(names ? names() : RandomName()).append(suffix);
    // Through /proc for any user; without /proc, AT_EMPTY_PATH, which root may use.
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno == ENOENT && ::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0))
      return path;
    if (errno != EEXIST || tries > 100) return {};
  }
}

void StagedFile::Name(const NameSource& names) {
  if (path_.empty()) {
    path_ = LinkUnnamed(fd_, directory_, prefix_, suffix_, names);
    if (path_.empty()) throw common::RunError(common::ErrnoToError(errno), "linkat");
  }
  SyncDirectoryOf(path_);
}

void StagedFile::Keep() {
  keep_ = true;
  guard_.Forget();
}

void StagedFile::Remove() {
  if (fd_ < 0) return;
  guard_.Forget();
  // Only our own file goes: a name that now holds another file stays.
  if (!path_.empty() && NamesOpenFile(path_, fd_)) {
    ::unlink(path_.c_str());
    SyncDirectoryOf(path_);
  }
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

bool SafeReplace::Begin(const std::string& targetHost, std::string_view prefix,
                        std::string_view suffix, const NameSource& names) {
  Discard();
  const std::string directory = DirectoryOf(targetHost);
  target_ = targetHost;
  // Held before it has a name, so a work file of the kind that no one holds is a dead
  // run's from its first moment on, and is removed at once.
  const int unnamed =
      ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (unnamed >= 0 && TryHold(unnamed, true)) {
    path_ = LinkUnnamed(unnamed, directory, prefix, suffix, names);
    if (!path_.empty()) {
      fd_ = unnamed;
      guard_ = WorkFile(path_, fd_);
      RemoveDeadWorkFiles(directory, prefix, suffix, 0);
      return true;
    }
  }
  if (unnamed >= 0) ::close(unnamed);
  RemoveDeadWorkFiles(directory, prefix, suffix);
  ExclusiveFile made = CreateExclusive(directory, prefix, suffix, names);
  if (made.fd < 0) return false;
  fd_ = made.fd;
  path_ = std::move(made.path);
  guard_ = WorkFile(path_, fd_);
  // Without flock (some network file systems) the quiet time alone guards a live one.
  TryHold(fd_, true);
  return true;
}

void SafeReplace::TakePlaceOf(const struct stat* old) {
  if (fd_ < 0) return;
  if (old == nullptr) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0644 & ~mask);
    return;
  }
  if (::fchown(fd_, old->st_uid, old->st_gid) != 0 &&
      ::fchown(fd_, static_cast<uid_t>(-1), old->st_gid) != 0) {
    // Not ours to give; the file keeps this user's owner and group.
  }
  ::fchmod(fd_, old->st_mode & 07777);
}

void SafeReplace::Commit() {
  if (fd_ < 0) throw common::RunError(52);
  SyncFile(fd_);
  // Another program may have put its own file under our work file's name; renaming that
  // would put a stranger's file in the target's place.
  if (!NamesFileOf(path_, fd_)) throw common::RunError(55, "work file taken by another program");
  if (::rename(path_.c_str(), target_.c_str()) != 0)
    throw common::RunError(common::ErrnoToError(errno), "rename");
  guard_.Forget();
  SyncDirectoryOf(target_);
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

void SafeReplace::Discard() {
  if (fd_ < 0) return;
  if (guard_.registered())
    guard_.Remove();
  else if (NamesFileOf(path_, fd_))
    ::unlink(path_.c_str());
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

}  // namespace torva::files
