/*
 * Delete, restore and rewrite.  The rewrite walks the kept items from the first byte that
 * changes and plans the new bytes as pieces: runs of unchanged items that move down
 * within the packet, and bytes staged in the journal (items whose bytes change, and runs
 * with too little dropped before them to move in few steps), streamed through a 1 MiB
 * output buffer in large blocks (by copy_file_range where the file system clones).
 * Index entries are read a block at a time.  Once the journal is synced, its pass writes
 * the packet in place.
 */
#include "packet/editing.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <string_view>

#include "common/bytes.h"
#include "common/errors.h"
#include "files/in_place.h"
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

enum class Mark { Skipped, Done, Stale };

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
          const Mark mark = body(i);
          if (mark == Mark::Done) ++changed;
          if (mark == Mark::Stale) {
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

// The journal's new bytes, written in large blocks, or by the kernel for runs of
// unchanged bytes.  Offsets are those of the new bytes, from the first one that changes.
class WorkWriter {
 public:
  WorkWriter(int fd, RewriteHooks* hooks) : fd_(fd), hooks_(hooks) {
    buffer_.reserve(kOutBytes);
    const bool clones = files::ClonesOnCopy(fd_);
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
    files::WriteAt(fd_, buffer_.data(), buffer_.size(), kJournalDataOffset + written_);
    written_ += static_cast<int64_t>(buffer_.size());
    buffer_.clear();
    StartWriteback();
  }
  // The journal goes to the disk while the copy goes on, so its sync waits for little.
  void StartWriteback() {
    if (written_ - flushed_ < kWritebackEvery) return;
    files::StartWriteback(fd_, kJournalDataOffset + flushed_, written_ - flushed_);
    flushed_ = written_;
  }
  // Copies count bytes of the open file `from` at a 0-based offset with
  // copy_file_range.  False, with nothing written, when the file systems cannot; from
  // then on the caller copies through the buffer.
  bool CopyDirect(int fromFd, int64_t offset, int64_t count) {
    if (!direct_) return false;
    Flush();
    while (count > 0) {
      const auto chunk = static_cast<size_t>(std::min<int64_t>(count, kDirectChunk));
      if (hooks_) hooks_->BeforeWrite(written_, chunk);
      const int64_t n =
          files::KernelCopy(fromFd, offset, fd_, kJournalDataOffset + written_, chunk, !copied_);
      if (n < 0) {
        direct_ = false;
        return false;
      }
      if (n == 0) throw common::RunError(62, "the packet ended early");
      copied_ = true;
      offset += n;
      count -= n;
      written_ += n;
    }
    StartWriteback();
    return true;
  }
  int64_t written() const { return written_; }
  // Bytes staged so far, those still in the buffer included.
  int64_t size() const { return written_ + static_cast<int64_t>(buffer_.size()); }

 private:
  static constexpr int64_t kDirectChunk = kOutBytes;  // a failure can strike between chunks
  static constexpr int64_t kWritebackEvery = int64_t{8} << 20;

  int fd_;
  RewriteHooks* hooks_;
  std::vector<uint8_t> buffer_;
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
  std::vector<JournalPiece>& pieces;
  int64_t moveFromGap;
  // The lock was held from before the scan and nothing was written since: the packet is
  // as indexed, so the plan comes from the index and the scan's lists, and the packet is
  // read only for items whose bytes change.
  bool asScanned = packet.UnchangedSinceScan();
  size_t listAt = 0;    // the next of packet.scannedLists()
  std::map<int64_t, ItemHeader>::const_iterator overlayAt = packet.overlay().begin();
  int64_t planned = 0;  // bytes of the new packet planned from result.start
  DeletionSet deletions{options.deletions};
  Destinations destinations{};
  int64_t runStart = 0, runEnd = 0;  // unchanged bytes not yet copied, 1-based, half-open
  // Until the first change the new packet is the old one: those bytes are not copied.
  bool diverged = false;
  int64_t same = 1;      // 1-based end (exclusive) of the bytes both share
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
                                   : !liveAtLoad || !AsIndexed(entry, h))
      throw Stale{};
    expected = position + h.ItemSize();
    return h;
  }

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

  void Diverge() {
    if (diverged) return;
    diverged = true;
    result.start = same - 1;
  }

  // Item `number`, whose bytes end where the next item starts (`next`).
  void CopyItem(int32_t number, const ItemIndex& entry, int64_t next) {
    const int64_t position = entry.position;
    ItemHeader h = asScanned ? Indexed(entry, next) : Checked(entry);
    const ItemHeader* overlay = Overlay(position);
    if (Deleted(entry, h) || deletions.Contains(number) ||
        (overlay && overlay->mainType == kDeletedType)) {
      Diverge();
      return result.dropped.push_back(number);
    }
    destinations.Read(reader, h, position, options, ScannedList(number, entry, h));
    const auto& kept = destinations.kept;
    const auto listCount = static_cast<uint16_t>(h.listLength);
    result.destinationsDropped += static_cast<int32_t>(destinations.all.size() - kept.size());
    if (kept.empty()) {
      ++result.unknownOnly;
      Diverge();
      return result.dropped.push_back(number);
    }
    ++result.kept;
    if (kept.size() == destinations.all.size() && listCount != 1) return Unchanged(h, position);
    Diverge();
    FlushRun();
    if (asScanned && !overlay) h = HeaderAt(reader, position);  // its fields beyond the index
    const int64_t staged = out.size();
    h.toSystem = kept.size() == 1 ? kept[0] : 0;
    h.listLength = kept.size() == 1 ? 0 : static_cast<int16_t>(kept.size());
    const auto raw = h.Bytes();
    out.Append(raw.data(), raw.size());
    if (kept.size() > 1) {
      uint8_t* p = out.Extend(2 * kept.size());
      for (size_t i = 0; i < kept.size(); ++i) common::PutLe16(p + 2 * i, kept[i]);
    }
    CopyBytes(position + kItemHeaderSize + 2 * int64_t{listCount}, h.length);
    Plan({staged, 0, out.size() - staged, true});
  }

  // An item that leaves the rewrite as it is joins the run of such items before it.
  void Unchanged(const ItemHeader& h, int64_t position) { Keep(position, h.ItemSize()); }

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
    if ((start - 1) - (result.start + planned) >= moveFromGap)
      return Plan({start - 1, 0, count, false});
    const int64_t staged = out.size();
    if (count < kDirectMin || !out.CopyDirect(packetFd, start - 1, count)) CopyBytes(start, count);
    Plan({staged, 0, count, true});
  }

  // The next piece of the new bytes, joined to the one before where it simply goes on.
  void Plan(JournalPiece piece) {
    piece.destination = result.start + planned;
    planned += piece.length;
    if (!pieces.empty()) {
      JournalPiece& last = pieces.back();
      if (last.staged == piece.staged && last.source + last.length == piece.source) {
        last.length += piece.length;
        return;
      }
    }
    pieces.push_back(piece);
  }

  void CopyBytes(int64_t position, int64_t count) {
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

// Copies the kept items, then what was appended since the load, as it is.  `length` is
// the packet's length now, under the lock.
int64_t CopyAll(LoadedPacket& packet, const RewriteOptions& options, WorkWriter& out,
                RewriteResult& result, int64_t length, std::vector<JournalPiece>& pieces) {
  files::FileAccess& files = packet.files();
  files::MappedReader reader(files, packet.packetFile(), length);
  const int64_t moveFromGap =
      std::max<int64_t>(1, options.hooks ? options.hooks->MoveFromGap(kMoveFromGap) : kMoveFromGap);
  const int packetFd = files.Descriptor(packet.packetFile());
  Copier copier{packet, options, reader, out, result, packetFd, pieces, moveFromGap};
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
  return copier.planned;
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
    if (h.mainType == kDeletedType) return Mark::Skipped;  // by anyone, since or before
    if (!AsIndexed(entry, h)) return Mark::Stale;
    if (onlyMatching && !onlyMatching(i)) return Mark::Skipped;
    packet.io().Message(2, "Deleting item #" + std::to_string(i), true);
    packet.WriteHeader(entry.position, MarkDeleted(h));
    packet.NoteDeleted(i);
    return Mark::Done;
  });
}

