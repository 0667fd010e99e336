/*
 * The journal of a rewrite: a plan of the packet's new bytes, staged and synced beside
 * the packet before the packet itself is written, so that an ending at any moment of
 * the in-place write can be finished by the next load.
 *
 * A journal is "____JRNL-xxxxxx.TRV" in the packet's directory, made unnamed
 * (O_TMPFILE) and linked to its name once its header is synced, or where that cannot be
 * made, created under its name with O_EXCL; either way it is used only through the
 * descriptor that made it.  Its first block is a header naming the packet (device,
 * inode and file name) and the rewrite: the new bytes replace the packet from `start`
 * and end it at `newLength`; when the rewrite began the packet was `oldLength` long,
 * and `tailHash` is the hash of its bytes from newLength to oldLength, the bytes the
 * cut to newLength removes.  The header is written only once everything else is synced,
 * and carries its own hash, so a journal whose header does not read is one whose
 * rewrite never touched the packet.
 *
 * The new bytes are pieces in the order they take in the packet: bytes staged in the
 * journal (items whose bytes change, runs where little was dropped before them), or
 * runs of the packet's own bytes moved down (a kept byte never moves up).  The pass
 * writes the packet in steps; a step from X ends before the lowest byte of the packet
 * that any piece from X still reads, so it never writes over what it or a later step
 * reads, and redoing it is harmless.  Once a step's bytes are synced its end is synced
 * as the journal's checkpoint (two slots, alternating, so a torn one leaves the one
 * before it).
 *
 * Every step happens under the packet's whole-file lock, so a journal that names a
 * packet whose lock one holds belongs to a rewrite that ended: FinishRewrites completes
 * it.  The pass never writes from newLength on, so those bytes tell how far the rewrite
 * got: still there (the hash matches), the cut was not made, and the pass is redone
 * from the checkpoint, and whatever another program appended since is moved down after
 * it; gone, the packet is the new one (perhaps appended to since), and only the journal
 * is removed.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "files/safe_replace.h"

namespace torva::packet {

inline constexpr const char* kJournalPrefix = "____JRNL-";
inline constexpr const char* kJournalSuffix = ".TRV";
// The header's block, then the checkpoints' block, then the staged bytes.
inline constexpr int64_t kJournalDataOffset = 8192;
// Bytes kept where fewer than this were dropped before them are staged in the journal:
// moving them in the packet would take a synced step for every gap's worth of bytes.
inline constexpr int64_t kMoveFromGap = int64_t{256} << 10;

// One piece of the new bytes: `length` bytes at `destination` of the packet, from
// `source`: an offset of the packet (a run moved down), or of the staged bytes.
struct JournalPiece {
  int64_t source = 0, destination = 0, length = 0;
  bool staged = false;
};

struct JournalHeader {
  uint64_t device = 0, inode = 0;
  int64_t start = 0, newLength = 0, oldLength = 0;
  uint64_t tailHash = 0;
  int64_t staged = 0;  // bytes staged after kJournalDataOffset
  std::string name;    // the packet's file name
};

// A hash of count bytes of fd from a 0-based offset; throws common::RunError on a read error.
// Journals of the earlier layout hashed with the narrow hash (wide false).
uint64_t HashRange(int fd, int64_t offset, int64_t count, bool wide = true);

// A journal being written by this rewrite.
class Journal {
 public:
  Journal() = default;
  ~Journal();
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;

  // Makes a new journal in a directory ("" or ending in '/'); false when it cannot.  The
  // journal is held (flock) for as long as this object has it.
  bool Create(const std::string& directory);
  int fd() const { return file_.fd(); }
  const std::string& path() const { return file_.path(); }  // "" until Commit, when made unnamed
  // Writes the pieces after the staged bytes and syncs them, writes the header and syncs
  // it, gives the journal its name and syncs the directory.
  void Commit(const JournalHeader& header, const std::vector<JournalPiece>& pieces);
  // The pass: writes the pieces into the packet from `done` (an offset of the packet) in
  // steps, each synced and then recorded as the checkpoint; beforeStep(offset) comes
  // before each step.  The packet's bytes are synced at the end, before any cut.
  void Pass(int packetFd, const std::function<void(int64_t)>& beforeStep = {});
  // From now on an ending leaves the journal for the next load, which completes it.
  void Keep() { file_.Keep(); }
  // Removes the journal and syncs the directory (after the rewrite, or before it began).
  void Remove() { file_.Remove(); }

 private:
  files::StagedFile file_;  // unnamed, or removed by a crash signal, while the packet is untouched
  JournalHeader header_;
  std::vector<JournalPiece> pieces_;
};

// Whether a journal in the directory (without taking any lock) names the packet open on
// packetFd under `name`: a load that finds none needs no lock.
bool HasJournalFor(const std::string& directory, const std::string& name, int packetFd);

// With the packet's whole-file lock held on packetFd (open for reading and writing):
// completes or removes every journal of this packet in the directory, and removes dead
// journals that never got a header.  One line for each journal, in the words of the
// recovery lines; throws common::RunError when the packet cannot be written.
std::vector<std::string> FinishRewrites(const std::string& directory, const std::string& name,
                                        int packetFd);

}  // namespace torva::packet
