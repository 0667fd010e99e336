/*
 * The pre-scan and recovery of a packet, the index it writes, and GetItem.
 *
 * Headers are read through a sliding window over the packet (a few MiB, so resident
 * memory stays flat whatever the packet's size); texts are never read.  Changed headers
 * go back with one positioned write each through files::FileAccess, and into the window
 * (a listener may read them there).  Index entries are collected and written in 64 KiB
 * blocks.
 */
#include "packet/scan.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <span>

#include "common/bytes.h"
#include "common/dates.h"
#include "common/errors.h"
#include "common/text.h"
#include "files/in_place.h"
#include "files/mapped_reader.h"
#include "files/safe_replace.h"
#include "packet/in_packet.h"
#include "packet/packet_format.h"

namespace torva::packet {
namespace {

constexpr size_t kIndexBlockEntries = 65536 / kItemIndexSize;
constexpr int kTickEvery = 1024;  // passes between abort checks and progress updates
const std::string kPressAnyKey = "Press any key...";

// The fields as the rules compare them: unsigned 0..65535, list length and length signed.
struct RuleFields {
  uint32_t toSystem, toUser, fromSystem, fromUser, mainType, minorType, method;
  int64_t listLength, length;
  bool wwiv5;
};

RuleFields FieldsOf(const ItemHeader& h, common::BoardKind kind) {
  const bool wwiv5 = kind == common::BoardKind::Wwiv5;
  return {h.toSystem,  h.toUser, h.fromSystem, h.fromUser, h.mainType,
          h.minorType, h.method, h.listLength, h.length,   wwiv5};
}

bool In(uint32_t v, uint32_t lo, uint32_t hi) {
  return v >= lo && v <= hi;
}

struct Rule {
  bool (*fails)(const RuleFields&);
  const char* reason;
};

// Rules 5 to 17, in their order; rules 1 to 4 shape the header and are handled first.
constexpr Rule kRules[] = {
    {[](const RuleFields& f) {
       return f.toUser > 32767 || (f.fromUser > 32767 && f.fromUser != 65535);
     },
     "Invalid user number"},
    {[](const RuleFields& f) { return !In(f.mainType, 1, 64); }, "Invalid main type"},
    // WWIV 5 reads and delivers texts of any length; that the item fits is checked before.
    {[](const RuleFields& f) { return f.length < 0 || (!f.wwiv5 && f.length > kLongestDosText); },
     "Invalid length"},
    {[](const RuleFields& f) { return f.fromSystem == 0 && f.fromUser != 65535; },
     "Invalid FromSys"},
    // On WWIV 5 system 0 is this system whoever writes to it: network2 delivers mail by
    // name from a user to it, and fans an unsubscribed sub's post out to it.
    {[](const RuleFields& f) {
       return !f.wwiv5 && f.listLength == 0 && f.fromUser != 65535 && f.toSystem == 0;
     },
     "Invalid ToSys"},
    {[](const RuleFields& f) { return f.toSystem != 0 && f.listLength != 0; },
     "ToSys and ListLen are both <> 0"},
    // WWIV 5 writes its net updates with method 0, and its network2 processes them.
    {[](const RuleFields& f) {
       return f.mainType == 1 && f.method != 1 && !(f.wwiv5 && f.method == 0);
     },
     "Invalid method"},
    {[](const RuleFields& f) {
       const bool single =
           f.mainType == 2 || f.mainType == 5 || f.mainType == 7 || In(f.mainType, 16, 19);
       return single && f.listLength != 0;
     },
     "Invalid list length"},
    {[](const RuleFields& f) {
       return In(f.mainType, 16, 17) && f.minorType == 0 && f.length == 0;
     },
     "Invalid length"},
    {[](const RuleFields& f) {
       return In(f.mainType, 18, 19) &&
              ((f.minorType > 0 && f.length < 1) || (f.minorType == 0 && f.length < 3));
     },
     "Invalid length"},
    {[](const RuleFields& f) {
       return In(f.mainType, 11, 12) && f.method != 1 && f.method != (f.minorType % 256) + 256;
     },
     "Invalid method"},
    {[](const RuleFields& f) { return f.mainType == 14 && f.method != f.minorType + 256; },
     "Invalid method"},
    {[](const RuleFields& f) { return f.mainType == 20 && f.minorType == 1 && f.listLength != 0; },
     "Invalid list length"},
};

Validity Reject(common::UserIo* log, std::string_view name, int64_t position,
                std::string_view reason) {
  if (log)
    log->ErrLog("[" + std::string(name) + "] Byte " + std::to_string(position) + " - " +
                std::string(reason));
  return {};
}

std::string Plural(int64_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

struct ListenerFailure {
  std::exception_ptr thrown;
};

// A file's length and modification time (ns): any write by anyone changes the pair.
std::pair<int64_t, int64_t> Stamp(int fd) {
  files::FileId id;
  if (!files::IdentityOf(fd, id)) return {-1, -1};
  return {id.size, id.mtimeNs};
}

}  // namespace

Validity Validate(ItemHeader& h, int64_t position, int64_t fileSize, std::string_view name,
                  common::UserIo* log, common::BoardKind kind) {
  Validity result;
  const bool deleted = h.mainType == kDeletedType;
  if (!deleted && (h.listLength < 0 || h.listLength > 4096))
    return Reject(log, name, position, "Invalid list length");
  int64_t listBytes = 2 * int64_t{h.listLength};
  if (deleted && h.listLength != 0) {
    const int64_t unsignedList = 2 * int64_t{static_cast<uint16_t>(h.listLength)};
    const int64_t folded = int64_t{h.length} + unsignedList;
    listBytes = unsignedList;
    // A fold that no longer fits the length field leaves the item too big for any packet.
    if (folded <= std::numeric_limits<int32_t>::max()) {
      h.length = static_cast<int32_t>(folded);
      h.listLength = 0;
      listBytes = 0;
      result.folded = true;
    }
  }
  if (position + kItemHeaderSize + listBytes + h.length > fileSize + 1)
    return Reject(log, name, position, "Item size exceeds end of packet");
  if (deleted) {
    if (h.length < 0) return Reject(log, name, position, "Invalid length");
    result.valid = true;
    return result;
  }
  const RuleFields fields = FieldsOf(h, kind);
  for (const Rule& rule : kRules)
    if (rule.fails(fields)) return Reject(log, name, position, rule.reason);
  result.valid = true;
  return result;
}

uint16_t IndexAge(uint32_t date, uint32_t now) {
  const int32_t age = common::FindAge(date, now);
  return age > 999 ? kAgeOverflow : static_cast<uint16_t>(age);
}

namespace {

// The index entry of a valid item at `start`; `firstListWord` is the first word of its
// destination list, read only when the list has one entry.
ItemIndex EntryFor(int64_t start, const ItemHeader& h, uint16_t firstListWord, uint32_t now) {
  ItemIndex e;
  e.position = static_cast<int32_t>(start);
  e.length = h.length;
  e.mainType = h.mainType;
  e.minorType = h.minorType;
  e.fromSystem = h.fromSystem;
  e.destination = h.listLength == 0   ? h.toSystem
                  : h.listLength == 1 ? firstListWord
                                      : static_cast<uint16_t>(h.listLength);
  e.age = IndexAge(h.date, now);
  return e;
}

}  // namespace

// Index entries on their way to the index file, written a block at a time.
class IndexWriter {
 public:
  IndexWriter(files::FileAccess& files, int file) : files_(files), file_(file) {
    buffer_.reserve(kIndexBlockEntries * kItemIndexSize);
  }

