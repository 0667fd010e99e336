#include "packet/journal.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <random>
#include <string_view>

#include "common/bytes.h"
#include "common/errors.h"
#include "files/file_access.h"

namespace torva::packet {
namespace {

constexpr char kMagic[8] = {'T', 'O', 'R', 'V', 'A', 'J', 'N', '1'};
constexpr size_t kHashAt = kJournalDataOffset - 8;  // the header's own hash ends the block
constexpr size_t kMaxName = 255;
constexpr size_t kChunk = size_t{1} << 20;

[[noreturn]] void Fail(const char* what) {
  throw common::RunError(common::ErrnoToError(errno), what);
}

void Put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t Get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Eight bytes a step: fast enough to hash a large tail at copy speed, and strong enough
// to tell old bytes from other bytes.
struct Hasher {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  void Add(const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      Mix(w);
    }
    uint64_t w = 0;
    for (size_t k = 0; i < n; ++i, ++k) w |= uint64_t{p[i]} << (8 * k);
    if (n % 8 != 0) Mix(w);
  }
  void Mix(uint64_t w) {
    h ^= w + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  uint64_t Final(uint64_t length) {
    Mix(length);
    return h;
  }
};

void PreadAll(int fd, uint8_t* out, size_t count, int64_t offset) {
  while (count > 0) {
    const ssize_t n = ::pread(fd, out, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("pread");
    if (n == 0) throw common::RunError(62, "the file ended early");
    out += n;
    offset += n;
    count -= static_cast<size_t>(n);
  }
}

}  // namespace

void WriteAt(int fd, const uint8_t* data, size_t count, int64_t offset) {
  while (count > 0) {
    const ssize_t n = ::pwrite(fd, data, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("pwrite");
    if (n == 0) throw common::RunError(61);
    data += n;
    offset += n;
    count -= static_cast<size_t>(n);
  }
}

namespace {

void PwriteAll(int fd, const uint8_t* data, size_t count, int64_t offset) {
  WriteAt(fd, data, count, offset);
}

void SyncFd(int fd) {
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) Fail("fsync");
}

std::array<uint8_t, kJournalDataOffset> EncodeHeader(const JournalHeader& h) {
  std::array<uint8_t, kJournalDataOffset> b{};
  std::memcpy(b.data(), kMagic, 8);
  Put64(&b[8], h.device);
  Put64(&b[16], h.inode);
  Put64(&b[24], static_cast<uint64_t>(h.start));
  Put64(&b[32], static_cast<uint64_t>(h.newLength));
  Put64(&b[40], static_cast<uint64_t>(h.oldLength));
  Put64(&b[48], h.tailHash);
  const size_t n = std::min(h.name.size(), kMaxName);
  common::PutLe16(&b[56], static_cast<uint16_t>(n));
  std::memcpy(&b[58], h.name.data(), n);
  Hasher hash;
  hash.Add(b.data(), kHashAt);
  Put64(&b[kHashAt], hash.Final(kHashAt));
  return b;
}

bool DecodeHeader(int fd, JournalHeader& h) {
  std::array<uint8_t, kJournalDataOffset> b{};
  try {
    PreadAll(fd, b.data(), b.size(), 0);
  } catch (const common::RunError&) {
    return false;
  }
  Hasher hash;
  hash.Add(b.data(), kHashAt);
  if (std::memcmp(b.data(), kMagic, 8) != 0 || Get64(&b[kHashAt]) != hash.Final(kHashAt))
    return false;
  h.device = Get64(&b[8]);
  h.inode = Get64(&b[16]);
  h.start = static_cast<int64_t>(Get64(&b[24]));
  h.newLength = static_cast<int64_t>(Get64(&b[32]));
  h.oldLength = static_cast<int64_t>(Get64(&b[40]));
  h.tailHash = Get64(&b[48]);
  const size_t n = std::min<size_t>(common::GetLe16(&b[56]), kMaxName);
  h.name.assign(reinterpret_cast<const char*>(&b[58]), n);
  return h.start >= 0 && h.start <= h.newLength && h.newLength <= h.oldLength;
}

bool IsJournalName(std::string_view name) {
  const size_t prefix = std::strlen(kJournalPrefix), suffix = std::strlen(kJournalSuffix);
  return name.size() == prefix + 6 + suffix && name.starts_with(kJournalPrefix) &&
         name.ends_with(kJournalSuffix);
}

// Calls f(path, fd) for each journal of the directory that opens as a regular file of
// this user's reach; the descriptor is closed afterwards.
template <typename F>
void ForEachJournal(const std::string& directory, F f) {
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> names;
  while (const dirent* e = ::readdir(dir))
    if (IsJournalName(e->d_name)) names.emplace_back(e->d_name);
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  for (const std::string& n : names) {
    const std::string path = directory + n;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) continue;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) f(path, fd, st);
    ::close(fd);
  }
}

// A journal without a header that no live rewrite holds: its rewrite never touched the
// packet (a journal gets its name only with its header, where it can be made unnamed).
bool DeadWithoutHeader(int fd) {
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return false;
  ::flock(fd, LOCK_UN);
  return true;
}

bool Names(const JournalHeader& h, const std::string& name, const struct stat& packet) {
  return h.device == packet.st_dev && h.inode == packet.st_ino && h.name == name;
}

// Removes a journal by name only while the name is still the file we judged.
void RemoveJudged(const std::string& path, int fd, const std::string& directory) {
  if (files::NamesOpenFile(path, fd) && ::unlink(path.c_str()) == 0)
    files::SyncDirectoryOf(directory.empty() ? "./x" : directory + "x");
}

}  // namespace

