/*
 * Wraps Linux file calls so that a rewrite through an open descriptor deals in whole ranges:
 * partial transfers are continued and interrupted ones repeated. Positioned calls carry their own
 * offsets, so the descriptor's file position plays no part. CopyRange draws its source through
 * ReadRange, which maps it or falls back to ReadAt, and passes the bytes to WriteAt. The probes
 * for room, size limit and file system answer questions beforehand, while flushing and syncing are
 * separate steps that the caller must order after its writes.
 */
#include "files/in_place.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/uio.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "common/errors.h"
#include "files/file_access.h"

namespace torva::files {
namespace {

constexpr size_t kChunk = size_t{1} << 20;

// Reads errno on entry, so it must directly follow the failed call; a call in between could
// replace the cause.
[[noreturn]] void Fail(const char* what) {
  throw common::RunError(common::ErrnoToError(errno), what);
}

void Fill(const struct stat& st, FileId& id) {
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  // Widened before multiplying so that the product is 64-bit whatever the width of tv_sec: 2 s and
  // 5 ns give 2000000005.
  id.mtimeNs = int64_t{st.st_mtim.tv_sec} * 1000000000 + st.st_mtim.tv_nsec;
  id.regular = S_ISREG(st.st_mode);
}

}  // namespace

bool IdentityOf(int fd, FileId& id) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  Fill(st, id);
  return true;
}

bool IdentityOfPath(const std::string& hostPath, FileId& id) {
  struct stat st {};
  if (::stat(hostPath.c_str(), &st) != 0) return false;
  Fill(st, id);
  return true;
}

void ReadAt(int fd, uint8_t* out, size_t count, int64_t offset) {
  while (count > 0) {
    const ssize_t n = ::pread(fd, out, count, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("pread");
    // Since count is above 0 here, a result of 0 can only mean the end of the file. Bytes read
    // before that are already in out.
    if (n == 0) throw common::RunError(62, "the file ended early");
    out += n;
    offset += n;
    count -= static_cast<size_t>(n);
  }
}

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

struct GatherWriter::Pieces {
  std::vector<iovec> iov;
};

GatherWriter::GatherWriter() : pieces_(std::make_unique<Pieces>()) {}
// Defined here because unique_ptr needs the complete Pieces to delete it, and the header only
// declares that type.
GatherWriter::~GatherWriter() = default;

// Stores the pointer, not the bytes, so the memory must stay valid and unchanged until WriteAt
// returns. The const_cast only satisfies iovec; pwritev does not write through it.
void GatherWriter::Add(const uint8_t* data, size_t count) {
  pieces_->iov.push_back({const_cast<uint8_t*>(data), count});
}

size_t GatherWriter::pieces() const {
  return pieces_->iov.size();
}

void GatherWriter::WriteAt(int fd, int64_t offset) {
  std::vector<iovec>& iov = pieces_->iov;
  size_t first = 0;
  while (first < iov.size()) {
    // Passes all remaining pieces in one call, and Linux refuses more than kMaxPieces with EINVAL,
    // so callers must write out a batch before it grows past that.
    const ssize_t n = ::pwritev(fd, &iov[first], static_cast<int>(iov.size() - first),
                                static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("pwritev");
    if (n == 0) throw common::RunError(61);
    offset += n;
    // Steps over what was written, which may end inside a piece. With pieces of 10 and 20 bytes
    // and n = 15, the first is used up and the second moves on by 5 with 15 left, so the next call
    // resumes there.
    for (auto left = static_cast<size_t>(n); left > 0 && first < iov.size();) {
      const size_t take = std::min(left, iov[first].iov_len);
      iov[first].iov_base = static_cast<uint8_t*>(iov[first].iov_base) + take;
      iov[first].iov_len -= take;
      left -= take;
      if (iov[first].iov_len == 0) ++first;
    }
  }
  // Reached only after success: a throw leaves the pieces in place, some perhaps already
  // shortened.
  iov.clear();
}

void SyncFile(int fd) {
  if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) Fail("fsync");
}

void SyncData(int fd) {
  if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS) Fail("fdatasync");
}