  void Put(int32_t n, const ItemIndex& entry) {
    const auto raw = entry.Bytes();
    if (n <= flushed_ && file_ == 0) return;  // no index is kept
    if (n <= flushed_) {
      files_.Write(file_, int64_t{n - 1} * kItemIndexSize + 1, raw.data(), raw.size());
      return;
    }
    const size_t at = static_cast<size_t>(n - flushed_ - 1) * kItemIndexSize;
    if (at == buffer_.size())
      buffer_.insert(buffer_.end(), raw.begin(), raw.end());
    else
      std::copy(raw.begin(), raw.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(at));
    if (buffer_.size() >= kIndexBlockEntries * kItemIndexSize) Flush();
  }

  bool Holds(int32_t n) const {
    return n > flushed_ && static_cast<size_t>(n - flushed_) * kItemIndexSize <= buffer_.size();
  }
  ItemIndex Get(int32_t n) const {
    return ItemIndex::Decode(buffer_.data() +
                             static_cast<size_t>(n - flushed_ - 1) * kItemIndexSize);
  }

  void Flush() {
    if (buffer_.empty()) return;
    if (file_ == 0) {
      // No index is kept: the last two entries stay, for a listener to read as they are told.
      const size_t dropped = buffer_.size() - std::min(buffer_.size(), size_t{2} * kItemIndexSize);
      buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(dropped));
      flushed_ += static_cast<int32_t>(dropped / kItemIndexSize);
      return;
    }
    files_.Write(file_, int64_t{flushed_} * kItemIndexSize + 1, buffer_.data(), buffer_.size());
    flushed_ += static_cast<int32_t>(buffer_.size() / kItemIndexSize);
    buffer_.clear();
  }