uint64_t HashRange(int fd, int64_t offset, int64_t count) {
  Hasher hash;
  if (count <= 0) return hash.Final(0);
  void* map = ::mmap(nullptr, static_cast<size_t>(count + offset % 4096), PROT_READ, MAP_SHARED, fd,
                     static_cast<off_t>(offset - offset % 4096));
  if (map != MAP_FAILED) {
    const auto* p = static_cast<const uint8_t*>(map) + offset % 4096;
    ::madvise(map, static_cast<size_t>(count + offset % 4096), MADV_SEQUENTIAL);
    hash.Add(p, static_cast<size_t>(count));
    ::munmap(map, static_cast<size_t>(count + offset % 4096));
    return hash.Final(static_cast<uint64_t>(count));
  }
  std::vector<uint8_t> buffer(std::min<size_t>(kChunk, static_cast<size_t>(count)));
  for (int64_t done = 0; done < count;) {
    const auto n = static_cast<size_t>(std::min<int64_t>(count - done, kChunk));
    PreadAll(fd, buffer.data(), n, offset + done);
    hash.Add(buffer.data(), n);
    done += static_cast<int64_t>(n);
  }
  return hash.Final(static_cast<uint64_t>(count));
}

void CopyRange(int from, int64_t fromOffset, int to, int64_t toOffset, int64_t count) {
  if (count <= 0) return;
  const int64_t lead = fromOffset % 4096;
  void* map = ::mmap(nullptr, static_cast<size_t>(count + lead), PROT_READ, MAP_SHARED, from,
                     static_cast<off_t>(fromOffset - lead));
  if (map != MAP_FAILED) {
    ::madvise(map, static_cast<size_t>(count + lead), MADV_SEQUENTIAL);
    const auto* p = static_cast<const uint8_t*>(map) + lead;
    try {
      for (int64_t done = 0; done < count;) {
        const auto n = static_cast<size_t>(std::min<int64_t>(count - done, kChunk));
        PwriteAll(to, p + done, n, toOffset + done);
        done += static_cast<int64_t>(n);
      }
    } catch (...) {
      ::munmap(map, static_cast<size_t>(count + lead));
      throw;
    }
    ::munmap(map, static_cast<size_t>(count + lead));
    return;
  }
  std::vector<uint8_t> buffer(std::min<size_t>(kChunk, static_cast<size_t>(count)));
  for (int64_t done = 0; done < count;) {
    const auto n = static_cast<size_t>(std::min<int64_t>(count - done, kChunk));
    PreadAll(from, buffer.data(), n, fromOffset + done);
    PwriteAll(to, buffer.data(), n, toOffset + done);
    done += static_cast<int64_t>(n);
  }
}

Journal::~Journal() {
  if (fd_ < 0) return;
  if (!keep_) Remove();
  if (fd_ >= 0) ::close(fd_);
}

bool Journal::Create(const std::string& directory) {
  directory_ = directory;
  // Unnamed until its header is synced: a rewrite ended while staging leaves nothing.
  fd_ = ::open(directory.empty() ? "." : directory.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    // mkostemps opens with O_CREAT | O_EXCL, so a name someone planted is never followed.
    std::string path = directory + kJournalPrefix + "XXXXXX" + kJournalSuffix;
    fd_ = ::mkostemps(path.data(), static_cast<int>(std::strlen(kJournalSuffix)), O_CLOEXEC);
    if (fd_ < 0) return false;
    path_ = std::move(path);
    guard_ = files::WorkFile(path_);
  }
  // The live rewrite holds its journal, so no one takes it for a dead one's.
  ::flock(fd_, LOCK_EX | LOCK_NB);
  return true;
}

