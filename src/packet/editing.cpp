/*
 * Delete, restore and rewrite.  The rewrite streams the kept items from a mapped view
 * of the packet into a 1 MiB output buffer and writes the work file in large blocks
 * (runs of unchanged items by copy_file_range where the file system clones); index
 * entries are read a block at a time.  The old packet is only ever replaced by rename(2)
 * of a synced work file, followed by a sync of the directory.
 */
#include "packet/editing.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "common/bytes.h"
#include "common/errors.h"
#include "files/mapped_reader.h"
#include "files/safe_replace.h"
#include "files/work_files.h"
#include "packet/packet_format.h"

namespace torva::packet {
namespace {

constexpr size_t kOutBytes = size_t{1} << 20;
constexpr int32_t kEntriesPerRead = 4096;
constexpr int kTickEvery = 1024;

int Step(int32_t from, int32_t to) {
  return from > to ? -1 : 1;
}

// Runs body(i) for i = from .. to in that direction; failures go to ReportError.
template <typename Body>
int32_t ForRange(LoadedPacket& packet, int32_t from, int32_t to, const char* operation, Body body) {
  common::UserIo& io = packet.io();
  io.Message(2, "", false);
  int32_t changed = 0;
  const int step = Step(from, to);
  // Another program's lock on the packet: nothing is marked, not even the first item.
  if (!packet.LockForWriting()) return 0;
  try {
    for (int32_t i = from;; i += step) {
      io.Tick();
      if (i >= 1 && i <= packet.itemCount() && body(i)) ++changed;
      if (i == to) break;
    }
  } catch (const common::RunError& e) {
    io.ReportError(e.number(), operation);
  }
  return changed;
}

// The new packet takes the old one's place, so it takes its permissions and, as far as
// this user may give them, its owner and group: the board's software must still be able
// to write it when a sysop rewrote it as another user.
void TakeOwnership(int fromFd, int toFd) {
  struct stat st {};
  if (fromFd < 0 || toFd < 0 || ::fstat(fromFd, &st) != 0) return;
  if (::fchown(toFd, st.st_uid, st.st_gid) != 0 &&
      ::fchown(toFd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Not ours to give; the work file keeps this user's owner and group.
  }
  ::fchmod(toFd, st.st_mode & 07777);
}

// Item numbers in the deletion ranges, asked in ascending order.
class DeletionSet {
 public:
  explicit DeletionSet(const std::vector<ItemRange>& ranges) {
    for (const ItemRange& r : ranges)
      runs_.push_back({std::min(r.from, r.to), std::max(r.from, r.to)});
    std::sort(runs_.begin(), runs_.end());
  }
  bool Contains(int32_t n) {
    while (next_ < runs_.size() && runs_[next_].second < n) ++next_;
    return next_ < runs_.size() && runs_[next_].first <= n;
  }

 private:
  std::vector<std::pair<int32_t, int32_t>> runs_;
  size_t next_ = 0;
};

// Whether copy_file_range beats copying through memory on the file system of fd: it
// does where the file system shares extents or the server copies (btrfs, XFS, ZFS,
// bcachefs, NFS, SMB).  Elsewhere (ext4, tmpfs) the kernel copies page by page and was
// measured slower than a mapped read and large writes, so those copy through memory.
bool ClonesOnCopy(int fd) {
  struct statfs st {};
  if (fd < 0 || ::fstatfs(fd, &st) != 0) return false;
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

// The work file, written in large blocks, or by the kernel for runs of unchanged bytes.
class WorkWriter {
 public:
  WorkWriter(files::FileAccess& files, int file, RewriteHooks* hooks)
      : files_(files), file_(file), hooks_(hooks) {
    buffer_.reserve(kOutBytes);
    const bool clones = ClonesOnCopy(files_.Descriptor(file_));
    direct_ = hooks_ ? hooks_->DirectCopy(clones) : clones;
  }
  void Append(const uint8_t* data, size_t count) {
    if (buffer_.size() + count > kOutBytes) Flush();
    buffer_.insert(buffer_.end(), data, data + count);
  }
  // Room for count bytes at the end of the buffer, filled by the caller.
  uint8_t* Extend(size_t count) {
    if (buffer_.size() + count > kOutBytes) Flush();
    buffer_.resize(buffer_.size() + count);
    return buffer_.data() + buffer_.size() - count;
  }
  void Flush() {
    if (buffer_.empty()) return;
    if (hooks_) hooks_->BeforeWrite(written_, buffer_.size());
    files_.Write(file_, written_ + 1, buffer_.data(), buffer_.size());
    written_ += static_cast<int64_t>(buffer_.size());
    buffer_.clear();
  }
  // Copies count bytes of the open file `from` at a 0-based offset with
  // copy_file_range.  False, with nothing written, when the file systems cannot; from
  // then on the caller copies through the buffer.
  bool CopyDirect(int fromFd, int64_t offset, int64_t count) {
    if (!direct_) return false;
    Flush();
    const int toFd = files_.Descriptor(file_);
    while (count > 0) {
      const auto chunk = static_cast<size_t>(std::min<int64_t>(count, kDirectChunk));
      if (hooks_) hooks_->BeforeWrite(written_, chunk);
      loff_t in = offset, out = written_;
      const ssize_t n = ::copy_file_range(fromFd, &in, toFd, &out, chunk, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && !copied_ &&
          (errno == EXDEV || errno == ENOSYS || errno == EOPNOTSUPP || errno == EINVAL ||
           errno == EBADF)) {
        direct_ = false;
        return false;
      }
      if (n < 0) throw common::RunError(common::ErrnoToError(errno), "copy_file_range");
      if (n == 0) throw common::RunError(62, "the packet ended early");
      copied_ = true;
      offset += n;
      count -= n;
      written_ += n;
    }
    return true;
  }
  int64_t written() const { return written_; }

 private:
  static constexpr int64_t kDirectChunk = kOutBytes;  // a failure can strike between chunks

  files::FileAccess& files_;
  int file_;
  RewriteHooks* hooks_;
  std::vector<uint8_t> buffer_;
  int64_t written_ = 0;
  bool direct_ = false, copied_ = false;
};

// Destinations of a valid item, and those of them a rewrite keeps.
struct Destinations {
  std::vector<uint16_t> all, kept;  // reused from item to item

  void Read(files::MappedReader& reader, const ItemHeader& h, int64_t position,
            const RewriteOptions& options) {
    const auto listCount = static_cast<uint16_t>(h.listLength);
    all.clear();
    kept.clear();
    if (listCount != 0) {
      for (uint16_t i = 0; i < listCount; ++i)
        all.push_back(reader.Word(position + kItemHeaderSize + 2 * int64_t{i}));
    } else {
      all.push_back(h.toSystem);
    }
    for (uint16_t node : all)
      if (KeepsDestination(options, node)) kept.push_back(node);
  }
};

// Whether a rewrite leaves an item out before looking at its destinations.
bool Deleted(const ItemIndex& entry, const ItemHeader& h) {
  return entry.mainType == kDeletedType || h.mainType == kDeletedType;
}

struct Copier {
  LoadedPacket& packet;
  const RewriteOptions& options;
  files::MappedReader& reader;
  WorkWriter& out;
  RewriteResult& result;
  int packetFd;
  DeletionSet deletions{options.deletions};
  Destinations destinations{};
  int64_t runStart = 0, runEnd = 0;  // unchanged bytes not yet copied, 1-based, half-open

  void CopyItem(int32_t number, const ItemIndex& entry) {
    const int64_t position = entry.position;
    ItemHeader h = HeaderAt(reader, position);
    if (Deleted(entry, h) || deletions.Contains(number) || packet.OverlayDeleted(position))
      return result.dropped.push_back(number);
    destinations.Read(reader, h, position, options);
    const auto& kept = destinations.kept;
    const auto listCount = static_cast<uint16_t>(h.listLength);
    result.destinationsDropped += static_cast<int32_t>(destinations.all.size() - kept.size());
    if (kept.empty()) {
      ++result.unknownOnly;
      return result.dropped.push_back(number);
    }
    ++result.kept;
    if (kept.size() == destinations.all.size() && listCount != 1) return Unchanged(h, position);
    FlushRun();
    h.toSystem = kept.size() == 1 ? kept[0] : 0;
    h.listLength = kept.size() == 1 ? 0 : static_cast<int16_t>(kept.size());
    const auto raw = h.Bytes();
    out.Append(raw.data(), raw.size());
    if (kept.size() > 1) {
      uint8_t* p = out.Extend(2 * kept.size());
      for (size_t i = 0; i < kept.size(); ++i) common::PutLe16(p + 2 * i, kept[i]);
    }
    CopyBytes(position + kItemHeaderSize + 2 * int64_t{listCount}, h.length);
  }

  // An item that leaves the rewrite as it is joins the run of such items before it.
  void Unchanged(const ItemHeader& h, int64_t position) {
    if (position != runEnd) {
      FlushRun();
      runStart = position;
    }
    runEnd = position + h.ItemSize();
  }

  void FlushRun() {
    const int64_t start = runStart, count = runEnd - runStart;
    runStart = runEnd = 0;
    if (count <= 0) return;
    if (count >= kDirectMin && out.CopyDirect(packetFd, start - 1, count)) return;
    CopyBytes(start, count);
  }

  void CopyBytes(int64_t position, int64_t count) {
    while (count > 0) {
      const auto n = static_cast<size_t>(std::min<int64_t>(count, kOutBytes));
      reader.Bytes(position, out.Extend(n), n);
      position += static_cast<int64_t>(n);
      count -= static_cast<int64_t>(n);
    }
  }

  static constexpr int64_t kDirectMin = 64 * 1024;  // shorter runs cost more in calls than copies
};

void CopyAll(LoadedPacket& packet, const RewriteOptions& options, WorkWriter& out,
             RewriteResult& result) {
  files::FileAccess& files = packet.files();
  files::MappedReader reader(files, packet.packetFile(), files.Length(packet.packetFile()));
  Copier copier{packet, options, reader, out, result, files.Descriptor(packet.packetFile())};
  std::vector<ItemIndex> entries;
  for (int32_t first = 1; first <= packet.itemCount(); first += kEntriesPerRead) {
    const int32_t count = std::min(kEntriesPerRead, packet.itemCount() - first + 1);
    packet.ReadEntries(first, count, entries);
    for (int32_t k = 0; k < count; ++k) {
      if ((first + k) % kTickEvery == 0) packet.io().Tick();
      copier.CopyItem(first + k, entries[static_cast<size_t>(k)]);
    }
  }
  copier.FlushRun();
  out.Flush();
}

std::string DirectoryOf(const std::string& host) {
  const size_t slash = host.rfind('/');
  return slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
}

// A new work file of a unique name in the directory of a host path; "" when it cannot be made.
std::string MakeWorkFile(const std::string& packetHost) {
  // A rewrite that was killed left its work file; nothing else would ever remove it.
  files::RemoveDeadWorkFiles(DirectoryOf(packetHost), kWorkFilePrefix, kWorkFileSuffix);
  std::string path = DirectoryOf(packetHost) + kWorkFilePrefix + "XXXXXX" + kWorkFileSuffix;
  const int fd =
      ::mkostemps(path.data(), static_cast<int>(std::strlen(kWorkFileSuffix)), O_CLOEXEC);
  if (fd < 0) return {};
  ::close(fd);
  return path;
}

void ShowDiskFull(common::UserIo& io) {
  io.LoTone();
  io.Message(1, "Error: Disk is full!  Can't rewrite!", true);
  io.Message(2, "Press any key...", true);
  io.Delay(15, true);
}

}  // namespace

int32_t DeleteItem(LoadedPacket& packet, int32_t from, int32_t to, const ItemFilter& onlyMatching) {
  return ForRange(packet, from, to, "DeleteItem", [&](int32_t i) {
    const int64_t position = packet.Entry(i).position;
    const ItemHeader h = packet.ReadHeader(position);
    if (h.mainType == kDeletedType) return false;
    if (onlyMatching && !onlyMatching(i)) return false;
    ++packet.deletedPending();
    packet.io().Message(2, "Deleting item #" + std::to_string(i), true);
    packet.WriteHeader(position, MarkDeleted(h));
    return true;
  });
}

int32_t RestoreItem(LoadedPacket& packet, int32_t from, int32_t to) {
  return ForRange(packet, from, to, "RestoreItem", [&](int32_t i) {
    const ItemIndex entry = packet.Entry(i);
    ItemHeader h = packet.ReadHeader(entry.position);
    if (h.mainType != kDeletedType || entry.mainType < 1 || entry.mainType > 64) return false;
    --packet.deletedPending();
    packet.io().Message(2, "Restoring item #" + std::to_string(i), true);
    h.mainType = entry.mainType;
    h.minorType = entry.minorType;
    if (entry.length < h.length) {
      h.listLength = static_cast<int16_t>((int64_t{h.length} - entry.length) / 2);
      h.length = entry.length;
    }
    packet.WriteHeader(entry.position, h);
    return true;
  });
}

int32_t TruncateAt(LoadedPacket& packet, int32_t item) {
  return DeleteItem(packet, item, packet.itemCount());
}

namespace {

void ShowCannotRewrite(common::UserIo& io, const std::string& text) {
  io.Message(1, text, true);
  io.Message(2, "Press any key...", true);
  io.WaitForKey(15);
}

// The rewrite's own work file: made with a unique name, removed unless it was renamed
// into place, and never another rewrite's (a name that now holds another file stays).
class OwnWorkFile {
 public:
  OwnWorkFile(files::FileAccess& files, std::string host) : files_(files), host_(std::move(host)) {
    guard_ = files::WorkFile(host_);
  }
  ~OwnWorkFile() { Discard(); }
  OwnWorkFile(const OwnWorkFile&) = delete;
  OwnWorkFile& operator=(const OwnWorkFile&) = delete;

  bool Open() {
    number_ = files_.NextFree();
    if (files_.FOpen(number_, 'B', host_, 0, true)) return true;
    number_ = 0;
    return false;
  }
  int number() const { return number_; }
  bool StillOurs() const { return files::NamesOpenFile(host_, files_.Descriptor(number_)); }
  // After the rename: the name is the packet's now.
  void Placed() {
    guard_.Forget();
    files_.FClose(number_);
    number_ = 0;
    host_.clear();
  }
  void Discard() {
    if (host_.empty()) return;
    const bool ours = number_ == 0 || StillOurs();
    if (number_ != 0) files_.FClose(number_);
    if (ours) ::unlink(host_.c_str());
    guard_.Forget();
    number_ = 0;
    host_.clear();
  }

 private:
  files::FileAccess& files_;
  std::string host_;
  files::WorkFile guard_;
  int number_ = 0;
};

// The synced copy takes the packet's place while the packet is still held, so nothing
// another program writes meanwhile is lost: renamed over it, or, when nothing was
// kept, the packet removed.
void PutInPlace(LoadedPacket& packet, OwnWorkFile& work, const std::string& workHost,
                const std::string& packetHost, RewriteResult& result) {
  if (result.size < kItemHeaderSize) {
    work.Discard();
    if (::unlink(packetHost.c_str()) != 0 && errno != ENOENT)
      throw common::RunError(common::ErrnoToError(errno), "unlink");
    files::SyncDirectoryOf(packetHost);
    packet.Close();
    result.size = 0;
    result.outcome = RewriteOutcome::Removed;
    return;
  }
  // Something renamed another file to our work file's name: renaming that over the
  // packet would put a stranger's file there.
  if (!work.StillOurs()) throw common::RunError(55, "work file taken by another program");
  if (::rename(workHost.c_str(), packetHost.c_str()) != 0)
    throw common::RunError(common::ErrnoToError(errno), "rename");
  work.Placed();
  files::SyncDirectoryOf(packetHost);
  packet.Close();
  result.outcome = RewriteOutcome::Rewritten;
}

}  // namespace

RewriteResult Rewrite(LoadedPacket& packet, const RewriteOptions& options) {
  RewriteResult result;
  common::UserIo& io = packet.io();
  files::FileAccess& files = packet.files();
  if (!packet.loaded() || (packet.dryRun() && !packet.rewriteLoad())) return result;
  const std::string name = packet.name();
  const std::string cannot = "Error: Unable to rewrite " + name + "!";
  if (!packet.LockForWriting()) {
    ShowCannotRewrite(io, cannot);
    return result;
  }
  // Bytes another program added while it held the packet belong to no indexed item and
  // would be lost; the packet must be loaded again first.
  if (files.Length(packet.packetFile()) != packet.scannedSize()) {
    ShowCannotRewrite(io, "Error: " + name + " was changed by another program.  Can't rewrite!");
    return result;
  }
  const std::string packetHost = files.HostPath(packet.packetFile());
  std::string workHost;
  try {
    if (options.hooks) options.hooks->BeforeWorkFile();
    workHost = MakeWorkFile(packetHost);
  } catch (const common::RunError&) {
    workHost.clear();
  }
  if (workHost.empty()) {
    ShowCannotRewrite(io, cannot);
    return result;
  }
  OwnWorkFile work(files, workHost);
  if (!work.Open()) {
    ShowCannotRewrite(io, cannot);
    return result;
  }
  io.Message(1, "Rewriting packet " + name, true);
  io.Message(2, "", false);
  TakeOwnership(files.Descriptor(packet.packetFile()), files.Descriptor(work.number()));
  try {
    WorkWriter out(files, work.number(), options.hooks);
    CopyAll(packet, options, out, result);
    result.size = out.written();
    files.Sync(work.number());
    if (options.hooks) options.hooks->BeforeRename(workHost);
    PutInPlace(packet, work, workHost, packetHost, result);
  } catch (const std::exception& e) {
    work.Discard();
    const int number = common::ErrorNumberOf(e);
    if (number == 61) {
      packet.Close();
      ShowDiskFull(io);
      result.outcome = RewriteOutcome::DiskFull;
    } else {
      result.outcome = RewriteOutcome::Failed;
      io.ReportError(number, "Rewrite");
    }
  }
  // Anything else (the program ending) unwinds through `work`, which removes the file.
  return result;
}

bool KeepsDestination(const RewriteOptions& options, uint16_t node) {
  // Without a node list nothing can be judged, so every destination stays.
  if (!options.dropBadNode || !options.nodeKnown) return true;
  return node == 0 || node == options.ownNode || options.nodeKnown(node);
}

int32_t CountUnknownOnly(LoadedPacket& packet, const RewriteOptions& options) {
  if (!packet.loaded() || !options.dropBadNode || !options.nodeKnown) return 0;
  files::FileAccess& files = packet.files();
  int32_t count = 0;
  try {
    files::MappedReader reader(files, packet.packetFile(), files.Length(packet.packetFile()));
    Destinations destinations;
    std::vector<ItemIndex> entries;
    for (int32_t first = 1; first <= packet.itemCount(); first += kEntriesPerRead) {
      const int32_t n = std::min(kEntriesPerRead, packet.itemCount() - first + 1);
      packet.ReadEntries(first, n, entries);
      for (const ItemIndex& entry : entries) {
        const ItemHeader h = HeaderAt(reader, entry.position);
        if (Deleted(entry, h) || packet.OverlayDeleted(entry.position)) continue;
        destinations.Read(reader, h, entry.position, options);
        if (destinations.kept.empty()) ++count;
      }
    }
  } catch (const common::RunError& e) {
    packet.io().ReportError(e.number(), "Rewrite");
  }
  return count;
}

}  // namespace torva::packet
