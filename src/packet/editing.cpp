/*
 * Delete, restore and rewrite.  The rewrite walks the kept items from the first byte that
 * changes twice under the lock: once to learn how many new bytes there are and which
 * items to mark, once to stage them at the end of the packet, streamed through a 1 MiB
 * output buffer in large blocks (by copy_file_range where the file system clones).
 * Index entries are read a block at a time.  The switches and the move down are in
 * packet/in_packet.
 */
#include "packet/editing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <random>
#include <string_view>

#include "common/bytes.h"
#include "common/errors.h"
#include "files/in_place.h"
#include "files/mapped_reader.h"
#include "files/safe_replace.h"
#include "files/work_files.h"
#include "packet/in_packet.h"
#include "packet/packet_format.h"

namespace torva::packet {
namespace {

constexpr size_t kOutBytes = size_t{1} << 20;
constexpr int32_t kEntriesPerRead = 4096;
constexpr int kTickEvery = 1024;

int Step(int32_t from, int32_t to) {
  return from > to ? -1 : 1;
}

enum class Marked { Skipped, Done, Stale };

// Runs body(i) for i = from .. to in that direction under the packet's lock; failures go
// to ReportError.  An item that is not as it was loaded stops the run, and the packet is
// loaded again.
template <typename Body>
int32_t ForRange(LoadedPacket& packet, int32_t from, int32_t to, const char* operation, Body body) {
  common::UserIo& io = packet.io();
  io.Message(2, "", false);
  int32_t changed = 0;
  const int step = Step(from, to);
  // Another program's lock on the packet: nothing is marked, not even the first item.
  switch (packet.BeginWrite()) {
    case LoadedPacket::Access::Held:
      return 0;
    case LoadedPacket::Access::Changed:
      packet.Reload();
      return 0;
    case LoadedPacket::Access::Granted:
      break;
  }
  bool stale = false;
  int error = 0;
  {
    WriteScope scope(packet);
    try {
      for (int32_t i = from;; i += step) {
        io.Tick();
        if (i >= 1 && i <= packet.itemCount()) {
          const Marked mark = body(i);
          if (mark == Marked::Done) ++changed;
          if (mark == Marked::Stale) {
            stale = true;
            break;
          }
        }
        if (i == to) break;
      }
    } catch (const common::RunError& e) {
      error = e.number();
    }
  }
  if (error != 0) io.ReportError(error, operation);
  if (stale) packet.Reload();
  return changed;
}

// Whether a live item's header is the one the load indexed at its place.
bool AsIndexed(const ItemIndex& entry, const ItemHeader& h) {
  return h.mainType == entry.mainType && h.minorType == entry.minorType &&
         h.length == entry.length && h.fromSystem == entry.fromSystem;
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

// The staged copy of the new bytes, written from `base` of the packet in large blocks
// (or by the kernel for runs of unchanged bytes) and hashed as it goes.  Without a file
// (fd < 0) it only counts: the plan's first pass, which learns how long the new bytes are
// before anything is written.
class WorkWriter {
 public:
  WorkWriter(int fd, int64_t base, RewriteHooks* hooks) : fd_(fd), base_(base), hooks_(hooks) {
    if (counting()) return;
    buffer_.reserve(kOutBytes);
    const bool clones = files::ClonesOnCopy(fd_);
    direct_ = hooks_ ? hooks_->DirectCopy(clones) : clones;
  }
  bool counting() const { return fd_ < 0; }
  void Append(const uint8_t* data, size_t count) {
    if (counting()) {
      written_ += static_cast<int64_t>(count);
      return;
    }
    if (buffer_.size() + count > kOutBytes) Flush();
    buffer_.insert(buffer_.end(), data, data + count);
  }
  // Room for count bytes at the end of the buffer, filled by the caller.
  uint8_t* Extend(size_t count) {
    if (counting()) {
      written_ += static_cast<int64_t>(count);
      if (scratch_.size() < count) scratch_.resize(count);
      return scratch_.data();
    }
    if (buffer_.size() + count > kOutBytes) Flush();
    buffer_.resize(buffer_.size() + count);
    return buffer_.data() + buffer_.size() - count;
  }
  // Counts bytes that the staging pass copies (counting only).
  void Skip(int64_t count) { written_ += count; }
  void Flush() {
    if (buffer_.empty()) return;
    if (hooks_) hooks_->BeforeWrite(written_, buffer_.size());
    hash_.Add(buffer_.data(), buffer_.size());
    files::WriteAt(fd_, buffer_.data(), buffer_.size(), base_ + written_);
    written_ += static_cast<int64_t>(buffer_.size());
    buffer_.clear();
    StartWriteback();
  }
  // The copy goes to the disk while the rest is staged, so its sync waits for little.
  void StartWriteback() {
    if (written_ - flushed_ < kWritebackEvery) return;
    files::StartWriteback(fd_, base_ + flushed_, written_ - flushed_);
    flushed_ = written_;
  }
  // Copies count bytes of the open file `from` at a 0-based offset with
  // copy_file_range.  False, with nothing written, when the file systems cannot; from
  // then on the caller copies through the buffer.
  bool CopyDirect(int fromFd, int64_t offset, int64_t count) {
    if (counting()) {
      written_ += count;
      return true;
    }
    if (!direct_) return false;
    Flush();
    const int64_t start = written_;
    while (count > 0) {
      const auto chunk = static_cast<size_t>(std::min<int64_t>(count, kDirectChunk));
      if (hooks_) hooks_->BeforeWrite(written_, chunk);
      const int64_t n =
          files::KernelCopy(fromFd, offset, fd_, base_ + written_, chunk, !copied_ && start == written_);
      if (n < 0) {
        direct_ = false;
        if (written_ == start) return false;
        throw common::RunError(57, "copy_file_range");
      }
      if (n == 0) throw common::RunError(62, "the packet ended early");
      copied_ = true;
      offset += n;
      count -= n;
      written_ += n;
    }
    // The kernel's copy never passed through here: it is hashed from the file.
    hash_.Add(HashSource(base_ + start, written_ - start));
    StartWriteback();
    return true;
  }
  int64_t written() const { return written_; }
  // Bytes staged so far, those still in the buffer included.
  int64_t size() const { return written_ + static_cast<int64_t>(buffer_.size()); }
  uint64_t hash() const { return hash_.Final(); }

 private:
  static constexpr int64_t kDirectChunk = kOutBytes;  // a failure can strike between chunks
  static constexpr int64_t kWritebackEvery = int64_t{8} << 20;

  // Feeds the hash from the file, a MiB at a time.
  struct FileBytes {
    int fd;
    int64_t offset, count;
  };
  FileBytes HashSource(int64_t offset, int64_t count) const { return {fd_, offset, count}; }

  class RunningHash {
   public:
    void Add(const uint8_t* p, size_t n) { hash_.Add(p, n); }
    void Add(const FileBytes& bytes) {
      std::vector<uint8_t> chunk(kOutBytes);
      for (int64_t done = 0; done < bytes.count;) {
        const auto n = static_cast<size_t>(std::min<int64_t>(bytes.count - done, kOutBytes));
        files::ReadAt(bytes.fd, chunk.data(), n, bytes.offset + done);
        hash_.Add(chunk.data(), n);
        done += static_cast<int64_t>(n);
      }
    }
    uint64_t Final() const { return hash_.Final(); }

   private:
    ItemsHash hash_;
  };

  int fd_;
  int64_t base_;
  RewriteHooks* hooks_;
  std::vector<uint8_t> buffer_, scratch_;
  RunningHash hash_;
  int64_t written_ = 0, flushed_ = 0;
  bool direct_ = false, copied_ = false;
};

// Destinations of a valid item, and those of them a rewrite keeps.
struct Destinations {
  std::vector<uint16_t> all, kept;  // reused from item to item

  // `scanned`: the list as the scan read it, or nullptr to read it here.
  void Read(files::MappedReader& reader, const ItemHeader& h, int64_t position,
            const RewriteOptions& options, const uint16_t* scanned = nullptr) {
    const auto listCount = static_cast<uint16_t>(h.listLength);
    all.clear();
    kept.clear();
    if (listCount != 0 && scanned) {
      all.assign(scanned, scanned + listCount);
    } else if (listCount != 0) {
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

// The packet is not the one the index describes (found under the lock).
struct Stale {};

struct Copier {
  LoadedPacket& packet;
  const RewriteOptions& options;
  files::MappedReader& reader;
  WorkWriter& out;
  RewriteResult& result;
  int packetFd;
  // The dropped items that were live at the load (1-based), to be marked where they
  // stand; null in the staging pass, which only copies.
  std::vector<int64_t>* marks;
  // The lock was held from before the scan and nothing was written since: the packet is
  // as indexed, so the plan comes from the index and the scan's lists, and the packet is
  // read only for items whose bytes change.
  bool asScanned = packet.UnchangedSinceScan();
  size_t listAt = 0;    // the next of packet.scannedLists()
  std::map<int64_t, ItemHeader>::const_iterator overlayAt = packet.overlay().begin();
  DeletionSet deletions{options.deletions};
  Destinations destinations{};
  int64_t runStart = 0, runEnd = 0;  // unchanged bytes not yet copied, 1-based, half-open
  // Until the first change the new packet is the old one: those bytes are not copied.
  bool diverged = false;
  int64_t same = 1;      // 1-based end (exclusive) of the bytes both share
  int64_t lastSafe = 1;  // the last item of those whose header lies in one disk block
  int64_t expected = 0;  // where the next indexed item must start, 0 before the first

  // The header at an indexed place, checked against the index: live as loaded, or
  // marked deleted since (by anyone), and following its neighbour without a gap.
  ItemHeader Checked(const ItemIndex& entry) {
    const int64_t position = entry.position;
    const ItemHeader* overlay = Overlay(position);
    const ItemHeader h = overlay ? *overlay : HeaderAt(reader, position);
    if (expected != 0 && position != expected) throw Stale{};
    const bool liveAtLoad = entry.mainType != kDeletedType;
    if (h.mainType == kDeletedType ? h.fromSystem != entry.fromSystem && liveAtLoad
                                   : !liveAtLoad || !AsIndexed(entry, h) || !SameAsLoaded(entry, h))
      throw Stale{};
    expected = position + h.ItemSize();
    return h;
  }

  // The whole header and its list are the ones the load indexed: the item at the place is
  // the one loaded, not another of the same shape.
  bool SameAsLoaded(const ItemIndex& entry, const ItemHeader& h) {
    const auto raw = h.Bytes();
    listBytes.resize(2 * static_cast<size_t>(std::max<int16_t>(h.listLength, 0)));
    if (!listBytes.empty())
      reader.Bytes(entry.position + kItemHeaderSize, listBytes.data(), listBytes.size());
    return ItemCheck(raw.data(), listBytes.data(), listBytes.size()) == entry.check;
  }
  std::vector<uint8_t> listBytes{};

  // The overlay's header at `position`, or null: items come in file order, so one cursor
  // walks the overlay beside them.
  const ItemHeader* Overlay(int64_t position) {
    const auto& headers = packet.overlay();
    while (overlayAt != headers.end() && overlayAt->first < position) ++overlayAt;
    return overlayAt != headers.end() && overlayAt->first == position ? &overlayAt->second
                                                                         : nullptr;
  }

  // The header's fields the plan needs, from the index: an item's size is the distance
  // to the next one (`next`).
  ItemHeader Indexed(const ItemIndex& entry, int64_t next) {
    const int64_t listBytes = next - entry.position - kItemHeaderSize - entry.length;
    if (listBytes < 0 || listBytes % 2 != 0 ||
        listBytes > 2 * int64_t{std::numeric_limits<int16_t>::max()} ||
        Overlay(entry.position))
      return Checked(entry);
    ItemHeader h;
    h.mainType = entry.mainType;
    h.minorType = entry.minorType;
    h.fromSystem = entry.fromSystem;
    h.length = entry.length;
    h.listLength = static_cast<int16_t>(listBytes / 2);
    if (h.listLength == 0) h.toSystem = entry.destination;
    expected = next;
    return h;
  }

  // The list of item `number` as the scan kept it, or nullptr.
  const uint16_t* ScannedList(int32_t number, const ItemIndex& entry, const ItemHeader& h) {
    if (!asScanned) return nullptr;
    if (h.listLength == 1) return &entry.destination;
    const auto& lists = packet.scannedLists();
    while (listAt < lists.size() && lists[listAt].item < number) ++listAt;
    if (listAt == lists.size() || lists[listAt].item != number ||
        lists[listAt].count != static_cast<uint32_t>(h.listLength))
      return nullptr;
    return packet.scannedListNodes().data() + lists[listAt].first;
  }

  // The first byte that changes is where the switches will write one header; a header
  // across two disk blocks could be torn, so then the switch goes to the last item
  // before it whose header is in one block, and the items between are copied as they are.
  void Diverge() {
    if (diverged) return;
    diverged = true;
    if (WithinBlock(same - 1)) {
      result.start = same - 1;
      return;
    }
    result.start = lastSafe - 1;
    runStart = lastSafe;
    runEnd = same;
  }

  void Drop(int32_t number, const ItemIndex& entry) {
    Diverge();
    result.dropped.push_back(number);
    if (marks && entry.mainType != kDeletedType) marks->push_back(entry.position);
  }

  // Item `number`, whose bytes end where the next item starts (`next`).
  void CopyItem(int32_t number, const ItemIndex& entry, int64_t next) {
    const int64_t position = entry.position;
    ItemHeader h = asScanned ? Indexed(entry, next) : Checked(entry);
    const ItemHeader* overlay = Overlay(position);
    if (Deleted(entry, h) || deletions.Contains(number) ||
        (overlay && overlay->mainType == kDeletedType))
      return Drop(number, entry);
    destinations.Read(reader, h, position, options, ScannedList(number, entry, h));
    const auto& kept = destinations.kept;
    const auto listCount = static_cast<uint16_t>(h.listLength);
    result.destinationsDropped += static_cast<int32_t>(destinations.all.size() - kept.size());
    if (kept.empty()) {
      ++result.unknownOnly;
      return Drop(number, entry);
    }
    ++result.kept;
    if (kept.size() == destinations.all.size() && listCount != 1) return Unchanged(h, position);
    Diverge();
    FlushRun();
    if (asScanned && !overlay) h = HeaderAt(reader, position);  // its fields beyond the index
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
    if (!diverged && position == same && WithinBlock(position - 1)) lastSafe = position;
    Keep(position, h.ItemSize());
  }

  // Bytes kept as they are: at their old place while nothing before them changed.
  void Keep(int64_t position, int64_t count) {
    if (!diverged && position == same) {
      same += count;
      return;
    }
    Diverge();
    if (position != runEnd) {
      FlushRun();
      runStart = position;
    }
    runEnd = position + count;
  }

  void FlushRun() {
    const int64_t start = runStart, count = runEnd - runStart;
    runStart = runEnd = 0;
    if (count <= 0) return;
    if (count < kDirectMin || !out.CopyDirect(packetFd, start - 1, count)) CopyBytes(start, count);
  }

  void CopyBytes(int64_t position, int64_t count) {
    if (out.counting()) return out.Skip(count);
    while (count > 0) {
      const auto n = static_cast<size_t>(std::min<int64_t>(count, kOutBytes));
      reader.Bytes(position, out.Extend(n), n);
      position += static_cast<int64_t>(n);
      count -= static_cast<int64_t>(n);
    }
  }

  // Shorter runs cost more in calls than copies.
  static constexpr int64_t kDirectMin = int64_t{64} * 1024;
};

// Copies the kept items from the first that changes, then what was appended since the
// load, as it is; the number of new bytes.  `length` is the packet's length now, under
// the lock.
int64_t CopyAll(LoadedPacket& packet, const RewriteOptions& options, WorkWriter& out,
                RewriteResult& result, int64_t length, std::vector<int64_t>* marks) {
  files::FileAccess& files = packet.files();
  files::MappedReader reader(files, packet.packetFile(), length);
  const int packetFd = files.Descriptor(packet.packetFile());
  Copier copier{packet, options, reader, out, result, packetFd, marks};
  std::vector<ItemIndex> entries;
  // An item is copied once the next one's place is known.
  int32_t waiting = 0;
  ItemIndex waitingEntry;
  for (int32_t first = 1; first <= packet.itemCount(); first += kEntriesPerRead) {
    const int32_t count = std::min(kEntriesPerRead, packet.itemCount() - first + 1);
    packet.ReadEntries(first, count, entries);
    for (int32_t k = 0; k < count; ++k) {
      if ((first + k) % kTickEvery == 0) packet.io().Tick();
      const ItemIndex& entry = entries[static_cast<size_t>(k)];
      if (waiting != 0) copier.CopyItem(waiting, waitingEntry, entry.position);
      waiting = first + k;
      waitingEntry = entry;
    }
  }
  if (waiting != 0) copier.CopyItem(waiting, waitingEntry, packet.indexedEnd() + 1);
  // The scan leaves a lone byte after the last item as it is, and so does the copy.
  if (copier.expected != 0 && copier.expected == packet.indexedEnd())
    copier.Keep(copier.expected, 1);
  else if (copier.expected != 0 && copier.expected != packet.indexedEnd() + 1)
    throw Stale{};
  if (length > packet.scannedSize())
    copier.Keep(packet.scannedSize() + 1, length - packet.scannedSize());
  copier.FlushRun();
  out.Flush();
  if (!copier.diverged) result.start = -1;  // the packet stays as it is
  return out.size();
}

std::string DirectoryOf(const std::string& host) {
  const size_t slash = host.rfind('/');
  return slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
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
    const ItemIndex entry = packet.Entry(i);
    const ItemHeader h = packet.ReadHeader(entry.position);
    if (h.mainType == kDeletedType) return Marked::Skipped;  // by anyone, since or before
    if (!AsIndexed(entry, h) || !packet.SameItem(entry, h)) return Marked::Stale;
    if (onlyMatching && !onlyMatching(i)) return Marked::Skipped;
    packet.io().Message(2, "Deleting item #" + std::to_string(i), true);
    packet.WriteHeader(entry.position, MarkDeleted(h));
    packet.NoteDeleted(i);
    return Marked::Done;
  });
}

int32_t RestoreItem(LoadedPacket& packet, int32_t from, int32_t to) {
  return ForRange(packet, from, to, "RestoreItem", [&](int32_t i) {
    const ItemIndex entry = packet.Entry(i);
    ItemHeader h = packet.ReadHeader(entry.position);
    if (h.mainType != kDeletedType || entry.mainType < 1 || entry.mainType > 64)
      return Marked::Skipped;
    // Only this load's own deletions come back: an item that another program marked
    // since (network2 after delivering it) stays deleted.
    if (!packet.OwnDeletion(i)) return Marked::Skipped;
    h.mainType = entry.mainType;
    h.minorType = entry.minorType;
    if (entry.length < h.length) {
      h.listLength = static_cast<int16_t>((int64_t{h.length} - entry.length) / 2);
      h.length = entry.length;
    }
    if (!packet.SameItem(entry, h)) return Marked::Stale;
    packet.io().Message(2, "Restoring item #" + std::to_string(i), true);
    packet.WriteHeader(entry.position, h);
    packet.NoteRestored(i);
    return Marked::Done;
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

void AtStep(const RewriteOptions& options, RewriteStep step) {
  if (options.hooks) options.hooks->AtStep(step);
}

// The mark ALT+D makes, written where the item stands.  A header across two disk blocks
// gets its main type alone, which a torn write leaves old or new; a main type that is
// itself split is left, and the switch hides the item.
void MarkInPlace(int fd, int64_t at) {
  std::array<uint8_t, kItemHeaderSize> raw{};
  files::ReadAt(fd, raw.data(), raw.size(), at);
  const ItemHeader h = ItemHeader::Decode(raw.data());
  if (h.mainType == kDeletedType) return;
  if (WithinBlock(at)) {
    const auto marked = MarkDeleted(h).Bytes();
    files::WriteAt(fd, marked.data(), marked.size(), at);
  } else if (WithinBlock(at + 8, 2)) {
    const uint8_t deleted[2] = {0xFF, 0xFF};
    files::WriteAt(fd, deleted, sizeof deleted, at + 8);
  }
}

// How far a rewrite got: what a failure must undo or tell.
struct Progress {
  RewriteRecord record;
  bool staging = false;  // the file may hold the record item after record.at
  bool marking = false;  // readers may see the rewrite's writes: no undoing from here
};

uint32_t NewRewriteId() {
  std::random_device random;
  return random();
}

// Steps Reserve and Stage: disk room first, then the record item (made as long as it
// will be before anything is staged in it, so that nothing appended after an ending can
// fall inside it), the new bytes, and the record's hash.
void Stage(LoadedPacket& packet, const RewriteOptions& options, RewriteResult& result,
           Progress& progress, int64_t length) {
  const int fd = packet.files().Descriptor(packet.packetFile());
  RewriteRecord& r = progress.record;
  const int64_t room = kRecordItem + r.newBytes;
  if (r.staging() - r.switchAt - kItemHeaderSize > std::numeric_limits<int32_t>::max() ||
      files::BeyondSizeLimit(r.end()))
    throw common::RunError(61, "no room for the staged copy");
  if (!files::ReserveRoom(fd, length, room)) {
    const int64_t free = files::FreeRoom(fd);
    if (free >= 0 && free < room) throw common::RunError(61);
  }
  AtStep(options, RewriteStep::Stage);
  progress.staging = true;
  std::array<uint8_t, kRecordItem> item{};
  const auto header = MarkedHeader({MarkKind::Record, r.id, r.at}, kRecordText + r.newBytes);
  const auto headerBytes = header.Bytes();
  std::copy(headerBytes.begin(), headerBytes.end(), item.begin());
  const auto record = EncodeRecord(r);
  std::copy(record.begin(), record.end(), item.begin() + kItemHeaderSize);
  files::WriteAt(fd, item.data(), item.size(), r.at);
  files::SyncFile(fd);
  files::CutTo(fd, r.end());
  files::SyncFile(fd);
  WorkWriter out(fd, r.staging(), options.hooks);
  if (CopyAll(packet, options, out, result, length, nullptr) != r.newBytes) throw Stale{};
  files::SyncFile(fd);
  r.hash = out.hash();
  r.staged = true;
  const auto done = EncodeRecord(r);
  files::WriteAt(fd, done.data(), done.size(), r.at + kItemHeaderSize);
  files::SyncFile(fd);
}

// The rewrite proper, with the packet's lock held and checked.
void RewriteHeld(LoadedPacket& packet, const RewriteOptions& options, RewriteResult& result,
                 Progress& progress) {
  files::FileAccess& files = packet.files();
  const int fd = files.Descriptor(packet.packetFile());
  const std::string packetHost = files.HostPath(packet.packetFile());
  const int64_t length = files.Length(packet.packetFile());
  std::vector<int64_t> marks;
  RewriteResult plan;
  WorkWriter counter(-1, 0, options.hooks);
  const int64_t newBytes = CopyAll(packet, options, counter, plan, length, &marks);
  if (plan.start < 0) {
    result = plan;
    result.size = length;
    result.outcome = RewriteOutcome::Rewritten;
    return;
  }
  result = plan;
  result.size = plan.start + newBytes;
  if (result.size == 0) {
    // Nothing kept and nothing appended: the packet goes, as the board's own programs
    // remove a packet they are done with, under its lock.
    files::RemoveName(packetHost);
    files::SyncDirectoryOf(packetHost);
    result.outcome = RewriteOutcome::Removed;
    return;
  }
  // Fewer new bytes than a header are no item, and could not be switched to.
  if (newBytes > 0 && newBytes < kItemHeaderSize) throw common::RunError(62, "a part item");
  AtStep(options, RewriteStep::Reserve);
  // What other programs appended before is on the disk before anything rests on it.
  files::SyncFile(fd);
  RewriteRecord& r = progress.record;
  r.id = NewRewriteId();
  r.at = length;
  r.switchAt = plan.start;
  r.newBytes = newBytes;
  if (newBytes > 0) {
    RewriteResult staged;
    Stage(packet, options, staged, progress, length);
  }
  AtStep(options, RewriteStep::Mark);
  progress.marking = true;
  for (const int64_t position : marks) MarkInPlace(fd, position - 1);
  if (!marks.empty()) files::SyncFile(fd);
  if (newBytes > 0) {
    AtStep(options, RewriteStep::Switch);
    SwitchToStaged(fd, r);
    AtStep(options, RewriteStep::MoveDown);
    MoveDown(fd, r);
  }
  AtStep(options, RewriteStep::Cut);
  files::CutTo(fd, result.size);
  files::SyncFile(fd);
  result.outcome = RewriteOutcome::Rewritten;
}

// Before any item was marked, cutting the file back to where it ended undoes the rewrite;
// false when even that failed.
bool Undo(int fd, const Progress& progress) {
  if (!progress.staging) return true;
  try {
    files::CutTo(fd, progress.record.at);
    files::SyncFile(fd);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The deleted items of the packet as it is now, read header by header as any reader
// would; -1 when it cannot be read.
int64_t DeletedItemsIn(int fd) {
  try {
    files::FileId id;
    if (!files::IdentityOf(fd, id)) return -1;
    int64_t count = 0;
    std::array<uint8_t, kItemHeaderSize> raw{};
    for (int64_t at = 0; at + kItemHeaderSize <= id.size;) {
      files::ReadAt(fd, raw.data(), raw.size(), at);
      const ItemHeader h = ItemHeader::Decode(raw.data());
      if (h.ItemSize() < kItemHeaderSize) return -1;
      if (h.mainType == kDeletedType) ++count;
      at += h.ItemSize();
    }
    return count;
  } catch (const std::exception&) {
    return -1;
  }
}

// A failure of the rewrite, told and reported.  A full disk closes the packet; once items
// were marked (or staging could not be undone), so does any failure, and the result says
// so before the report (which may end the run) that the packet is valid with deleted
// items left.
void Failed(LoadedPacket& packet, int number, bool unfinished, RewriteResult& result) {
  common::UserIo& io = packet.io();
  const std::string name = packet.name();
  const int fd = packet.files().Descriptor(packet.packetFile());
  result = {};
  if (unfinished) {
    result.outcome = RewriteOutcome::Unfinished;
    result.remaining = DeletedItemsIn(fd);
  }
  if (unfinished || number == 61) packet.Close();
  if (unfinished) ShowCannotRewrite(io, "Error: " + UnfinishedRewriteLine(name, result.remaining));
  if (number == 61) {
    ShowDiskFull(io);
    if (!unfinished) result.outcome = RewriteOutcome::DiskFull;
  } else {
    if (!unfinished) result.outcome = RewriteOutcome::Failed;
    io.ReportError(number, "Rewrite");
  }
}

}  // namespace

void Rewrite(LoadedPacket& packet, const RewriteOptions& options, RewriteResult& result) {
  result = {};
  common::UserIo& io = packet.io();
  files::FileAccess& files = packet.files();
  if (!packet.loaded() || (packet.dryRun() && !packet.rewriteLoad())) return;
  const std::string name = packet.name();
  auto changed = [&] {
    io.Message(2, "", false);
    io.Message(1, packet.ChangedLine(), true);
    packet.Close();
    result = {};
    result.outcome = RewriteOutcome::Changed;
  };
  switch (packet.BeginWrite()) {
    case LoadedPacket::Access::Held:
      return;  // the time-out message told why
    case LoadedPacket::Access::Changed:
      return changed();
    case LoadedPacket::Access::Granted:
      break;
  }
  WriteScope scope(packet);
  // An end that looked damaged may have been an item still being appended.
  if (packet.endRecovered() && files.Length(packet.packetFile()) > packet.scannedSize()) {
    scope.End();
    return changed();
  }
  const std::string packetHost = files.HostPath(packet.packetFile());
  // Earlier versions rewrote through a work file renamed over the packet; one that a killed
  // rewrite left would never be removed otherwise.
  files::RemoveDeadWorkFiles(DirectoryOf(packetHost), kWorkFilePrefix, kWorkFileSuffix);
  io.Message(1, "Rewriting packet " + name, true);
  io.Message(2, "", false);
  const int fd = files.Descriptor(packet.packetFile());
  Progress progress;
  try {
    RewriteHeld(packet, options, result, progress);
  } catch (const common::ProgramExit&) {
    // Told to end (a signal): nothing was marked yet, so the old packet comes back whole.
    Undo(fd, progress);
    result = {};
    throw;
  } catch (const Stale&) {
    const bool undone = !progress.marking && Undo(fd, progress);
    scope.End();
    if (undone) return changed();
    Failed(packet, 70, true, result);
  } catch (const std::exception& e) {
    const bool undone = !progress.marking && Undo(fd, progress);
    scope.End();
    Failed(packet, common::ErrorNumberOf(e), !undone, result);
    return;
  }
  scope.End();
  // The rewrite is made: a failure to remove the index (reported) does not unmake it.
  packet.Close();
}

std::string UnfinishedRewriteLine(const std::string& name, int64_t remaining) {
  std::string line = name + " is valid but not fully cleaned up";
  if (remaining >= 0)
    line += ": " + std::to_string(remaining) + " deleted item" + (remaining == 1 ? "" : "s") +
            " remain" + (remaining == 1 ? "s" : "");
  return line;
}

RewriteResult Rewrite(LoadedPacket& packet, const RewriteOptions& options) {
  RewriteResult result;
  Rewrite(packet, options, result);
  return result;
}

bool KeepsDestination(const RewriteOptions& options, uint16_t node) {
  // Without a node list nothing can be judged, so every destination stays.
  if (!options.dropBadNode || !options.nodeKnown) return true;
  return node == 0 || node == options.ownNode || options.nodeKnown(node);
}

namespace {

// Calls body(n, destinations) for every item a rewrite does not leave out as deleted, with
// its destinations as the options keep them; a read failure is reported.
template <typename Body>
void ForEachUndeleted(LoadedPacket& packet, const RewriteOptions& options, Body body) {
  files::FileAccess& files = packet.files();
  try {
    files::MappedReader reader(files, packet.packetFile(), files.Length(packet.packetFile()));
    Destinations destinations;
    std::vector<ItemIndex> entries;
    for (int32_t first = 1; first <= packet.itemCount(); first += kEntriesPerRead) {
      const int32_t n = std::min(kEntriesPerRead, packet.itemCount() - first + 1);
      packet.ReadEntries(first, n, entries);
      for (int32_t i = 0; i < n; ++i) {
        const ItemIndex& entry = entries[static_cast<size_t>(i)];
        const ItemHeader h = HeaderAt(reader, entry.position);
        if (Deleted(entry, h) || packet.OverlayDeleted(entry.position)) continue;
        destinations.Read(reader, h, entry.position, options);
        body(first + i, destinations);
      }
    }
  } catch (const common::RunError& e) {
    packet.io().ReportError(e.number(), "Rewrite");
  }
}

}  // namespace

std::vector<UnknownNodeItem> FindUnknownNodes(LoadedPacket& packet, const RewriteOptions& options) {
  std::vector<UnknownNodeItem> out;
  if (!packet.loaded() || !options.dropBadNode || !options.nodeKnown) return out;
  const auto deleted = [&](int32_t n) {
    for (const ItemRange& r : options.deletions)
      if (n >= std::min(r.from, r.to) && n <= std::max(r.from, r.to)) return true;
    return false;
  };
  ForEachUndeleted(packet, options, [&](int32_t n, const Destinations& d) {
    if (deleted(n) || d.kept.size() == d.all.size()) return;
    UnknownNodeItem u{n, {}, d.kept.empty()};
    for (uint16_t node : d.all)
      if (!KeepsDestination(options, node)) u.removed.push_back(node);
    out.push_back(std::move(u));
  });
  return out;
}

int32_t CountUnknownOnly(LoadedPacket& packet, const RewriteOptions& options) {
  if (!packet.loaded() || !options.dropBadNode || !options.nodeKnown) return 0;
  int32_t count = 0;
  ForEachUndeleted(packet, options, [&](int32_t, const Destinations& d) {
    if (d.kept.empty()) ++count;
  });
  return count;
}

}  // namespace torva::packet