 private:
  files::FileAccess& files_;
  int file_;
  int32_t flushed_ = 0;
  std::vector<uint8_t> buffer_;
};

LoadedPacket::LoadedPacket(files::FileAccess& files, common::UserIo& io, const common::Clock& clock)
    : files_(files), io_(io), clock_(clock) {}

LoadedPacket::~LoadedPacket() {
  try {
    Close();
  } catch (...) {
    // Closing while unwinding must not end the program.
  }
}

void LoadedPacket::Close() {
  if (packetFile_) files_.FClose(packetFile_);
  if (indexFile_) files_.FClose(indexFile_);
  if (!indexName_.empty()) files_.FKill(indexName_);
  indexGuard_.Forget();
  walker_.reset();
  entryFirst_ = entryCount_ = 0;
  packetFile_ = indexFile_ = 0;
  scannedSize_ = writtenEnd_ = 0;
  endRecovered_ = deferring_ = false;
  writing_ = 0;
  heldSinceScan_ = headerWritten_ = false;
  leftover_.reset();
  tidied_ = false;
  scannedLists_.clear();
  scannedListNodes_.clear();
  indexName_.clear();
  overlay_.clear();
  overlayEnd_ = 0;
  growthDamagedAt_ = 0;
  ownDeletions_.clear();
  othersMarked_.clear();
  seenMtimeNs_ = 0;
}

void LoadedPacket::NoteDeleted(int32_t n) {
  ++deletedPending_;
  if (ownDeletions_.size() <= static_cast<size_t>(n))
    ownDeletions_.resize(static_cast<size_t>(n) + 1);
  ownDeletions_[static_cast<size_t>(n)] = true;
}

void LoadedPacket::NoteRestored(int32_t n) {
  --deletedPending_;
  if (OwnDeletion(n)) ownDeletions_[static_cast<size_t>(n)] = false;
}

bool LoadedPacket::Scan(std::string_view directory, std::string_view name,
                        const ScanOptions& options) {
  Close();
  options_ = options;
  directory_ = std::string(directory);
  name_ = std::string(name);
  overlayLog_.clear();
  repairs_.clear();
  scanWrites_.clear();
  recoveryLine_.clear();
  readOnlyLine_.clear();
  incompleteAt_ = 0;
  incompleteItem_ = 0;
  deferredMessages_.clear();
  itemCount_ = deletedFound_ = deletedPending_ = itemNumber_ = 0;
  firstBadAnswer_ = -1;
  current_ = {};
  try {
    scanning_ = true;
    const bool loaded = RunScan();
    scanning_ = false;
    if (loaded) WrittenSinceLook();
    return loaded;
  } catch (const ListenerFailure& f) {
    // The listener's own failure (a closed pipe, say) is not the packet's: it goes back
    // to the caller as it was thrown.
    scanning_ = false;
    Close();
    std::rethrow_exception(f.thrown);
  } catch (const std::exception& e) {
    scanning_ = false;
    const int number = common::ErrorNumberOf(e);
    if (number == 61 && !indexName_.empty() && !options_.privateDirectory.empty()) {
      // No room for the index beside the packet: the packet is shown all the same, its
      // index kept in the private directory.
      Close();
      ScanOptions elsewhere = options;
      elsewhere.indexDirectory = options.privateDirectory;
      return Scan(directory, name, elsewhere);
    }
    if (number == 61) {
      FailDiskFull();
      return false;
    }
    Close();
    io_.ReportError(number, "Scan");
  }
  return false;
}

// A dry run never writes the packet, so it opens it read-only: it works on a packet it
// may not write, and cannot change one by mistake.
bool LoadedPacket::WritesPacket() const {
  return !options_.dryRun || options_.forRewrite;
}

bool LoadedPacket::OpenPacket(int number) {
  const std::string path = directory_ + name_;
  return WritesPacket() ? files_.OpenUpdate(number, path, 0, files::Sharing::PerWrite)
                        : files_.OpenRead(number, path, 0, files::Sharing::PerWrite);
}

LoadedPacket::Access LoadedPacket::BeginWrite() {
  if (!loaded()) return Access::Changed;
  if (options_.dryRun && !options_.forRewrite) return Access::Granted;
  if (writing_ > 0) {
    // A lock held since the scan does not keep the path from naming another file now.
    if (heldSinceScan_ && !StillLoaded()) return Access::Changed;
    ++writing_;
    return Access::Granted;
  }
  if (!files_.LockWhole(packetFile_)) return Access::Held;
  if (!StillLoaded() || MarkedSinceLoad()) {
    files_.UnlockWhole(packetFile_);
    return Access::Changed;
  }
  writing_ = 1;
  return Access::Granted;
}

// Not removed, replaced by another file, or cut short: what was read still holds.
bool LoadedPacket::StillLoaded() {
  return files::NamesOpenFile(files_.HostPath(packetFile_), files_.Descriptor(packetFile_)) &&
         files_.Length(packetFile_) >= scannedSize_;
}

void LoadedPacket::EndWrite() {
  if (writing_ == 0 || --writing_ > 0 || !loaded()) return;
  files_.UnlockWhole(packetFile_);
  heldSinceScan_ = false;
}

// Taken only when free at once: a rewrite's load never waits for the board.
void LoadedPacket::HoldForScan() {
  if (!files_.TryLockWhole(packetFile_)) return;
  if (!StillLoaded()) {
    files_.UnlockWhole(packetFile_);
    return;
  }
  writing_ = 1;
  heldSinceScan_ = true;
}

std::string LoadedPacket::ChangedLine() const {
  return name_ + " was changed by another program: reloading it, nothing was written";
}

bool LoadedPacket::Reload() {
  // The line says what happens next, and stays until it is read (it fills both lines).
  io_.Message(2, "", false);
  io_.Message(1, ChangedLine(), true);
  io_.WaitForKey(15);
  const bool nested = scanning_;  // within a load, whose caller shows what it repaired
  const std::string directory = directory_, name = name_;
  const ScanOptions options = options_;
  if (Scan(directory, name, options)) {
    if (!nested && changedFile()) {
      io_.Message(1, RepairLine(), true);
      io_.Message(2, kPressAnyKey, true);
      io_.WaitForKey(15);
    }
    if (!nested && incompleteItem_ > 0) {
      io_.Message(1, IncompleteLine(), true);
      io_.Message(2, kPressAnyKey, true);
      io_.WaitForKey(15);
    }
    return true;
  }
  if (!files_.Exists(directory + name)) {
    // Removed: the line stays until it is read.
    io_.Message(1, ChangedLine(), true);
    io_.WaitForKey(15);
  }
  return false;
}

bool LoadedPacket::OpenFiles() {
  const int packet = files_.NextFree();
  bool opened = false;
  // A packet reached through a name someone else planted (another user's link to a
  // file not theirs, another user's second name of a file) is never written.
  files::PlantedCheck planted;
  if (WritesPacket()) {
    planted = files::CheckPlanted(files_.resolver().Resolve(directory_ + name_));
    if (!planted.allowed) {
      if (options_.forRewrite || options_.privateDirectory.empty()) {
        io_.Message(1, "Error: " + planted.link + " is " + planted.reason + ": not written", true);
        return false;
      }
      readOnlyLine_ = name_ + ": " + planted.reason + ": nothing can be changed";
      options_.dryRun = true;
      options_.indexDirectory = options_.privateDirectory;
    }
  }
  if (WritesPacket() && !options_.forRewrite && !options_.privateDirectory.empty()) {
    // A packet this account may not write (its permissions, a read-only mount) is still
    // shown: it loads as a dry run, with the cause told once.
    {
      const files::FileAccess::Quiet quiet(files_);
      opened = OpenPacket(packet);
    }
    const files::Refusal refusal = files_.lastRefusal();
    if (!opened && (refusal == files::Refusal::Permission || refusal == files::Refusal::ReadOnly)) {
      readOnlyLine_ = name_ + (refusal == files::Refusal::ReadOnly
                                   ? ": read-only file system: nothing can be changed"
                                   : ": read-only for this account: nothing can be changed");
      options_.dryRun = true;
      options_.indexDirectory = options_.privateDirectory;
    }
  }
  if (!opened && !OpenPacket(packet)) return false;
  files::FileId id;
  files::IdentityOf(files_.Descriptor(packet), id);
  if (WritesPacket() && (id.device != planted.device || id.inode != planted.inode)) {
    // The name led elsewhere by the time it was opened: not the file that was checked.
    files_.FClose(packet);
    io_.Message(1, "Error: " + name_ + " changed while it was opened: not written", true);
    return false;
  }
  packetFile_ = packet;
  device_ = id.device;
  inode_ = id.inode;
  return true;
}

bool LoadedPacket::IsLoadedFile(int number) const {
  files::FileId id;
  return files::IdentityOf(files_.Descriptor(number), id) && id.device == device_ &&
         id.inode == inode_;
}

// A rewrite that ended part way left its marked deleted items: a load that may write
// finishes or undoes it under the lock and scans again, once; a load that may not says so
// and shows the packet as it is, which any reader reads whole.  A rewrite's own load
// leaves them to the rewrite, which drops every deleted item.
bool LoadedPacket::TidyLeftover() {
  if (!leftover_) return true;
  const Mark found = *leftover_;
  leftover_.reset();
  if (options_.forRewrite) return true;
  const auto tell = [&] {
    io_.Message(1, LeftoverLine(name_), true);
    io_.ErrLog("[" + name_ + "] " + LeftoverLine(name_));
    return true;
  };
  if (options_.dryRun || tidied_) return tell();
  switch (BeginWrite()) {
    case Access::Held:
      return tell();
    case Access::Changed:
      return Reload();
    case Access::Granted:
      break;
  }
  WriteScope scope(*this);
  tidied_ = true;
  bool changed = false;
  for (std::string& line : FinishLeftover(files_.Descriptor(packetFile_), name_, found, changed)) {
    io_.ErrLog("[" + name_ + "] " + line);
    repairs_.push_back(std::move(line));
  }
  if (!changed) return true;
  // Found again from the bytes as they are now; repairs are written at once, under the lock.
  overlay_.clear();
  overlayEnd_ = 0;
  pendingRepairs_.clear();
  scanWrites_.clear();
  if (firstBadAnswer_ < 0) firstBadAnswer_ = 0;
  itemCount_ = deletedFound_ = 0;
  files_.Truncate(indexFile_, 0);
  entryFirst_ = entryCount_ = 0;
  walker_.reset();
  return ScanItems();
}

// Whether another TORVA's rewrite marked items in the packet after the ones this load
// indexed: what this load knows of the packet's places may no longer hold.
bool LoadedPacket::MarkedSinceLoad() {
  const int fd = files_.Descriptor(packetFile_);
  const int64_t length = files_.Length(packetFile_);
  std::array<uint8_t, kItemHeaderSize> raw{};
  int64_t at = scannedSize_;  // 0-based: the byte after the indexed ones
  for (int steps = 0; steps < kMarkSearchSteps && at + kItemHeaderSize <= length; ++steps) {
    files::ReadAt(fd, raw.data(), raw.size(), at);
    const ItemHeader h = ItemHeader::Decode(raw.data());
    Mark mark;
    if (MarkOf(h, mark)) return true;
    if (h.ItemSize() < kItemHeaderSize) return false;
    at += h.ItemSize();
  }
  return false;
}

// A file too large to index may be one that a rewrite's staged copy made so: its marked
// items are found by following the headers, as any reader would.
bool LoadedPacket::FindLeftover(int64_t size) {
  const int fd = files_.Descriptor(packetFile_);
  std::array<uint8_t, kItemHeaderSize> raw{};
  for (int64_t at = 0; at + kItemHeaderSize <= size;) {
    files::ReadAt(fd, raw.data(), raw.size(), at);
    const ItemHeader h = ItemHeader::Decode(raw.data());
    Mark mark;
    if (MarkOf(h, mark)) {
      leftover_ = mark;
      return true;
    }
    if (h.ItemSize() < kItemHeaderSize) return false;
    at += h.ItemSize();
    if (at / (int64_t{1} << 20) != (at - h.ItemSize()) / (int64_t{1} << 20)) io_.Tick();
  }
  return false;
}

bool LoadedPacket::Refuse(std::string_view text) {
  io_.Message(1, text, true);
  io_.Message(2, kPressAnyKey, true);
  Close();  // before the wait: a load found again under the lock lets go of it first
  io_.WaitForKey(15);
  return false;
}

void LoadedPacket::FailDiskFull() {
  io_.LoTone();
  Close();
  io_.Message(1, "Error: Disk is full!  Can't load packet [No room for index file!]", true);
  io_.Message(2, kPressAnyKey, true);
  io_.Delay(15, true);
}

// The index goes beside the packet when it can (a name of its own, made new); a private
// directory's index has no name at all, so no ending of the process can leave it.  A
// directory this account may not write, or a read-only mount, puts it in the private
// directory when there is one.
bool LoadedPacket::OpenIndex() {
  const int index = files_.NextFree();
  if (options_.indexDirectory.empty()) {
    const std::string indexName = Index(directory_, name_);
    // A file named like its own index (P1.TRV, ____TEMP.TRV) would be deleted to make room
    // for the index, and the index deleted again when the packet is closed.
    if (files::NamesOpenFile(files_.resolver().Resolve(indexName),
                             files_.Descriptor(packetFile_))) {
      Refuse("Error: " + name_ + " has the name of its own index file.  Can't load!");
      return false;
    }
    const bool fallback = !options_.privateDirectory.empty();
    bool made;
    {
      std::optional<files::FileAccess::Quiet> quiet;
      if (fallback) quiet.emplace(files_);
      files_.FKill(indexName);
      // Made new: a link put at the index's name after the kill is refused, not written
      // through.
      made = files_.CreateNew(index, indexName, kItemIndexSize);
    }
    if (made) {
      indexName_ = indexName;
      indexFile_ = index;
      indexGuard_ = files::WorkFile(files_.HostPath(index));
      return true;
    }
    if (!fallback) {
      Close();
      return false;
    }
    options_.indexDirectory = options_.privateDirectory;
  }
  const std::string place = options_.indexDirectory == files::kInMemory
                                ? options_.indexDirectory
                                : files_.resolver().Resolve(options_.indexDirectory);
  if (!files_.CreateUnnamed(index, place, kItemIndexSize)) {
    Refuse("Error: Unable to make the index file!  [" + files_.LastCause() + "]");
    return false;
  }
  indexFile_ = index;
  return true;
}

bool LoadedPacket::RunScan() {
  if (!OpenFiles()) return false;
  int64_t size = files_.Length(packetFile_);
  if (size < kItemHeaderSize) return Refuse("Error: Packet is too small to be valid!");
  // Index positions are 32-bit; a larger file cannot be indexed.
  constexpr int64_t kLargest = std::numeric_limits<int32_t>::max() - 2 * kItemHeaderSize;
  if (size > kLargest && !options_.dryRun && FindLeftover(size)) {
    if (!TidyLeftover()) return false;
    size = files_.Length(packetFile_);
  }
  if (size > kLargest) return Refuse("Error: Packet is too large to load!");
  if (!(options_.dryRun && options_.noIndex) && !OpenIndex()) return false;
  io_.Message(1, "Pre-scanning " + name_, true);
  io_.Message(2, "", false);
  if (options_.lockedScan) HoldForScan();
  const auto [sizeBefore, mtimeBefore] = Stamp(files_.Descriptor(packetFile_));
  deferring_ = !options_.dryRun;
  const bool scanned = ScanItems();
  deferring_ = false;
  if (!scanned || !TidyLeftover() || !loaded()) return false;
  if (options_.dryRun || overlay_.empty()) {
    ShowDeferred();  // leading junk passed over writes nothing, and is still told
    return true;
  }
  return WriteRepairs(sizeBefore, mtimeBefore);
}

// The repairs an unlocked scan found go into the packet under the lock; when the packet
// changed meanwhile they are found again under it, from the bytes as they are now.
bool LoadedPacket::WriteRepairs(int64_t sizeBefore, int64_t mtimeBefore) {
  switch (BeginWrite()) {
    case Access::Held:
      // The overlay keeps them, unwritten, as a dry run's would be; an end that could not
      // be read is most likely the item the holder is writing, so it is not called deleted.
      if (incompleteAt_ > 0) deferredMessages_.resize(incompleteMessages_);
      ShowDeferred();
      if (incompleteAt_ > 0) LeaveIncompleteEnd();
      return true;
    case Access::Changed:
      deferredMessages_.clear();
      return Reload();
    case Access::Granted:
      break;
  }
  WriteScope scope(*this);
  if (Stamp(files_.Descriptor(packetFile_)) == std::pair{sizeBefore, mtimeBefore}) {
    ShowDeferred();
    const std::map<int64_t, ItemHeader> repairs = std::move(overlay_);
    overlay_.clear();
    overlayEnd_ = 0;
    scanning_ = false;  // the scan has noted these writes already
    for (const auto& [position, header] : repairs) WriteHeader(position, header);
    scanning_ = true;
    for (const auto& [position, line] : pendingRepairs_) Repaired(position, line);
    pendingRepairs_.clear();
    scannedSize_ = std::max(scannedSize_, writtenEnd_);
    return true;
  }
  overlay_.clear();
  overlayEnd_ = 0;
  pendingRepairs_.clear();
  scanWrites_.clear();
  deferredMessages_.clear();
  recoveryLine_.clear();
  incompleteAt_ = 0;
  // No question is asked while the board waits for the lock: a packet whose start went
  // bad since is not loaded.
  if (firstBadAnswer_ < 0) firstBadAnswer_ = 0;
  itemCount_ = deletedFound_ = 0;
  files_.Truncate(indexFile_, 0);
  entryFirst_ = entryCount_ = 0;
  return ScanItems();
}

// The truncation placeholder over the end goes: the item is left out of the index and the
// counts, its bytes stay as they are, and the packet's growth takes it in once it is whole.
void LoadedPacket::LeaveIncompleteEnd() {
  const int64_t at = incompleteAt_;
  incompleteAt_ = 0;
  if (itemCount_ < 1 || Entry(itemCount_).position != at) return;
  overlay_.erase(at);
  std::erase_if(pendingRepairs_, [at](const auto& r) { return r.first == at; });
  std::erase_if(scanWrites_, [at](const OverlayWrite& w) { return w.position == at; });
  --itemCount_;
  --deletedFound_;
  files_.Truncate(indexFile_, int64_t{itemCount_} * kItemIndexSize);
  entryFirst_ = entryCount_ = 0;
  scannedSize_ = at - 1;
  overlayEnd_ = overlay_.empty() ? 0 : at - 1;
  endRecovered_ = false;
  recoveryLine_.clear();
  incompleteItem_ = itemCount_ + 1;
  io_.Message(1, IncompleteLine(), true);
  io_.Message(2, "", false);
}

std::string LoadedPacket::RepairLine() const {
  if (!recoveryLine_.empty()) return std::string(common::Trim(recoveryLine_));
  return repairs_.empty() ? std::string() : repairs_.back();
}

std::string LoadedPacket::IncompleteLine() const {
  return "Could not read the end of " + name_ + ": item #" + std::to_string(incompleteItem_) +
         " not yet complete";
}

void LoadedPacket::ShowDeferred() {
  for (auto& [line, text] : deferredMessages_) io_.Message(line, text, true);
  deferredMessages_.clear();
}

// A message line of the scan; an unlocked scan's wait until its repairs are taken.
void LoadedPacket::Say(int line, std::string text) {
  if (deferring_) {
    deferredMessages_.emplace_back(line, std::move(text));
    return;
  }
  io_.Message(line, text, true);
}

// One pass over the packet's items: where it stands, the entries it puts, and the recovery
// of bytes that are no item.  The counts and files it changes are the packet's own.
class ItemScanner {
 public:
  ItemScanner(LoadedPacket& packet, IndexWriter& index, int64_t size)
      : p_(packet),
        index_(index),
        size_(size),
        now_(common::Stamp(packet.clock_, packet.options_.boardKind)) {}  // ages as at the start

