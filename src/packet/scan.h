/*
 * LoadedPacket: a packet file opened for viewing, with its item index.  Scan walks the
 * packet header by header (never reading texts), validates each item, repairs damage
 * (placeholders over unreadable bytes, a too-small gap absorbed into the item before
 * it, leading junk passed over, a truncation placeholder that may grow the file), folds
 * the destination lists of deleted items, and writes one ItemIndex record per item.
 * GetItem reads any item's header, destination list and subtype on demand.
 *
 * Index entries are read a block at a time and kept, so a walk in item order reads
 * the index once; WriteEntry keeps the kept block current.  An ItemWalk routes the
 * packet's reads through a sliding window for as long as it lives: walks over every
 * item (listings, dumps) read the packet in large blocks, while random access (the
 * viewer's steps) keeps positioned reads, which cost less than a window.  The scan
 * itself reads through that window too, so a listener that reads each item as the scan
 * indexes it (ScanOptions::onIndexed) finds its bytes already read.
 *
 * Invariants while loaded: the packet file and the index file are open through
 * files::FileAccess; entry n describes item n; the entries cover the packet in file
 * order.  Close() closes both and deletes the index file.
 *
 * A packet is shared with the board's running programs, which append to it and mark its
 * items at any moment: it is held by no lock while loaded, and every write takes the
 * whole-file lock for its own moment only (BeginWrite/EndWrite) after checking under it
 * that the path still names the loaded file and that the file was not shortened; growth
 * at the end is expected, and so is another TORVA's rewrite (the marked items of
 * packet/in_packet.h, which a load that may write finishes).  Its repairs are found without a lock and written under one: when
 * the file changed meanwhile, they are found again under the lock from the bytes as
 * they are then.  An item that seems to run past the end is read again once the file
 * grew, since another program may still be appending it.
 *
 * With dryRun the packet is never written: header changes go to an in-memory overlay
 * that every later read of this object sees, and the index may live elsewhere.  A dry
 * run with forRewrite is the load of a batch rewrite, which writes only by Rewrite: the
 * packet is opened for writing, and nothing is written by the load.
 */
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/board_kind.h"
#include "common/clock.h"
#include "common/user_io.h"
#include "files/file_access.h"
#include "files/mapped_reader.h"
#include "files/work_files.h"
#include "packet/item_header.h"
#include "packet/in_packet.h"
#include "packet/item_index.h"

