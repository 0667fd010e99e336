/*
 * Writing a shared file in place through its open descriptor: what a rewrite of a packet
 * needs from the system, and nothing of the packet.  Offsets are 0-based
 * (those of the system calls).  Failures throw common::RunError with the program's error
 * number; a write the file system takes no byte of is a full disk (61).  Syncs pass over
 * file systems that cannot sync (EINVAL, EROFS), as the settings file's replacement does.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace torva::files {

// Which file a descriptor or a path holds, and its length and modification time: any
// write by anyone changes the pair of those two.
struct FileId {
  uint64_t device = 0, inode = 0;
  int64_t size = 0;
  int64_t mtimeNs = 0;
  bool regular = false;
  bool SameFile(const FileId& other) const {
    return device == other.device && inode == other.inode;
  }
};
// false when the descriptor (fstat) or the path (stat: through links) cannot be asked.
bool IdentityOf(int fd, FileId& id);
bool IdentityOfPath(const std::string& hostPath, FileId& id);

// Reads exactly count bytes; a file that ends first is error 62.
void ReadAt(int fd, uint8_t* out, size_t count, int64_t offset);
void WriteAt(int fd, const uint8_t* data, size_t count, int64_t offset);

// Pieces of memory written to one place of a file in as few calls as the system takes.
class GatherWriter {
 public:
  GatherWriter();
  ~GatherWriter();
  GatherWriter(const GatherWriter&) = delete;
  GatherWriter& operator=(const GatherWriter&) = delete;
  static constexpr size_t kMaxPieces = 1024;  // IOV_MAX on Linux
  void Add(const uint8_t* data, size_t count);
  size_t pieces() const;
  // Writes every piece added, in order, from offset, and forgets them.
  void WriteAt(int fd, int64_t offset);

 private:
  struct Pieces;
  std::unique_ptr<Pieces> pieces_;
};

// The whole file (fsync), or its data and what reading it back needs (fdatasync).
void SyncFile(int fd);
void SyncData(int fd);
// Starts the disk on a range already written, so that a later sync waits for little.
void StartWriteback(int fd, int64_t offset, int64_t count);
// Cuts the file to length bytes (or makes it that long, the new bytes reading as zeros).
void CutTo(int fd, int64_t length);
// Sets aside disk room for count bytes from offset without changing the file's length, so
// that writing them later cannot meet a full disk.  False where the file system cannot
// (nothing is set aside then); a full disk throws error 61.
bool ReserveRoom(int fd, int64_t offset, int64_t count);
// Bytes an unprivileged writer may still use on the file system of fd; -1 when unknown.
int64_t FreeRoom(int fd);
// Whether this process may not write a file as long as length (a file-size limit).
bool BeyondSizeLimit(int64_t length);

// Whether the kernel's copy between files (copy_file_range) beats copying through memory
// on the file system of fd: it does where the file system shares extents or the server
// copies (btrfs, XFS, ZFS, bcachefs, NFS, SMB).  Elsewhere (ext4, tmpfs) the kernel copies
// page by page and was measured slower than a mapped read and large writes.
bool ClonesOnCopy(int fd);
// One call of the kernel's copy of up to count bytes; the bytes copied, 0 at the end of
// `from`.  -1 where the kernel cannot copy between these files and `mayDecline`, with
// nothing copied; otherwise a failure throws.
int64_t KernelCopy(int from, int64_t fromOffset, int to, int64_t toOffset, size_t count,
                   bool mayDecline);
// Writes count bytes of `from` into `to`: through a mapping of the source where it can
// be had, else read and written a MiB at a time.
void CopyRange(int from, int64_t fromOffset, int to, int64_t toOffset, int64_t count);
// Hands count bytes of fd to `take`: all at once from a mapping where one can be had,
// else a MiB at a time as read.
void ReadRange(int fd, int64_t offset, int64_t count,
               const std::function<void(const uint8_t*, size_t)>& take);

// A read-only mapping of a file that slides on: bytes are taken from it where it holds
// them, without a copy.  No mapping where the file cannot be mapped.
class MappedWindow {
 public:
  // Windows of at least `size` bytes, starting at multiples of `align`.
  MappedWindow(int fd, int64_t size, int64_t align) : fd_(fd), window_(size), align_(align) {}
  ~MappedWindow() { Unmap(); }
  MappedWindow(const MappedWindow&) = delete;
  MappedWindow& operator=(const MappedWindow&) = delete;
  // The count bytes at offset, in the window as it is, or nullptr.
  const uint8_t* Find(int64_t offset, int64_t count) const {
    return map_ && offset >= start_ && offset + count <= start_ + size_ ? map_ + (offset - start_)
                                                                        : nullptr;
  }
  // Moves the window to hold them; nullptr where no mapping can be had.
  const uint8_t* Move(int64_t offset, int64_t count);

 private:
  void Unmap();
  int fd_;
  int64_t window_, align_;
  const uint8_t* map_ = nullptr;
  int64_t start_ = 0, size_ = 0;
};

// A whole-file flock without waiting (shared or exclusive); false when another holds it.
bool TryHold(int fd, bool exclusive);
// Whether nobody holds a flock on the file: tried for and let go at once.
bool HeldByNoOne(int fd);

// An open descriptor, closed with the object.
class OpenDescriptor {
 public:
  explicit OpenDescriptor(int fd = -1) : fd_(fd) {}
  ~OpenDescriptor();
  OpenDescriptor(OpenDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
  OpenDescriptor& operator=(OpenDescriptor&&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};
// An existing regular file opened without following a link at its name and without
// waiting on a FIFO: for reading and writing where this user may, else for reading.
// fd() < 0 when it cannot be opened or is no regular file; id tells which file it is.
OpenDescriptor OpenRegular(const std::string& hostPath, FileId& id);

// The names in a directory ("" or ending in '/') for which `match` holds, sorted.
std::vector<std::string> NamesIn(const std::string& directory,
                                 const std::function<bool(const std::string&)>& match);
// Removes the name; a name already gone is no failure.
void RemoveName(const std::string& hostPath);
// Removes the name while it still holds the file open on fd; whether it went.
bool RemoveIfStill(const std::string& hostPath, int fd);
// Renames `from` over `to`.
void RenameOver(const std::string& from, const std::string& to);

}  // namespace torva::files