  // False when the packet is not to be loaded after all.
  bool Run() {
    while (pos_ < size_) {
      if (++passes_ % kTickEvery == 0) {
        p_.io_.Tick();
        Progress(pos_);
      }
      const int64_t start = pos_;
      ItemHeader h = Header(start);
      const Validity v = Validate(h, start, size_, p_.name_, &p_.io_, p_.options_.boardKind);
      if (v.valid) {
        IndexValid(start, h, v.folded);
        continue;
      }
      if (Regrew()) continue;
      if (StagingCutShort(start, h)) break;
      if (p_.itemCount_ == 0 && !LoadAnyway()) {
        p_.Close();
        return false;
      }
      if (!Recover(start, h)) break;
    }
    index_.Flush();
    Progress(size_);
    p_.scannedSize_ = std::max(size_, p_.writtenEnd_);
    p_.itemNumber_ = 1;
    return true;
  }

 private:
  ItemHeader Header(int64_t position) { return HeaderAt(*p_.walker_, position); }

  void Progress(int64_t at) {
    p_.io_.Progress(static_cast<int>(std::min<int64_t>(at, size_) * 100 / size_), p_.itemCount_);
  }

  // Entry itemCount_ is `e`, told to the listener.
  void Put(const ItemIndex& e) {
    index_.Put(p_.itemCount_, e);
    if (!p_.options_.onIndexed) return;
    try {
      p_.options_.onIndexed(p_.itemCount_);
    } catch (...) {
      throw ListenerFailure{std::current_exception()};
    }
  }

