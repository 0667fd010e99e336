/*
 * The packet as its own journal.  A rewrite keeps everything it needs to go on after an
 * ending inside the packet, as deleted items (main type 65535, which every reader of a
 * packet passes over) whose other header fields mark them as TORVA's.  No file beside the
 * packet is trusted, so none can be planted, be unreadable to another account, or be left
 * behind.
 *
 * E0 is the packet's length when the rewrite takes it, P the first item it changes
 * (whose header lies within one 4 KiB block of the disk), N the new bytes from P on, and
 * T = E0 + kRecordItem where N is staged:
 *
 *   [0, P)    the items before P; never written
 *   E0        the record item: deleted, marked, its text the record (kRecordText bytes:
 *             E0, P, the length of N, an ItemsHash of N) followed by the staged copy of N; it
 *             ends at T + |N|
 *   P         once switched, the span: deleted, marked, ending at T, so that a reader
 *             goes from P straight on to the staged copy
 *   P + |N|   once moved down, the tail: deleted, marked, ending at T + |N|
 *
 * The invariants (cited by the crash tests as I1..I4):
 *   I1  Each step ends with a sync, and every state the file can be in between two syncs,
 *       whichever of the step's writes reached the disk, reads from byte 0 as whole items:
 *       the old packet's live items or the new one's, each once and in order, deleted
 *       items between them, what other programs appended after them.
 *   I2  A write that changes what a reader meets is one header, within one disk block.
 *   I3  Bytes a reader may meet are never written but by such a header write; everything
 *       else is written where no reader looks (beyond the end, inside a deleted item).
 *   I4  Nothing written before the items are marked (step Mark) changes a reader's view
 *       of the old packet, so until then cutting the file back to E0 undoes it all.
 *
 * The steps: Reserve (disk room for the record item), Stage (the record item at E0, the
 * file made T + |N| long, N copied to T, the record completed), Mark (the items dropped
 * marked deleted where they stand), Switch (the span's header at P), MoveDown (the tail's
 * header at P + |N| and N, but for its first header, copied to P + 24), Switch back (N's
 * first header at P) and Cut (the file cut to P + |N|).
 *
 * A load that meets a marked item finishes the rewrite under the packet's lock when the
 * bytes it depends on are as the rewrite left them (the record's own hash, the hash of N
 * but for the items' main types, which board programs mark); items appended since move
 * down into the rewrite's deleted item where they fit.  Otherwise the marked items stay,
 * as the deleted items they are.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "packet/item_header.h"

namespace torva::packet {

inline constexpr int64_t kRecordText = 96;
inline constexpr int64_t kRecordItem = kItemHeaderSize + kRecordText;
inline constexpr int64_t kDiskBlock = 4096;

enum class MarkKind : uint16_t { Record = 1, Span = 2, Tail = 3 };

// What a marked header says: its kind, the rewrite it belongs to, and where that
// rewrite's record item starts (0-based).
struct Mark {
  MarkKind kind = MarkKind::Record;
  uint32_t id = 0;
  int64_t record = 0;
};

// A deleted header of `length` text bytes, marked as TORVA's.
ItemHeader MarkedHeader(const Mark& mark, int64_t length);
// Whether a header is one of TORVA's marked ones, and what it says.
bool MarkOf(const ItemHeader& header, Mark& mark);

struct RewriteRecord {
  uint32_t id = 0;
  int64_t at = 0;        // E0: the record item's place
  int64_t switchAt = 0;  // P
  int64_t newBytes = 0;  // |N|
  uint64_t hash = 0;     // of N as staged
  bool staged = false;   // N and its hash are complete
  int64_t staging() const { return at + kRecordItem; }  // T
  int64_t end() const { return staging() + newBytes; }
};
std::array<uint8_t, kRecordText> EncodeRecord(const RewriteRecord& record);
bool DecodeRecord(const uint8_t* bytes, RewriteRecord& record);

// Whether count bytes at a 0-based offset lie within one disk block.
inline bool WithinBlock(int64_t offset, int64_t count = kItemHeaderSize) {
  return offset / kDiskBlock == (offset + count - 1) / kDiskBlock;
}

// A hash of bytes, fed in pieces.
class BytesHash {
 public:
  void Add(const uint8_t* data, size_t count);
  uint64_t Final() const;

 private:
  // Eight lanes that do not wait on each other: the hash keeps up with the copy.
  uint64_t lanes_[8] = {0x9E3779B97F4A7C15ull, 0xC2B2AE3D27D4EB4Full, 0x165667B19E3779F9ull,
                        0x27D4EB2F165667C5ull, 0x85EBCA77C2B2AE63ull, 0xFF51AFD7ED558CCDull,
                        0xC4CEB9FE1A85EC53ull, 0x94D049BB133111EBull};
  uint8_t carry_[64] = {};
  size_t carried_ = 0;
  uint64_t total_ = 0;
  void Block(const uint8_t* p);
};
// A hash of bytes that are whole items, fed in pieces, in which each item's main type
// does not count: the marks a board program makes (main type 65535) leave it as it was,
// any other change does not.
class ItemsHash {
 public:
  void Add(const uint8_t* data, size_t count);
  uint64_t Final() const { return bytes_.Final(); }

 private:
  BytesHash bytes_;
  int64_t at_ = 0, nextHeader_ = 0;
  uint8_t header_[24] = {};
  size_t filled_ = 0;
};
uint64_t HashOfItems(int fd, int64_t offset, int64_t count);

// The steps after staging, on the packet open on fd under its whole-file lock; each
// ends with a checked sync and throws common::RunError on a failure.
void SwitchToStaged(int fd, const RewriteRecord& record);
void MoveDown(int fd, const RewriteRecord& record);
void CutAfterMove(int fd, const RewriteRecord& record);

// A load's finishing of what a rewrite left, with the packet's lock held on fd (open for
// reading and writing).  `found` is the first marked header the load met.  The lines say
// what was done, in the words of the recovery lines; `changed` tells that the packet was
// written (it must then be scanned again).
std::vector<std::string> FinishLeftover(int fd, const std::string& name, const Mark& found,
                                        bool& changed);
// What a load that may not write says of such leftovers, once.
std::string LeftoverLine(const std::string& name);

}  // namespace torva::packet