namespace torva::packet {

// Whether a header, taken as the item at a position, passes the validity rules.  Rule 2
// folds a deleted item's list into `header`; `folded` tells the caller to write it back.
// With `log` set, the reason for rejecting goes to its ErrLog.  On a WWIV 5 board a net
// update (main type 1) may have method 0 and a text may have any length that fits.
struct Validity {
  bool valid = false;
  bool folded = false;
};
Validity Validate(ItemHeader& header, int64_t position, int64_t fileSize,
                  std::string_view packetName, common::UserIo* log,
                  common::BoardKind kind = common::BoardKind::Dos);

// The longest text DOS WWIV writes and reads; WWIV 5 reads up to the int32 length.
inline constexpr int32_t kLongestDosText = 32767;

// The values of the item GetItem read last.
struct CurrentItem {
  int32_t number = 0;
  int64_t position = 0;  // 1-based, of the header
  ItemHeader header;
  uint16_t toSystem = 0, toUser = 0, fromSystem = 0, fromUser = 0;
  uint16_t mainType = 0, minorType = 0, method = 0;
  uint16_t listLength = 0;  // 0 when the header's is 0 or less
  int32_t length = 0;
  uint32_t date = 0;
  std::vector<uint8_t> listBytes;  // 2 x listLength
  std::string subtype;             // CP437
  int64_t textPosition = 0;        // first text byte (after the list)
  int64_t textProperPosition = 0;  // after a subtype name and its NUL
  std::vector<uint16_t> nodes;     // destination node table
};

struct ScanOptions {
  uint16_t ownNode = 0;        // this system in the packet's network
  bool dryRun = false;         // never write the packet
  std::string indexDirectory;  // empty: the packet's directory; else unnamed in this one
  // A dry run whose items are read as the scan goes (check, listings, dump --json-lines):
  // no index is kept, only the last two entries told, which an onIndexed listener may
  // read (Entry, GetItem), and once the scan has ended the last item's.
  bool noIndex = false;
  bool forRewrite = false;     // see above: a rewrite's load
  // A batch rewrite's load: when the whole-file lock is free at once it is taken before
  // the scan and kept to the rewrite's end, which then plans from what the scan read
  // instead of reading the packet again.  When it is not free the load goes unlocked.
  bool lockedScan = false;
  // Told each item number as its entry is written, and again should a later repair
  // rewrite that entry; entry n is final once n + 1 is told or the scan has ended.  The
  // call may read item n (GetItem, Entry): the bytes come through the scan's own
  // window, so a listing made here costs no second pass over the file.
  std::function<void(int32_t)> onIndexed = nullptr;
  common::BoardKind boardKind = common::BoardKind::Dos;  // the unit of item dates, and more
  // Where the index goes when it cannot be beside the packet (a directory this account
  // may not write, a read-only mount, a full disk).  With it, a packet this account
  // cannot write loads as a dry run (readOnlyLine tells why) instead of failing.
  std::string privateDirectory = {};
};

class IndexWriter;

// What a dry run would have written, for reports.
struct OverlayWrite {
  int64_t position = 0;
  ItemHeader before, after;
};

class LoadedPacket {
 public:
  LoadedPacket(files::FileAccess& files, common::UserIo& io, const common::Clock& clock);
  ~LoadedPacket();
  LoadedPacket(const LoadedPacket&) = delete;
  LoadedPacket& operator=(const LoadedPacket&) = delete;

  // directory ends with a separator (or is empty).  True when the packet is loaded.
  bool Scan(std::string_view directory, std::string_view name, const ScanOptions& options = {});
  // Closes both files and deletes the index file; harmless when nothing is loaded.
  void Close();
  bool loaded() const { return packetFile_ != 0; }
  // Takes the packet for a write: the whole-file lock, waited for with the held-file tries
  // when another program has it, and the checks that the packet is still the one loaded.
  // A plain dry run writes only its overlay, so for it this is always Granted.  Every
  // Granted is ended by EndWrite, which lets go of the lock at once.
  enum class Access { Granted, Held, Changed };
  Access BeginWrite();
  void EndWrite();
  // The one line that tells a write was refused because the packet changed.
  std::string ChangedLine() const;
  // Shows ChangedLine and loads the packet again as it is now (false: it is gone).
  bool Reload();
  // A rewrite's load (ScanOptions::forRewrite).
  bool rewriteLoad() const { return options_.forRewrite; }
  // Whether a dry run's overlay holds a deleted header at a position (a placeholder, or
  // DeleteItem on a rewrite's load), which the file itself does not show.
  bool OverlayDeleted(int64_t position) const {
    const auto it = overlay_.find(position);
    return it != overlay_.end() && it->second.mainType == kDeletedType;
  }
  // The overlay's header at a position, or null.
  const ItemHeader* OverlayAt(int64_t position) const {
    const auto it = overlay_.find(position);
    return it == overlay_.end() ? nullptr : &it->second;
  }
  // The overlay's headers by position, for a walk in file order.
  const std::map<int64_t, ItemHeader>& overlay() const { return overlay_; }
  // The bytes of the packet the index covers: the packet's length on disk when the scan
  // ended (placeholders a scan wrote included), or where the items IndexGrowth added end;
  // what lies beyond was appended since.
  int64_t scannedSize() const { return scannedSize_; }
  // Where the indexed items end, a dry run's placeholders included (1-based, inclusive).
  int64_t indexedEnd() const { return std::max(scannedSize_, overlayEnd_); }
  // Whether the scan's last item is a placeholder over an end it could not read, which
  // may have been an item another program was still appending.
  bool endRecovered() const { return endRecovered_; }
  // Whether DeleteItem deleted item n since the load: only those may RestoreItem take back.
  bool OwnDeletion(int32_t n) const {
    return n >= 0 && static_cast<size_t>(n) < ownDeletions_.size() &&
           ownDeletions_[static_cast<size_t>(n)];
  }

