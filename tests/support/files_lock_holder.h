// Another program holding a file: a forked child takes a lock on the file and keeps it
// until the holder object goes (the pipe to the child closes, the child exits).
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <string>

namespace torva::test {

class FilesLockHolder {
 public:
  // FcntlPart: a POSIX record lock (fcntl F_SETLK, as lockf takes) on the first 10
  // bytes; OfdPart: an open-file-description lock on the same bytes.
  enum class Kind { FlockExclusive, FlockShared, FcntlPart, OfdPart };

  FilesLockHolder(const std::string& path, Kind kind) {
    int ready[2], release[2];
    if (::pipe(ready) != 0 || ::pipe(release) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release[1]);
      const char ok = Lock(path, kind) ? 'y' : 'n';
      (void)!::write(ready[1], &ok, 1);
      char c;
      (void)!::read(release[0], &c, 1);  // returns when the parent closes its end
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release[0]);
    release_ = release[1];
    char ok = 'n';
    (void)!::read(ready[0], &ok, 1);
    ::close(ready[0]);
    locked_ = ok == 'y';
  }
  ~FilesLockHolder() {
    ::close(release_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  FilesLockHolder(const FilesLockHolder&) = delete;
  FilesLockHolder& operator=(const FilesLockHolder&) = delete;

  bool locked() const { return locked_; }

 private:
  static bool Lock(const std::string& path, Kind kind) {
    const int fd = ::open(path.c_str(), O_RDWR);
    if (fd < 0) return false;
    if (kind == Kind::FlockExclusive) return ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (kind == Kind::FlockShared) return ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    struct flock lk {};
    lk.l_type = F_WRLCK;
    lk.l_whence = SEEK_SET;
    lk.l_start = 0;
    lk.l_len = 10;
    return ::fcntl(fd, kind == Kind::OfdPart ? F_OFD_SETLK : F_SETLK, &lk) == 0;
  }

  pid_t pid_ = -1;
  int release_ = -1;
  bool locked_ = false;
};

}  // namespace torva::test