int32_t RestoreItem(LoadedPacket& packet, int32_t from, int32_t to) {
  return ForRange(packet, from, to, "RestoreItem", [&](int32_t i) {
    const ItemIndex entry = packet.Entry(i);
    ItemHeader h = packet.ReadHeader(entry.position);
    if (h.mainType != kDeletedType || entry.mainType < 1 || entry.mainType > 64)
      return Mark::Skipped;
    // Only this load's own deletions come back: an item that another program marked
    // since (network2 after delivering it) stays deleted.
    if (!packet.OwnDeletion(i)) return Mark::Skipped;
    packet.io().Message(2, "Restoring item #" + std::to_string(i), true);
    h.mainType = entry.mainType;
    h.minorType = entry.minorType;
    if (entry.length < h.length) {
      h.listLength = static_cast<int16_t>((int64_t{h.length} - entry.length) / 2);
      h.length = entry.length;
    }
    packet.WriteHeader(entry.position, h);
    packet.NoteRestored(i);
    return Mark::Done;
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

// The rewrite proper, with the packet's lock held and checked: the journal is made
// and synced, then the packet is written and cut in place.
void RewriteHeld(LoadedPacket& packet, const RewriteOptions& options, RewriteResult& result,
                 Journal& journal, bool& passStarted) {
  files::FileAccess& files = packet.files();
  const int packetFd = files.Descriptor(packet.packetFile());
  const std::string packetHost = files.HostPath(packet.packetFile());
  const int64_t length = files.Length(packet.packetFile());
  std::vector<JournalPiece> pieces;
  int64_t staged = 0;
  {
    WorkWriter out(journal.fd(), options.hooks);
    const int64_t planned = CopyAll(packet, options, out, result, length, pieces);
    result.size = result.start < 0 ? length : result.start + planned;
    staged = out.written();
  }
  if (result.start < 0) {
    result.outcome = RewriteOutcome::Rewritten;
    return;
  }
  if (result.size == 0) {
    // Nothing kept and nothing appended: the packet goes, as the board's own programs
    // remove a packet they are done with, under its lock.
    journal.Remove();
    files::RemoveName(packetHost);
    files::SyncDirectoryOf(packetHost);
    result.outcome = RewriteOutcome::Removed;
    return;
  }
  // A file-size limit would stop the pass half done, where the packet is written.
  if (files::BeyondSizeLimit(result.size)) throw common::RunError(61);
  files::FileId id;
  if (!files::IdentityOf(packetFd, id))
    throw common::RunError(common::ErrnoToError(errno), "fstat");
  JournalHeader header;
  header.device = id.device;
  header.inode = id.inode;
  header.start = result.start;
  header.newLength = result.size;
  header.oldLength = length;
  header.tailHash = HashRange(packetFd, result.size, length - result.size);
  header.staged = staged;
  header.name = packetHost.substr(packetHost.rfind('/') + 1);
  journal.Commit(header, pieces);
  if (options.hooks) options.hooks->BeforePass(journal.path());
  // From here on the journal is what finishes the rewrite should it be ended.
  journal.Keep();
  passStarted = true;
  journal.Pass(packetFd, [&](int64_t done) {
    if (options.hooks) options.hooks->DuringPass(done);
  });
  if (options.hooks) options.hooks->AfterPass();
  files::CutTo(packetFd, result.size);
  files::SyncFile(packetFd);
  journal.Remove();
  result.outcome = RewriteOutcome::Rewritten;
}

// A failure of the rewrite, told and reported.  A full disk closes the packet; once the
// pass began, so does any failure, and the result says so before the report (which may
// end the run) that the next load finishes the rewrite.
void Failed(LoadedPacket& packet, int number, bool passStarted, RewriteResult& result) {
  common::UserIo& io = packet.io();
  const std::string name = packet.name();
  result = {};
  if (passStarted || number == 61) packet.Close();
  if (passStarted) {
    result.outcome = RewriteOutcome::Unfinished;
    ShowCannotRewrite(io, UnfinishedRewriteLine(name));
  }
  if (number == 61) {
    ShowDiskFull(io);
    if (!passStarted) result.outcome = RewriteOutcome::DiskFull;
  } else {
    if (!passStarted) result.outcome = RewriteOutcome::Failed;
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
  const std::string cannot = "Error: Unable to rewrite " + name + "!";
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
  Journal journal;
  bool made = false;
  try {
    if (options.hooks) options.hooks->BeforeWorkFile();
    made = journal.Create(DirectoryOf(packetHost));
  } catch (const common::RunError&) {
    made = false;
  }
  if (!made) {
    scope.End();
    ShowCannotRewrite(io, cannot);
    return;
  }
  io.Message(1, "Rewriting packet " + name, true);
  io.Message(2, "", false);
  bool passStarted = false;
  try {
    RewriteHeld(packet, options, result, journal, passStarted);
    scope.End();
    packet.Close();
  } catch (const Stale&) {
    journal.Remove();
    scope.End();
    return changed();
  } catch (const std::exception& e) {
    // Before the pass the packet is untouched and the journal goes; after it began, the
    // journal stays for the next load, which finishes the rewrite.
    if (!passStarted) journal.Remove();
    scope.End();
    Failed(packet, common::ErrorNumberOf(e), passStarted, result);
  }
  // Anything else (the program ending) unwinds through `journal`, which stays once the
  // pass began and goes before.
}

std::string UnfinishedRewriteLine(const std::string& name) {
  return "Error: Rewrite of " + name + " ended part way; the next load finishes it";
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

std::vector<UnknownNodeItem> FindUnknownNodes(LoadedPacket& packet, const RewriteOptions& options) {
  std::vector<UnknownNodeItem> out;
  if (!packet.loaded() || !options.dropBadNode || !options.nodeKnown) return out;
  const auto deleted = [&](int32_t n) {
    for (const ItemRange& r : options.deletions)
      if (n >= std::min(r.from, r.to) && n <= std::max(r.from, r.to)) return true;
    return false;
  };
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
        if (Deleted(entry, h) || packet.OverlayDeleted(entry.position) || deleted(first + i))
          continue;
        destinations.Read(reader, h, entry.position, options);
        if (destinations.kept.size() == destinations.all.size()) continue;
        UnknownNodeItem u{first + i, {}, destinations.kept.empty()};
        for (uint16_t node : destinations.all)
          if (!KeepsDestination(options, node)) u.removed.push_back(node);
        out.push_back(std::move(u));
      }
    }
  } catch (const common::RunError& e) {
    packet.io().ReportError(e.number(), "Rewrite");
  }
  return out;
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
