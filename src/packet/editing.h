/*
 * Editing a loaded packet.  DeleteItem and RestoreItem rewrite single headers in place
 * (one positioned write each), so nothing moves and every deletion since the load can
 * be taken back from the index.  Rewrite builds a new packet of the kept items packed
 * from position 1 in a work file of its own, syncs it and renames it over the packet in
 * one step, so that at every moment the packet on disk is either the old one byte for
 * byte or the new one.  Afterwards the packet is no longer loaded.
 *
 * The work file is "____TEMP-xxxxxx.TRV" in the packet's directory, a name made unique
 * when it is created (so two rewrites in one directory never share one, and the rename
 * stays within one file system); a rewrite removes its own work file, and otherwise only
 * one that a killed rewrite left: held by no one and unchanged for ten minutes.
 *
 * Deletions given in RewriteOptions are applied in the copy only: a batch rewrite
 * never writes into the packet it replaces.  Runs of items that leave the rewrite
 * unchanged are copied by the kernel (copy_file_range) on file systems that clone or
 * copy on the server; elsewhere through a mapped read and 1 MiB writes, which measured
 * faster there.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// Points where a test can make the rewrite fail as a crash or a full disk would.
class RewriteHooks {
 public:
  virtual ~RewriteHooks() = default;
  // Before the work file is made; may throw common::RunError (it cannot be made).
  virtual void BeforeWorkFile() {}
  // Before each write to the work file (offset 0-based); may throw common::RunError.
  virtual void BeforeWrite(int64_t /*offset*/, size_t /*count*/) {}
  // Whether runs of unchanged items go by copy_file_range; given whether the file system
  // is one where that is the faster copy.
  virtual bool DirectCopy(bool fileSystemClones) { return fileSystemClones; }
  // After the work file is synced, before it replaces the packet; may throw anything.
  virtual void BeforeRename(const std::string& /*workFile*/) {}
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
  Rewritten,   // the packet holds the kept items
  Removed,     // nothing was kept; the packet file is gone
  NotStarted,  // the work file could not be made; still loaded, unchanged
  DiskFull,    // unchanged, no longer loaded
  Failed,      // another error, reported; unchanged and still loaded
};

struct RewriteResult {
  RewriteOutcome outcome = RewriteOutcome::NotStarted;
  int64_t size = 0;  // of the new packet
  int32_t kept = 0;
  std::vector<int32_t> dropped;     // item numbers left out
  int32_t destinationsDropped = 0;  // unknown nodes removed from kept items
  int32_t unknownOnly = 0;          // items left out only for their unknown destinations
};

// The work files of rewrites: prefix, six unique characters, suffix.
inline constexpr const char* kWorkFilePrefix = "____TEMP-";
inline constexpr const char* kWorkFileSuffix = ".TRV";

RewriteResult Rewrite(LoadedPacket& packet, const RewriteOptions& options = {});

// Whether a rewrite keeps a destination.  System 0 and the own node are this system
// (WWIV writes its analysis mail and areafix replies to system 0), which the node list
// need not name, so DROP_BAD_NODE never drops them.
bool KeepsDestination(const RewriteOptions& options, uint16_t node);

// How many items a rewrite with these options would leave out because none of their
// destinations is known, although they are not deleted: what the rewrite's warning
// must add to the deleted items.  0 when DROP_BAD_NODE is off or no node list is given.
int32_t CountUnknownOnly(LoadedPacket& packet, const RewriteOptions& options);

}  // namespace torva::packet