void Journal::Commit(const JournalHeader& header) {
  if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS) Fail("fdatasync");
  const auto block = EncodeHeader(header);
  PwriteAll(fd_, block.data(), block.size(), 0);
  SyncFd(fd_);
  if (path_.empty()) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd_);
    std::random_device random;
    constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int tries = 0; path_.empty(); ++tries) {
      std::string path = directory_ + kJournalPrefix;
      for (int i = 0; i < 6; ++i) path += kLetters[random() % (sizeof kLetters - 1)];
      path += kJournalSuffix;
      // Through /proc for any user; without /proc, AT_EMPTY_PATH, which root may use.
      if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
          (errno == ENOENT && ::linkat(fd_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0))
        path_ = std::move(path);
      else if (errno != EEXIST || tries > 100)
        Fail("linkat");
    }
  }
  files::SyncDirectoryOf(path_);
}

void Journal::Remove() {
  if (fd_ < 0) return;
  guard_.Forget();
  // Only our own file goes: a name that now holds another file stays.
  if (!path_.empty() && files::NamesOpenFile(path_, fd_)) {
    ::unlink(path_.c_str());
    files::SyncDirectoryOf(path_);
  }
  ::close(fd_);
  fd_ = -1;
  path_.clear();
}

bool HasJournalFor(const std::string& directory, const std::string& name, int packetFd) {
  struct stat packet {};
  if (::fstat(packetFd, &packet) != 0) return false;
  bool found = false;
  ForEachJournal(directory, [&](const std::string&, int fd, const struct stat&) {
    JournalHeader h;
    if (DecodeHeader(fd, h) ? Names(h, name, packet) : DeadWithoutHeader(fd)) found = true;
  });
  return found;
}

std::vector<std::string> FinishRewrites(const std::string& directory, const std::string& name,
                                        int packetFd) {
  std::vector<std::string> lines;
  struct stat packet {};
  if (::fstat(packetFd, &packet) != 0) Fail("fstat");
  ForEachJournal(directory, [&](const std::string& path, int fd, const struct stat& st) {
    // A rewrite at work holds its journal.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return;
    JournalHeader h;
    if (!DecodeHeader(fd, h)) {
      // Its rewrite ended before the new bytes were synced: the packet was never touched.
      RemoveJudged(path, fd, directory);
      return;
    }
    if (!Names(h, name, packet)) return;
    const int64_t count = h.newLength - h.start;
    if (st.st_size < kJournalDataOffset + count) {
      RemoveJudged(path, fd, directory);  // cannot be: its header is written after its bytes
      return;
    }
    struct stat now {};
    if (::fstat(packetFd, &now) != 0) Fail("fstat");
    const int64_t length = now.st_size;
    const bool cut = length < h.oldLength ||
                     (h.oldLength > h.newLength &&
                      HashRange(packetFd, h.newLength, h.oldLength - h.newLength) != h.tailHash);
    if (cut) {
      // The packet was rewritten; only the journal was left.
      RemoveJudged(path, fd, directory);
      lines.push_back("Rewrite of " + name + " found finished");
      return;
    }
    const int64_t appended = length - h.oldLength;
    if (appended > 0) {
      // Bytes another program appended since the rewrite ended belong to the new packet:
      // they go into the journal first, so that moving them can be ended at any moment.
      Journal wider;
      if (!wider.Create(directory)) Fail("journal");
      CopyRange(fd, kJournalDataOffset, wider.fd(), kJournalDataOffset, count);
      CopyRange(packetFd, h.oldLength, wider.fd(), kJournalDataOffset + count, appended);
      JournalHeader w = h;
      w.newLength = h.newLength + appended;
      w.oldLength = length;
      w.tailHash = HashRange(packetFd, w.newLength, w.oldLength - w.newLength);
      wider.Commit(w);
      if (::rename(wider.path().c_str(), path.c_str()) != 0) Fail("rename");
      wider.Keep();
      files::SyncDirectoryOf(path);
      CopyRange(wider.fd(), kJournalDataOffset, packetFd, w.start, w.newLength - w.start);
      h = w;
    } else {
      CopyRange(fd, kJournalDataOffset, packetFd, h.start, count);
    }
    if (::ftruncate(packetFd, static_cast<off_t>(h.newLength)) != 0) Fail("ftruncate");
    SyncFd(packetFd);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) Fail("unlink");
    files::SyncDirectoryOf(path);
    lines.push_back("Interrupted rewrite of " + name + " completed");
  });
  return lines;
}

}  // namespace torva::packet