  void IndexValid(int64_t start, const ItemHeader& h, bool folded) {
    if (folded) {
      p_.WriteHeader(start, h);
      p_.Repaired(start, "List of a deleted item folded into its length");
    }
    const uint16_t firstListWord =
        h.listLength == 1 ? p_.walker_->Word(start + kItemHeaderSize) : 0;
    ItemIndex e = EntryFor(start, h, firstListWord, now_);
    // Only a load that may write compares it; one that never writes need not make it.
    if (h.mainType != kDeletedType && (!p_.options_.dryRun || p_.options_.forRewrite))
      e.check = p_.CheckAt(start, h);  // read through the scan's window
    if (h.mainType == kDeletedType) {
      ++p_.deletedFound_;
      Mark mark;
      if (!p_.leftover_ && MarkOf(h, mark)) p_.leftover_ = mark;
    }
    ++p_.itemCount_;
    if (p_.heldSinceScan_ && h.listLength >= 2) KeepList(start, h);
    lastEntry_ = e;
    Put(e);
    prev_ = start;
    pos_ = start + h.ItemSize();
  }

  // A rewrite's record item that reaches past the end was ended before its file was made
  // long enough: what lies in it was appended since, which finishing the rewrite shows
  // again; recovery would hide it.
  bool StagingCutShort(int64_t start, const ItemHeader& h) {
    Mark mark;
    if (!MarkOf(h, mark) || mark.kind != MarkKind::Record || mark.record != start - 1) return false;
    if (!p_.leftover_) p_.leftover_ = mark;
    return true;
  }

  // A scan under the lock keeps the lists it reads: the rewrite then need not read them.
  void KeepList(int64_t start, const ItemHeader& h) {
    std::vector<uint16_t>& nodes = p_.scannedListNodes_;
    const auto count = static_cast<uint32_t>(h.listLength);
    if (nodes.size() + count > kKeptListNodes) return;  // the rewrite reads the rest
    p_.scannedLists_.push_back({p_.itemCount_, static_cast<uint32_t>(nodes.size()), count});
    for (uint32_t i = 0; i < count; ++i)
      nodes.push_back(p_.walker_->Word(start + kItemHeaderSize + 2 * int64_t{i}));
  }
  static constexpr size_t kKeptListNodes = size_t{8} << 20;

  // Another program may be appending the item at hand right now: once the file has grown,
  // the item is read again before it is called damaged.
  bool Regrew() {
    const int64_t grown = p_.files_.Length(p_.packetFile_);
    if (grown <= size_ || grown > std::numeric_limits<int32_t>::max() - 2 * kItemHeaderSize)
      return false;
    size_ = grown;
    p_.overlayEnd_ = std::max(p_.overlayEnd_, size_);
    p_.walker_ = std::make_unique<files::MappedReader>(p_.files_, p_.packetFile_, size_);
    return true;
  }