  // The file at the packet's path beside the loaded one, by one fstat of the open file
  // and one stat of the path, without a lock: longer or shorter than what is indexed,
  // gone, or another file now.
  enum class FileChange { Same, Grew, Shortened, Removed, Replaced };
  FileChange CheckFile();
  // Indexes the items other programs appended after the indexed end, validating them as
  // the scan does but never writing the packet.  An item still being appended (reaching
  // past the end of the file) is left for a later call; bytes that are no item stop the
  // indexing, and `damaged` tells so once (logged with /LOG), for a reload to repair.
  struct Growth {
    int32_t added = 0;
    bool damaged = false;
  };
  Growth IndexGrowth();

  // Whether the file was written since the last call (or the load): its modification
  // time moved.  One fstat, no lock.
  bool WrittenSinceLook();
  // Live items whose headers another program has marked deleted since the load (network2
  // marks the items it handled in place), each counted once into deletedFound; the
  // number found by this call.  Reads each live item's header, never writes the packet.
  int32_t FindMarksByOthers();

  bool GetItem(int32_t n);
  // Closes the packet file and opens it again for reading by position (the viewer's
  // reopen step); false when it cannot be opened, and the packet is then unusable.
  bool Reopen() { return loaded() && ReopenPacket(); }
  const CurrentItem& current() const { return current_; }
  // One destination in the list replaces the to-system among the current values.
  void SetCurrentToSystem(uint16_t node) { current_.toSystem = node; }
  // The Net FeedBack correction of the item's name makes the own node its source and
  // destination; later readers of the current item see the corrected values.
  void SetCurrentSenders(uint16_t fromSystem, uint16_t toSystem, uint16_t fromUser) {
    current_.fromSystem = fromSystem;
    current_.toSystem = toSystem;
    current_.fromUser = fromUser;
  }

  ItemIndex Entry(int32_t n);
  void WriteEntry(int32_t n, const ItemIndex& entry);
  ItemHeader ReadHeader(int64_t position);
  // Whether a live header (as read now, or as a restore makes it again) and the list
  // after it are those of the live item the load indexed as `entry`.
  bool SameItem(const ItemIndex& entry, const ItemHeader& header);
  uint32_t CheckAt(int64_t position, const ItemHeader& header);
  // One positioned write of the whole header (or an overlay entry in a dry run).
  void WriteHeader(int64_t position, const ItemHeader& header);
  // Bytes of the packet at a 1-based position; fewer at the end of the file.
  size_t ReadBytes(int64_t position, void* buffer, size_t count);
  int64_t FileSize();