bool ReserveRoom(int fd, int64_t offset, int64_t count) {
  if (count <= 0) return true;
  int result;
  do {
    result = ::fallocate(fd, FALLOC_FL_KEEP_SIZE, static_cast<off_t>(offset),
                         static_cast<off_t>(count));
  } while (result != 0 && errno == EINTR);
  if (result == 0) return true;
  // These errors mean the reservation is unsupported, so the caller may go on without it; others,
  // a full disk among them, throw.
  if (errno == EOPNOTSUPP || errno == ENOSYS || errno == EINVAL) return false;
  Fail("fallocate");
}

int64_t FreeRoom(int fd) {
  struct statvfs st {};
  if (::fstatvfs(fd, &st) != 0) return -1;
  // f_bavail leaves out blocks reserved for root and counts in f_frsize units: 1000 blocks of 4096
  // give 4096000 bytes.
  return static_cast<int64_t>(st.f_bavail) * static_cast<int64_t>(st.f_frsize);
}

// The result is ignored because this is only a head start: it makes nothing durable, so SyncData
// or SyncFile is still needed.
void StartWriteback(int fd, int64_t offset, int64_t count) {
  ::sync_file_range(fd, offset, count, SYNC_FILE_RANGE_WRITE);
}

void CutTo(int fd, int64_t length) {
  if (::ftruncate(fd, static_cast<off_t>(length)) != 0) Fail("ftruncate");
}

bool BeyondSizeLimit(int64_t length) {
  rlimit limit{};
  // A length equal to the limit still fits: with a limit of 1000, 1000 gives false and 1001 true.
  // A limit that cannot be read counts as none.
  return ::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
         static_cast<uint64_t>(length) > static_cast<uint64_t>(limit.rlim_cur);
}

bool ClonesOnCopy(int fd) {
  struct statfs st {};
  if (fd < 0 || ::fstatfs(fd, &st) != 0) return false;
  // The cast drops any sign extension of f_type, so constants with the top bit set compare equal
  // on every word size.
  switch (static_cast<uint32_t>(st.f_type)) {
    case 0x9123683Eu:  // btrfs
    case 0x58465342u:  // XFS
    case 0x2FC12FC1u:  // ZFS
    case 0xCA451A4Eu:  // bcachefs
    case 0x00006969u:  // NFS
    case 0xFF534D42u:  // CIFS
    case 0xFE534D42u:  // SMB2
      return true;
    default:
      return false;
  }
}

int64_t KernelCopy(int from, int64_t fromOffset, int to, int64_t toOffset, size_t count,
                   bool mayDecline) {
  for (;;) {
    // The kernel advances these copies, not the caller's offsets, so a caller that loops must add
    // the returned count to both itself.
    loff_t in = fromOffset, out = toOffset;
    const ssize_t n = ::copy_file_range(from, &in, to, &out, count, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && mayDecline &&
        (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL ||
         errno == EBADF))
      return -1;
    if (n < 0) Fail("copy_file_range");
    return n;
  }
}

void ReadRange(int fd, int64_t offset, int64_t count,
               const std::function<void(const uint8_t*, size_t)>& take) {
  if (count <= 0) return;
  // mmap needs a page-aligned offset. For offset 5000, lead is 904: the mapping starts at 4096 and
  // take gets the address 904 bytes in. Where pages are larger and the start is misaligned, mmap
  // fails and the buffered path serves.
  const int64_t lead = offset % 4096;
  void* map = ::mmap(nullptr, static_cast<size_t>(count + lead), PROT_READ, MAP_SHARED, fd,
                     static_cast<off_t>(offset - lead));
  if (map != MAP_FAILED) {
    ::madvise(map, static_cast<size_t>(count + lead), MADV_SEQUENTIAL);
    // take may throw, as CopyRange's does on a failed write, and the mapping must still be
    // released.
    try {
      take(static_cast<const uint8_t*>(map) + lead, static_cast<size_t>(count));
    } catch (...) {
      ::munmap(map, static_cast<size_t>(count + lead));
      throw;
    }
    ::munmap(map, static_cast<size_t>(count + lead));
    return;
  }
  // The buffer is reused for each chunk, so take must not keep its pointer after returning.
  std::vector<uint8_t> buffer(std::min<size_t>(kChunk, static_cast<size_t>(count)));
  for (int64_t done = 0; done < count;) {
    const auto n = static_cast<size_t>(std::min<int64_t>(count - done, kChunk));
    ReadAt(fd, buffer.data(), n, offset + done);
    take(buffer.data(), n);
    done += static_cast<int64_t>(n);
  }
}