  // A bad first item may mean the file is no packet: asked once per load, a rescan
  // included.
  bool LoadAnyway() {
    int& answer = p_.firstBadAnswer_;
    if (answer == 1) return true;
    if (answer < 0) {
      p_.io_.Message(1, "WARNING: First item bad!  " + p_.name_ + " might not be a valid packet!",
                     false);
      p_.io_.Message(2, "Do you want to load it anyway?", false);
      answer = p_.io_.YesOrNo() ? 1 : 0;
    }
    if (answer == 0) return false;
    p_.io_.Message(1, "Pre-scanning " + p_.name_, true);
    p_.io_.Message(2, "", false);
    return true;
  }

  // The first position after `start` where a valid item begins, or 0.  `h` ends as the
  // last header tried, whose rejection is logged.
  int64_t NextValid(int64_t start, ItemHeader& h) {
    const int64_t last = size_ - (kItemHeaderSize - 1);
    int64_t p = start + 1;
    bool found = false;
    for (; p <= last; ++p) {
      if ((p - start) % kTickEvery == 0) {
        p_.io_.Tick();
        Progress(p);
      }
      h = Header(p);
      if (Validate(h, p, size_, p_.name_, nullptr, p_.options_.boardKind).valid) {
        found = true;
        break;
      }
    }
    p_.io_.Tick();
    Validate(h, p, size_, p_.name_, &p_.io_, p_.options_.boardKind);
    return found ? p : 0;
  }

  // Recovery of the invalid item at `start` (whose header, as validated, is `h`); false
  // when it truncated the scan there.
  bool Recover(int64_t start, ItemHeader h) {
    const size_t said = p_.deferredMessages_.size();
    p_.Say(2, "Item #" + std::to_string(p_.itemCount_ + 1) + " appears to be invalid - Recovering");
    ItemHeader whole = h;
    const int64_t p = NextValid(start, h);
    if (p == 0) {
      // A header that would be valid were the rest of its item there: most likely an item
      // another program is still appending.
      constexpr int64_t kNoEnd = std::numeric_limits<int64_t>::max() / 4;
      if (Validate(whole, start, kNoEnd, p_.name_, nullptr, p_.options_.boardKind).valid &&
          !whole.Deleted()) {
        p_.incompleteAt_ = start;
        p_.incompleteMessages_ = said;
      }
      const int64_t tail = size_ - start + 1;
      Outcome("Unable to recover!  Truncating here [" +
              Plural(std::max<int64_t>(tail, 24), "byte") + " skipped].");
      const auto length = static_cast<int32_t>(std::max<int64_t>(tail - kItemHeaderSize, 0));
      ++p_.itemCount_;
      ++p_.deletedFound_;
      Put(Placeholder(start, length));
      p_.endRecovered_ = true;
      Progress(size_);
      return false;
    }
    const int64_t gap = p - start;
    Outcome("    Recovery successful @" + std::to_string(p) + " [" + Plural(gap, "byte") +
            " skipped].");
    if (gap >= kItemHeaderSize) {
      ++p_.itemCount_;
      ++p_.deletedFound_;
      lastEntry_ = Placeholder(start, static_cast<int32_t>(gap - kItemHeaderSize));
      Put(lastEntry_);
      prev_ = start;
    } else if (p_.itemCount_ > 0) {
      // Too small a gap for a placeholder of its own: the item before takes it in.
      Outcome("    Notice: Item #" + std::to_string(p_.itemCount_) +
              " has been deleted by error recovery!");
      if (lastEntry_.mainType != kDeletedType) ++p_.deletedFound_;
      lastEntry_ = Placeholder(prev_, static_cast<int32_t>(p - prev_ - kItemHeaderSize));
      Put(lastEntry_);
    } else {
      prev_ = p;  // leading junk is passed over
    }
    pos_ = p;
    Progress(pos_);
    return true;
  }

  // Writes a deleted placeholder of `length` text bytes over the header at `at`.
  ItemIndex Placeholder(int64_t at, int32_t length) {
    const ScanOptions& o = p_.options_;
    p_.WriteHeader(at, PlaceholderHeader(o.ownNode, common::Stamp(p_.clock_, o.boardKind), length));
    std::string what =
        "Deleted placeholder of " + Plural(kItemHeaderSize + int64_t{length}, "byte") + " written";
    const int64_t end = at + kItemHeaderSize + int64_t{length} - 1;
    if (end > size_) what += " (file grew by " + Plural(end - size_, "byte") + ")";
    p_.Repaired(at, what);
    ItemIndex e;
    e.position = static_cast<int32_t>(at);
    e.length = length;
    e.mainType = kDeletedType;
    e.fromSystem = e.destination = o.ownNode;
    return e;
  }

  void Outcome(std::string line) {
    p_.Say(2, line);
    p_.recoveryLine_ = std::move(line);
  }