  int32_t itemCount() const { return itemCount_; }
  int32_t deletedFound() const { return deletedFound_; }
  // Changed only by DeleteItem and RestoreItem, through NoteDeleted and NoteRestored.
  int32_t deletedPending() const { return deletedPending_; }
  // Deleted before the load and by this load: what a rewrite drops.
  int32_t TotalDeleted() const { return deletedFound_ + deletedPending_; }
  int32_t itemNumber() const { return itemNumber_; }
  int packetFile() const { return packetFile_; }
  int indexFile() const { return indexFile_; }
  const std::string& directory() const { return directory_; }
  const std::string& name() const { return name_; }
  // Empty when the index has no name (in a private directory).
  const std::string& indexName() const { return indexName_; }
  bool dryRun() const { return options_.dryRun; }
  // Why a packet that was to be written loaded as a dry run ("P1.NET: read-only for this
  // account: nothing can be changed"); empty when it was not.
  const std::string& readOnlyLine() const { return readOnlyLine_; }
  uint16_t ownNode() const { return options_.ownNode; }
  common::BoardKind boardKind() const { return options_.boardKind; }
  const std::vector<OverlayWrite>& overlayWrites() const { return overlayLog_; }
  // The headers the last scan wrote (or, in a dry run, would have written), in order.
  const std::vector<OverlayWrite>& scanWrites() const { return scanWrites_; }
  // The last load wrote to the packet (placeholders, folded headers, growth); what it
  // did is in repairs(), one line each, in the words of the recovery lines.
  bool changedFile() const { return !repairs_.empty(); }
  const std::vector<std::string>& repairs() const { return repairs_; }
  // The last line the recovery showed (outcome of the last recovery), empty when none.
  const std::string& recoveryLine() const { return recoveryLine_; }
  // The line that tells what the last load repaired: its last recovery line, else its
  // last change; empty when it wrote nothing.
  std::string RepairLine() const;
  // The number of an item whose end the load could not read because another program held
  // the packet (it is still writing it): left out of the index, not deleted, for the
  // growth that follows to take in once it is whole.  0 when none.
  int32_t incompleteItem() const { return incompleteItem_; }
  // "Could not read the end of P1.NET: item #5 not yet complete"
  std::string IncompleteLine() const;
  // Entries first..first+count-1 in one read.
  void ReadEntries(int32_t first, int32_t count, std::vector<ItemIndex>& out);
  // The lock has been held since before the scan (ScanOptions::lockedScan) and nothing
  // was written since: the packet's items are byte for byte as indexed, but for the
  // headers of the overlay.
  bool UnchangedSinceScan() const {
    return heldSinceScan_ && writing_ > 0 && !headerWritten_ && !endRecovered_;
  }
  // With UnchangedSinceScan, the destination lists of two or more nodes as the scan read
  // them, in item order; `item` tells whose.
  struct ScannedList {
    int32_t item = 0;
    uint32_t first = 0, count = 0;  // in scannedListNodes()
  };
  const std::vector<ScannedList>& scannedLists() const { return scannedLists_; }
  const std::vector<uint16_t>& scannedListNodes() const { return scannedListNodes_; }

  files::FileAccess& files() { return files_; }
  common::UserIo& io() { return io_; }
  const common::Clock& clock() const { return clock_; }

 private:
  bool WritesPacket() const;
  bool OpenPacket(int number);
  bool OpenFiles();
  bool OpenIndex();
  bool TidyLeftover();
  bool MarkedSinceLoad();
  bool FindLeftover(int64_t size);
  void HoldForScan();
  bool StillLoaded();
  bool RunScan();
  bool ScanItems();
  bool WriteRepairs(int64_t sizeBefore, int64_t mtimeBefore);
  void LeaveIncompleteEnd();
  void Say(int line, std::string text);
  void ShowDeferred();
  bool Refuse(std::string_view text);
  void FailDiskFull();
  bool ReopenPacket();
  // Whether open file `number` is the file that was loaded (same device and inode).
  bool IsLoadedFile(int number) const;
  void ReadItem(int32_t n);
  // The counts of the editing operations: item n deleted by this load, or restored.
  void NoteDeleted(int32_t n);
  void NoteRestored(int32_t n);
  friend int32_t DeleteItem(LoadedPacket&, int32_t, int32_t, const std::function<bool(int32_t)>&);
  friend int32_t RestoreItem(LoadedPacket&, int32_t, int32_t);
  void StartWalk();
  void EndWalk();
  friend class ItemWalk;
  friend class ItemScanner;
  // A change the load made to the packet at `position`: noted, and with /LOG logged.
  void Repaired(int64_t position, const std::string& what);

