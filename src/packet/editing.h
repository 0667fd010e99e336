/*
 * Editing a loaded packet.  DeleteItem and RestoreItem rewrite single headers in place
 * (one positioned write each, under the packet's lock, each header first checked to be
 * as loaded), so nothing moves and every deletion since the load can be taken back from
 * the index.  Rewrite packs the kept items from position 1 into the packet's own file,
 * so that a board program that opened the packet before (waiting for its lock or not)
 * writes into the rewritten packet.  Under the lock it checks that the packet is the one
 * loaded and writes the new packet in the order of packet/in_packet.h: the new bytes
 * staged at the end as the text of a deleted item, the dropped items marked, then single
 * header switches with a sync after each, so that every state an ending (a kill, a
 * crash, a power loss) can leave is a packet that any reader reads whole, and the next
 * load finishes what is left.  Afterwards the packet is no longer loaded.
 *
 * Deletions given in RewriteOptions are applied in the copy only.  Runs of items that
 * leave the rewrite unchanged are copied by the kernel (copy_file_range) on file systems
 * that clone or copy on the server; elsewhere through the read window and 1 MiB writes,
 * which measured faster there.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "packet/in_packet.h"
#include "packet/scan.h"

namespace torva::packet {

// The search form's test of an item, for DeleteItem's "only matching".
using ItemFilter = std::function<bool(int32_t item)>;
// Whether the loaded node list knows a node; empty when no node list is loaded.
using NodeKnown = std::function<bool(uint16_t node)>;

// Number of items newly deleted / restored.  from may be larger than to.
int32_t DeleteItem(LoadedPacket& packet, int32_t from, int32_t to,
                   const ItemFilter& onlyMatching = {});
int32_t RestoreItem(LoadedPacket& packet, int32_t from, int32_t to);
// Truncating at an item deletes it and every item after it.
int32_t TruncateAt(LoadedPacket& packet, int32_t item);

// The steps of a rewrite, in order (packet/in_packet.h).
enum class RewriteStep { Reserve, Stage, Mark, Switch, MoveDown, Cut };

// Points where a test can make the rewrite fail as a crash or a full disk would.
class RewriteHooks {
 public:
  virtual ~RewriteHooks() = default;
  // Before each step begins; may throw anything.
  virtual void AtStep(RewriteStep /*step*/) {}
  // Before each write of the staged copy (offset into the new bytes); may throw.
  virtual void BeforeWrite(int64_t /*offset*/, size_t /*count*/) {}
  // Whether runs of unchanged items go by copy_file_range; given whether the file system
  // is one where that is the faster copy.
  virtual bool DirectCopy(bool fileSystemClones) { return fileSystemClones; }
};

// Items from..to, in either direction.
struct ItemRange {
  int32_t from = 0, to = 0;
};

struct RewriteOptions {
  bool dropBadNode = true;  // DROP_BAD_NODE
  NodeKnown nodeKnown;      // empty: every destination is kept
  uint16_t ownNode = 0;     // this system, kept whatever the node list says
  // Items left out as if deleted; the packet itself is never marked.
  std::vector<ItemRange> deletions;
  RewriteHooks* hooks = nullptr;
};

enum class RewriteOutcome {
  Rewritten,   // the packet holds the kept items (and what was appended since the load)
  Removed,     // nothing was kept nor appended; the packet file is gone
  NotStarted,  // the lock could not be had; still loaded, unchanged
  Changed,     // the packet is not the one loaded: nothing written, no longer loaded
  DiskFull,    // unchanged, no longer loaded
  Failed,      // another error, reported; unchanged and still loaded
  Unfinished,  // a failure (told, reported) once the rewrite had marked items: the packet
               // is valid with deleted items left, which the next load cleans up; no
               // longer loaded
};

struct RewriteResult {
  RewriteOutcome outcome = RewriteOutcome::NotStarted;
  int64_t size = 0;   // of the new packet
  int64_t start = 0;  // its first byte that changed (0-based); -1 when none did
  int32_t kept = 0;
  std::vector<int32_t> dropped;     // item numbers left out
  int32_t destinationsDropped = 0;  // unknown nodes removed from kept items
  int32_t unknownOnly = 0;          // items left out only for their unknown destinations
  int64_t remaining = -1;           // Unfinished: deleted items the packet holds (-1: unknown)
};

// The work files that rewrites of earlier versions renamed over packets: prefix, six
// unique characters, suffix.  Dead ones are still removed.
inline constexpr const char* kWorkFilePrefix = "____TEMP-";
inline constexpr const char* kWorkFileSuffix = ".TRV";

RewriteResult Rewrite(LoadedPacket& packet, const RewriteOptions& options = {});
// The same, with the result filled as the rewrite goes: a caller whose UserIo ends the
// run from ReportError still learns how far it got.
void Rewrite(LoadedPacket& packet, const RewriteOptions& options, RewriteResult& result);
// What a rewrite that ended once it had marked items tells: the packet is valid, with
// `remaining` deleted items (-1: not known) that the next load or rewrite removes.
std::string UnfinishedRewriteLine(const std::string& name, int64_t remaining);

// Whether a rewrite keeps a destination.  System 0 and the own node are this system
// (WWIV writes its analysis mail and areafix replies to system 0), which the node list
// need not name, so DROP_BAD_NODE never drops them.
bool KeepsDestination(const RewriteOptions& options, uint16_t node);

// How many items a rewrite with these options would leave out because none of their
// destinations is known, although they are not deleted: what the rewrite's warning
// must add to the deleted items.  0 when DROP_BAD_NODE is off or no node list is given.
int32_t CountUnknownOnly(LoadedPacket& packet, const RewriteOptions& options);

}  // namespace torva::packet
