// A board program appending one item the way WWIV's do: open(O_RDWR | O_CREAT), a
// blocking exclusive flock with no time limit, seek to the end, write, close.  It runs in
// a forked child, so it waits for locks like another process.  With `waitForGo` it opens
// the packet at once and goes on to the lock only when told (Go).
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <thread>

namespace torva::test {

class WwivWriter {
 public:
  WwivWriter(const std::string& path, const std::string& item, bool waitForGo = false) {
    int told[2], go[2];
    if (::pipe(told) != 0 || ::pipe(go) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::close(told[0]);
      ::close(go[1]);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
      if (fd < 0) ::_exit(1);
      char c = 'o';
      (void)!::write(told[1], &c, 1);
      if (waitForGo) (void)!::read(go[0], &c, 1);
      c = 'w';
      (void)!::write(told[1], &c, 1);
      if (::flock(fd, LOCK_EX) != 0) ::_exit(2);
      ::lseek(fd, 0, SEEK_END);
      if (::write(fd, item.data(), item.size()) != static_cast<ssize_t>(item.size())) ::_exit(3);
      ::close(fd);
      ::_exit(0);
    }
    ::close(told[1]);
    ::close(go[0]);
    told_ = told[0];
    go_ = go[1];
    char c = 0;
    (void)!::read(told_, &c, 1);  // the packet is open
  }
  ~WwivWriter() {
    ::close(go_);
    if (!done_) Finished(5.0);
    ::close(told_);
  }
  WwivWriter(const WwivWriter&) = delete;
  WwivWriter& operator=(const WwivWriter&) = delete;

  // Lets the writer take its lock; returns once it is about to wait for it.
  void Go() {
    const char c = 'g';
    (void)!::write(go_, &c, 1);
    WaitingForLock();
  }
  // Returns once the writer is in (or right before) its blocking flock.
  void WaitingForLock() {
    char c = 0;
    (void)!::read(told_, &c, 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // into flock
  }
  // Whether the writer appended its item and ended within the time.
  bool Finished(double seconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    done_ = true;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
  }

 private:
  pid_t pid_ = -1;
  int told_ = -1, go_ = -1;
  bool done_ = false;
};

// network2 marking an item handled, as it does: open(O_RDWR | O_CREAT), a blocking
// exclusive flock, main type 65535 written over the header's in place (`header` is the
// header's 0-based offset), close.
inline bool MarkHandled(const std::string& path, int64_t header) {
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
  if (fd < 0) return false;
  const unsigned char deleted[2] = {0xFF, 0xFF};
  const bool ok = ::flock(fd, LOCK_EX) == 0 && ::pwrite(fd, deleted, 2, header + 8) == 2;
  ::close(fd);
  return ok;
}

// A board program caught in the middle of appending one item, as WWIV's are while they
// write: open(O_RDWR | O_CREAT), a blocking exclusive flock, the first `split` bytes of
// the item at the end; the rest follows, and the lock goes, only at Finish.
class HalfWrittenItem {
 public:
  HalfWrittenItem(const std::string& path, const std::string& item, size_t split) {
    int told[2], go[2];
    if (::pipe(told) != 0 || ::pipe(go) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ < 0) throw std::runtime_error("fork");
    if (pid_ == 0) {
      ::close(told[0]);
      ::close(go[1]);
      const int fd = ::open(path.c_str(), O_RDWR | O_CREAT, 0644);
      if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
      ::lseek(fd, 0, SEEK_END);
      if (::write(fd, item.data(), split) != static_cast<ssize_t>(split)) ::_exit(3);
      char c = 'h';
      (void)!::write(told[1], &c, 1);
      (void)!::read(go[0], &c, 1);  // also returns when the parent goes
      const size_t rest = item.size() - split;
      if (::write(fd, item.data() + split, rest) != static_cast<ssize_t>(rest)) ::_exit(3);
      ::close(fd);
      ::_exit(0);
    }
    ::close(told[1]);
    ::close(go[0]);
    go_ = go[1];
    char c = 0;
    (void)!::read(told[0], &c, 1);  // the first part is in, under the lock
    ::close(told[0]);
  }
  ~HalfWrittenItem() { Finish(); }
  HalfWrittenItem(const HalfWrittenItem&) = delete;
  HalfWrittenItem& operator=(const HalfWrittenItem&) = delete;

  // Writes the rest and lets go of the lock; true when the writer ended well.
  bool Finish() {
    if (pid_ < 0) return done_;
    ::close(go_);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    done_ = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return done_;
  }

 private:
  pid_t pid_ = -1;
  int go_ = -1;
  bool done_ = false;
};

}  // namespace torva::test