  files::FileAccess& files_;
  common::UserIo& io_;
  const common::Clock& clock_;
  ScanOptions options_;
  std::string directory_, name_, indexName_, readOnlyLine_;
  int packetFile_ = 0, indexFile_ = 0;
  int32_t itemCount_ = 0, deletedFound_ = 0, deletedPending_ = 0, itemNumber_ = 0;
  CurrentItem current_;
  int64_t scannedSize_ = 0;
  int64_t writtenEnd_ = 0;           // where this load's own writes reached
  uint64_t device_ = 0, inode_ = 0;  // of the loaded file
  bool endRecovered_ = false;
  bool deferring_ = false;   // repairs of an unlocked scan wait in the overlay
  std::optional<Mark> leftover_;  // the first marked item of an unfinished rewrite met
  bool tidied_ = false;           // this load finished one already
  static constexpr int kMarkSearchSteps = 4096;
  int writing_ = 0;          // inside BeginWrite .. EndWrite
  bool heldSinceScan_ = false;  // see UnchangedSinceScan
  bool headerWritten_ = false;  // to the file by this load, since its scan began
  std::vector<ScannedList> scannedLists_;
  std::vector<uint16_t> scannedListNodes_;
  int firstBadAnswer_ = -1;  // the "load it anyway?" answer, not asked again on a rescan
  std::vector<std::pair<int64_t, std::string>> pendingRepairs_;
  std::vector<bool> ownDeletions_;
  std::vector<bool> othersMarked_;  // items found marked deleted by others since the load
  int64_t seenMtimeNs_ = 0;         // the file's modification time at the last look
  files::WorkFile indexGuard_;  // the index, unlinked should the process die by a signal
  CurrentItem spare_;           // ReadItem fills it and swaps it in, so buffers are reused
  static constexpr int32_t kEntryBlock = 512;
  std::vector<uint8_t> entryBlock_;  // entries entryFirst_.. as stored
  int32_t entryFirst_ = 0, entryCount_ = 0;
  std::unique_ptr<files::MappedReader> walker_;
  int walks_ = 0;
  IndexWriter* pendingIndex_ = nullptr;    // during the scan: entries not yet in the file
  ItemIndex keptEntry_;                    // ScanOptions::noIndex: the last item's entry
  std::map<int64_t, ItemHeader> overlay_;  // dry run: headers by position
  std::vector<OverlayWrite> overlayLog_;
  std::vector<OverlayWrite> scanWrites_;
  bool scanning_ = false;
  std::vector<std::string> repairs_;
  std::string recoveryLine_;
  // Where the scan's truncation placeholder stands over an item whose header is whole but
  // whose end is not there yet (0: none), and the item left out for it.
  int64_t incompleteAt_ = 0;
  int32_t incompleteItem_ = 0;
  // An unlocked scan's message lines, shown only once its repairs are taken: a scan the
  // lock then finds outdated is thrown away without a word.
  std::vector<std::pair<int, std::string>> deferredMessages_;
  size_t incompleteMessages_ = 0;  // deferred lines before the incomplete end's recovery
  int64_t overlayEnd_ = 0;  // dry run: file length including overlay growth
  // Where IndexGrowth last found bytes that are no item, so that it tells them once.
  int64_t growthDamagedAt_ = 0;
};

// Ends a write that BeginWrite granted, however the scope is left (or at End).
class WriteScope {
 public:
  explicit WriteScope(LoadedPacket& packet) : packet_(&packet) {}
  ~WriteScope() { End(); }
  WriteScope(const WriteScope&) = delete;
  WriteScope& operator=(const WriteScope&) = delete;
  void End() {
    if (packet_) packet_->EndWrite();
    packet_ = nullptr;
  }

 private:
  LoadedPacket* packet_;
};

// While alive, the packet's reads go through a sliding window (see above).
class ItemWalk {
 public:
  explicit ItemWalk(LoadedPacket& packet) : packet_(packet) { packet_.StartWalk(); }
  ~ItemWalk() { packet_.EndWalk(); }
  ItemWalk(const ItemWalk&) = delete;
  ItemWalk& operator=(const ItemWalk&) = delete;

 private:
  LoadedPacket& packet_;
};

// The index entry's age field for an item date: hours, or kAgeOverflow above 999.
uint16_t IndexAge(uint32_t date, uint32_t now);

}  // namespace torva::packet