void CopyRange(int from, int64_t fromOffset, int to, int64_t toOffset, int64_t count) {
  int64_t done = 0;
  // A mapped source arrives as one piece, hence the split into writes of at most kChunk; done runs
  // on across calls, so buffered pieces also land one after another.
  ReadRange(from, fromOffset, count, [&](const uint8_t* p, size_t size) {
    for (size_t at = 0; at < size;) {
      const size_t n = std::min<size_t>(size - at, kChunk);
      WriteAt(to, p + at, n, toOffset + done);
      at += n;
      done += static_cast<int64_t>(n);
    }
  });
}

// Invalidates pointers from earlier Find or Move calls. With align 4096, offset 10000 and count
// 100, the window starts at 8192 and spans at least 1908 bytes; the result points 1808 bytes in.
// align must be a multiple of the page size.
const uint8_t* MappedWindow::Move(int64_t offset, int64_t count) {
  Unmap();
  start_ = offset - offset % align_;
  size_ = std::max(window_, offset + count - start_);
  // Mapped in one go: the copy out of the window then takes no page faults.
  void* map = ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_SHARED | MAP_POPULATE,
                     fd_, static_cast<off_t>(start_));
  if (map == MAP_FAILED) return nullptr;
  map_ = static_cast<const uint8_t*>(map);
  ::madvise(map, static_cast<size_t>(size_), MADV_SEQUENTIAL);
  return Find(offset, count);
}

void MappedWindow::Unmap() {
  // Needs the size_ the mapping was made with, which is why Move unmaps before computing the new
  // one.
  if (map_) ::munmap(const_cast<uint8_t*>(map_), static_cast<size_t>(size_));
  map_ = nullptr;
}

// A flock belongs to the open file description, so duplicates of fd share it. Changing a held
// lock's kind is not atomic: a refused change can lose the old lock.
bool TryHold(int fd, bool exclusive) {
  return ::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0;
}

// Letting go would also drop a flock already held through this descriptor, so pass one that holds
// none.
bool HeldByNoOne(int fd) {
  if (::flock(fd, LOCK_SH | LOCK_NB) != 0) return false;
  ::flock(fd, LOCK_UN);
  return true;
}

OpenDescriptor::~OpenDescriptor() {
  if (fd_ >= 0) ::close(fd_);
}

OpenDescriptor OpenRegular(const std::string& hostPath, FileId& id) {
  int fd = ::open(hostPath.c_str(), O_RDWR | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  // Only refusals of write access are worth a second try for reading; a missing file or a link
  // would fail again.
  if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ETXTBSY))
    fd = ::open(hostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  // Takes ownership before the checks, so a FIFO or other non-regular file is closed on the early
  // return. id may have been filled even then.
  OpenDescriptor opened(fd);
  if (fd < 0 || !IdentityOf(fd, id) || !id.regular) return OpenDescriptor();
  return opened;
}

std::vector<std::string> NamesIn(const std::string& directory,
                                 const std::function<bool(const std::string&)>& match) {
  std::vector<std::string> names;
  // A directory that cannot be opened gives the same empty list as one without matches.
  DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
  if (dir == nullptr) return names;
  while (const dirent* e = ::readdir(dir))
    if (std::string name = e->d_name; match(name)) names.push_back(std::move(name));
  ::closedir(dir);
  std::sort(names.begin(), names.end());
  return names;
}

void RemoveName(const std::string& hostPath) {
  if (::unlink(hostPath.c_str()) != 0 && errno != ENOENT) Fail("unlink");
}

// False covers both a name that now holds another file and an unlink that failed.
bool RemoveIfStill(const std::string& hostPath, int fd) {
  return NamesOpenFile(hostPath, fd) && ::unlink(hostPath.c_str()) == 0;
}

// Works only within one file system, and the new name is not yet durable: SyncDirectoryOf does
// that.
void RenameOver(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) Fail("rename");
}

}  // namespace torva::files