  LoadedPacket& p_;
  IndexWriter& index_;
  int64_t size_;
  const uint32_t now_;
  int64_t pos_ = 1, prev_ = 1;  // prev_: where the last item indexed starts
  int64_t passes_ = 0;
  ItemIndex lastEntry_;
};

bool LoadedPacket::ScanItems() {
  const int64_t size = files_.Length(packetFile_);
  overlayEnd_ = size;
  endRecovered_ = false;
  // The scan's reads and those of an onIndexed listener share one window (walker_,
  // replaced should a placeholder grow the file).
  ItemWalk walk(*this);
  if (!walker_) walker_ = std::make_unique<files::MappedReader>(files_, packetFile_, size);
  if (IsCompressedPacket(HeaderAt(*walker_, 1).Bytes()))
    return Refuse("Error: " + name_ + " is compressed.  Can't read!");
  IndexWriter index_out(files_, indexFile_);
  struct Pending {
    IndexWriter*& slot;
    ~Pending() { slot = nullptr; }
  } pending{pendingIndex_ = &index_out};
  const bool scanned = ItemScanner(*this, index_out, size).Run();
  if (indexFile_ == 0 && index_out.Holds(itemCount_)) keptEntry_ = index_out.Get(itemCount_);
  return scanned;
}

ItemIndex LoadedPacket::Entry(int32_t n) {
  // While the scan writes the index, its last entries are still in memory and a kept
  // block could go stale, so entries are read one by one.
  if (pendingIndex_ && pendingIndex_->Holds(n)) return pendingIndex_->Get(n);
  if (indexFile_ == 0 && !pendingIndex_ && n == itemCount_) return keptEntry_;  // no index
  if (pendingIndex_ || n < 1 || n > itemCount_) {
    std::array<uint8_t, kItemIndexSize> raw{};
    files_.Read(indexFile_, int64_t{n - 1} * kItemIndexSize + 1, raw.data(), raw.size());
    return ItemIndex::Decode(raw.data());
  }
  if (n < entryFirst_ || n >= entryFirst_ + entryCount_) {
    const int32_t first = (n - 1) / kEntryBlock * kEntryBlock + 1;
    const int32_t count = std::min(kEntryBlock, itemCount_ - first + 1);
    entryCount_ = 0;
    entryBlock_.assign(static_cast<size_t>(count) * kItemIndexSize, 0);
    files_.Read(indexFile_, int64_t{first - 1} * kItemIndexSize + 1, entryBlock_.data(),
                entryBlock_.size());
    entryFirst_ = first;
    entryCount_ = count;
  }
  return ItemIndex::Decode(entryBlock_.data() +
                           static_cast<size_t>(n - entryFirst_) * kItemIndexSize);
}

void LoadedPacket::ReadEntries(int32_t first, int32_t count, std::vector<ItemIndex>& out) {
  std::vector<uint8_t> raw(static_cast<size_t>(count) * kItemIndexSize);
  files_.Read(indexFile_, int64_t{first - 1} * kItemIndexSize + 1, raw.data(), raw.size());
  out.clear();
  for (int32_t i = 0; i < count; ++i)
    out.push_back(ItemIndex::Decode(raw.data() + static_cast<size_t>(i) * kItemIndexSize));
}

void LoadedPacket::WriteEntry(int32_t n, const ItemIndex& entry) {
  const auto raw = entry.Bytes();
  files_.Write(indexFile_, int64_t{n - 1} * kItemIndexSize + 1, raw.data(), raw.size());
  if (n >= entryFirst_ && n < entryFirst_ + entryCount_)
    std::copy(raw.begin(), raw.end(),
              entryBlock_.begin() + static_cast<std::ptrdiff_t>(n - entryFirst_) * kItemIndexSize);
}

void LoadedPacket::StartWalk() {
  if (walks_++ == 0 && loaded())
    walker_ =
        std::make_unique<files::MappedReader>(files_, packetFile_, files_.Length(packetFile_));
}

void LoadedPacket::EndWalk() {
  if (--walks_ == 0) walker_.reset();
}

size_t LoadedPacket::ReadBytes(int64_t position, void* buffer, size_t count) {
  auto* out = static_cast<uint8_t*>(buffer);
  size_t got = walker_ ? walker_->Bytes(position, out, count)
                       : files_.Read(packetFile_, position, out, count);
  if (overlay_.empty()) return got;
  // A dry run's placeholder may reach past the real end of the file.
  const int64_t end = std::min<int64_t>(position + static_cast<int64_t>(count), overlayEnd_ + 1);
  if (end - position > static_cast<int64_t>(got)) {
    std::memset(out + got, 0, static_cast<size_t>(end - position) - got);
    got = static_cast<size_t>(end - position);
  }
  for (auto it = overlay_.lower_bound(position - (kItemHeaderSize - 1));
       it != overlay_.end() && it->first < position + static_cast<int64_t>(got); ++it) {
    const auto raw = it->second.Bytes();
    for (int i = 0; i < kItemHeaderSize; ++i) {
      const int64_t at = it->first + i - position;
      if (at >= 0 && at < static_cast<int64_t>(got)) out[at] = raw[static_cast<size_t>(i)];
    }
  }
  return got;
}

int64_t LoadedPacket::FileSize() {
  const int64_t real = files_.Length(packetFile_);
  return options_.dryRun || !overlay_.empty() ? std::max(real, overlayEnd_) : real;
}

uint32_t LoadedPacket::CheckAt(int64_t position, const ItemHeader& header) {
  const auto raw = header.Bytes();
  std::vector<uint8_t> list(2 * static_cast<size_t>(std::max<int16_t>(header.listLength, 0)));
  if (!list.empty() && ReadBytes(position + kItemHeaderSize, list.data(), list.size()) != list.size())
    return ~ItemCheck(raw.data(), list.data(), 0);
  return ItemCheck(raw.data(), list.data(), list.size());
}

bool LoadedPacket::SameItem(const ItemIndex& entry, const ItemHeader& header) {
  return CheckAt(entry.position, header) == entry.check;
}

ItemHeader LoadedPacket::ReadHeader(int64_t position) {
  std::array<uint8_t, kItemHeaderSize> raw{};
  ReadBytes(position, raw.data(), raw.size());
  return ItemHeader::Decode(raw.data());
}

void LoadedPacket::WriteHeader(int64_t position, const ItemHeader& header) {
  if (scanning_) scanWrites_.push_back({position, ReadHeader(position), header});
  if (options_.dryRun || deferring_) {
    if (options_.dryRun) overlayLog_.push_back({position, ReadHeader(position), header});
    overlay_[position] = header;
    overlayEnd_ = std::max(overlayEnd_, position + kItemHeaderSize - 1);
    return;
  }
  const auto raw = header.Bytes();
  headerWritten_ = true;
  if (writing_ > 0) {
    files_.Write(packetFile_, position, raw.data(), raw.size());
  } else {
    switch (BeginWrite()) {
      case Access::Held:
        throw common::RunError(70, "held by another program");
      case Access::Changed:
        throw common::RunError(70, ChangedLine());
      case Access::Granted:
        break;
    }
    WriteScope scope(*this);
    files_.Write(packetFile_, position, raw.data(), raw.size());
  }
  writtenEnd_ = std::max(writtenEnd_, position + kItemHeaderSize - 1);
  if (walker_) walker_->Patch(position, raw.data(), raw.size());
  // A walk's window ends where the file ended when it began.
  if (walker_ && position + kItemHeaderSize - 1 > walker_->size())
    walker_ =
        std::make_unique<files::MappedReader>(files_, packetFile_, files_.Length(packetFile_));
}

void LoadedPacket::Repaired(int64_t position, const std::string& what) {
  if (options_.dryRun) return;
  if (deferring_) {
    pendingRepairs_.emplace_back(position, what);
    return;
  }
  repairs_.push_back(what);
  io_.ErrLog("[" + name_ + "] Byte " + std::to_string(position) + " - " + what);
}

bool LoadedPacket::ReopenPacket() {
  files_.FClose(packetFile_);
  const int packet = packetFile_;
  packetFile_ = 0;
  walker_.reset();
  if (!OpenPacket(packet)) return false;
  // Another file under the name (the packet was replaced) is not the one indexed.
  if (!IsLoadedFile(packet)) {
    files_.FClose(packet);
    return false;
  }
  packetFile_ = packet;
  if (walks_ > 0)
    walker_ =
        std::make_unique<files::MappedReader>(files_, packetFile_, files_.Length(packetFile_));
  return true;
}

void LoadedPacket::ReadItem(int32_t n) {
  CurrentItem& c = spare_;
  c.listBytes.clear();
  c.subtype.clear();
  c.nodes.clear();
  c.listLength = 0;
  c.number = n;
  c.position = Entry(n).position;
  c.header = ReadHeader(c.position);
  const ItemHeader& h = c.header;
  int64_t pos = c.position + kItemHeaderSize;
  if (h.listLength > 0) {
    c.listLength = static_cast<uint16_t>(h.listLength);
    c.listBytes.resize(2 * size_t{c.listLength});
    ReadBytes(pos, c.listBytes.data(), c.listBytes.size());
    pos += 2 * int64_t{c.listLength};
  }
  c.toSystem = h.toSystem;
  c.toUser = h.toUser;
  c.fromSystem = h.fromSystem;
  c.fromUser = h.fromUser;
  c.mainType = h.mainType;
  c.minorType = h.minorType;
  c.method = h.method;
  c.length = h.length;
  c.date = h.date;
  c.textPosition = c.textProperPosition = pos;
  const SubtypeSource source = SubtypeSourceOf(h.mainType, h.minorType);
  if (source == SubtypeSource::Named) {
    std::array<uint8_t, kSubtypeFieldSize> raw{};
    const size_t got = ReadBytes(pos, raw.data(), raw.size());
    const Subtype sub = ReadSubtype(h.mainType, h.minorType, std::span(raw.data(), got));
    c.subtype = sub.name;
    c.textProperPosition = pos + static_cast<int64_t>(sub.textStart);
  } else if (source == SubtypeSource::MinorType) {
    c.subtype = std::to_string(h.minorType);
  }
  if (h.mainType != kDeletedType) {
    if (c.listLength <= 1) {
      if (c.listLength == 1) c.toSystem = common::GetLe16(c.listBytes.data());
      c.nodes.push_back(c.toSystem);
    } else {
      for (size_t i = 0; i < c.listLength; ++i)
        c.nodes.push_back(common::GetLe16(&c.listBytes[2 * i]));
    }
  }
  std::swap(current_, spare_);
}

bool LoadedPacket::GetItem(int32_t n) {
  if (!loaded() || n < 1 || n > itemCount_) return false;
  try {
    ReadItem(n);
    return true;
  } catch (const common::RunError& e) {
    if (e.number() != 54 && e.number() != 63) {
      io_.ReportError(e.number(), "GetItem");
      return false;
    }
  }
  if (!ReopenPacket()) return false;
  try {
    ReadItem(n);
    return true;
  } catch (const common::RunError& e) {
    io_.ReportError(e.number(), "GetItem");
    return false;
  }
}

LoadedPacket::FileChange LoadedPacket::CheckFile() {
  if (!loaded()) return FileChange::Same;
  files::FileId open, named;
  if (!files::IdentityOf(files_.Descriptor(packetFile_), open)) return FileChange::Removed;
  if (!files::IdentityOfPath(files_.HostPath(packetFile_), named)) return FileChange::Removed;
  if (!named.SameFile(open)) return FileChange::Replaced;
  // A dry run's placeholder may reach past the real end: growth starts beyond it.
  if (open.size < scannedSize_) return FileChange::Shortened;
  if (open.size > indexedEnd()) return FileChange::Grew;
  return FileChange::Same;
}

bool LoadedPacket::WrittenSinceLook() {
  if (!loaded()) return false;
  files::FileId id;
  if (!files::IdentityOf(files_.Descriptor(packetFile_), id)) return false;
  const bool moved = id.mtimeNs != seenMtimeNs_;
  seenMtimeNs_ = id.mtimeNs;
  return moved;
}

int32_t LoadedPacket::FindMarksByOthers() {
  if (!loaded() || scanning_ || itemCount_ == 0) return 0;
  // Small items are read faster by the sliding window than by a read per header; large
  // ones would make the window read every text.
  constexpr int64_t kWindowedItemSize = 1024;
  std::optional<ItemWalk> walk;
  if (scannedSize_ / itemCount_ < kWindowedItemSize) walk.emplace(*this);
  int32_t found = 0;
  for (int32_t n = 1; n <= itemCount_; ++n) {
    if (n % kTickEvery == 0) io_.Tick();
    const auto at = static_cast<size_t>(n);
    if (OwnDeletion(n) || (at < othersMarked_.size() && othersMarked_[at])) continue;
    const ItemIndex e = Entry(n);
    if (e.mainType == kDeletedType) continue;  // deleted when loaded
    if (ReadHeader(e.position).mainType != kDeletedType) continue;
    if (othersMarked_.size() <= at) othersMarked_.resize(at + 1);
    othersMarked_[at] = true;
    ++deletedFound_;
    ++found;
  }
  return found;
}

LoadedPacket::Growth LoadedPacket::IndexGrowth() {
  Growth growth;
  if (!loaded() || scanning_) return growth;
  const int64_t size = files_.Length(packetFile_);
  int64_t pos = indexedEnd() + 1;
  if (size < pos) return growth;
  const uint32_t now = common::Stamp(clock_, options_.boardKind);
  std::vector<uint8_t> raw;
  int32_t deleted = 0;
  ItemWalk walk(*this);
  // Validated as though the file had no end, so that an item still being appended is
  // told apart from bytes that are no item.
  constexpr int64_t kNoEnd = std::numeric_limits<int64_t>::max() / 4;
  constexpr int64_t kLastPosition = std::numeric_limits<int32_t>::max() - 2 * kItemHeaderSize;
  while (pos + kItemHeaderSize - 1 <= size && pos <= kLastPosition) {
    ItemHeader h = ReadHeader(pos);
    if (!Validate(h, pos, kNoEnd, name_, nullptr, options_.boardKind).valid ||
        (h.Deleted() && h.listLength != 0)) {
      if (growthDamagedAt_ != pos) {
        growthDamagedAt_ = pos;
        growth.damaged = true;
        ItemHeader logged = ReadHeader(pos);
        Validate(logged, pos, kNoEnd, name_, &io_, options_.boardKind);
      }
      break;
    }
    const int64_t end = pos + h.ItemSize() - 1;
    if (end > size) break;
    uint8_t first[2] = {};
    if (h.listLength == 1) ReadBytes(pos + kItemHeaderSize, first, sizeof first);
    ItemIndex entry = EntryFor(pos, h, common::GetLe16(first), now);
    if (!h.Deleted()) entry.check = CheckAt(pos, h);
    const auto bytes = entry.Bytes();
    raw.insert(raw.end(), bytes.begin(), bytes.end());
    if (h.Deleted()) ++deleted;
    ++growth.added;
    pos = end + 1;
  }
  if (raw.empty()) return growth;
  files_.Write(indexFile_, int64_t{itemCount_} * kItemIndexSize + 1, raw.data(), raw.size());
  itemCount_ += growth.added;
  deletedFound_ += deleted;
  scannedSize_ = pos - 1;
  return growth;
}

}  // namespace torva::packet
