/*
 * The extraction writer: items of a loaded packet appended to a text file, shared by the
 * viewer's dialog and torva-pkt.  Whole items are gathered in a buffer and written a
 * megabyte at a time by a thread of the writer's own, so that the next items are made
 * while the last ones are written; the range reads its items through the packet's
 * mapping (an ItemWalk).  It draws nothing; it talks to the user through the packet's
 * common::UserIo (the abort tick) and the callbacks of RangeHooks.
 *
 * OutputFile keeps the file that was there safe:
 *   - Overwrite writes a work file in the same directory and renames it over the target
 *     only in Commit, after syncing it; until then, and whenever the extraction fails or
 *     is given up (an error, a full disk, the program ending), the old file stays byte
 *     for byte and the work file is removed.  A new file is made the same way, so a
 *     cancelled extraction leaves no empty file behind.
 *   - Append adds to the file itself; a failed write is cut back to the last whole item,
 *     so what was there before and every item written whole stay (a failed buffer is
 *     written again item by item, so that as many whole items as fit are kept; the part
 *     of an item too long to hold that was written already is cut off).
 * Either way a file that already exists is first opened for writing (with the viewer's
 * locks) and refused when its first 24 bytes are an item header: it is a packet.  The
 * target is a regular file or a new name; a link is followed to the file it names.
 */
#pragma once

#include <sys/stat.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "common/user_io.h"
#include "extract/item_format.h"
#include "files/file_access.h"
#include "files/safe_replace.h"
#include "packet/scan.h"

namespace torva::extract {

enum class WriteMode { Append, Overwrite };

enum class OpenOutcome {
  Opened,
  CannotOpen,  // FileAccess could not open it, or no work file could be made
  IsPacket,    // starts with what reads as an item header
  NotRegular,  // a directory, a device, a FIFO or a socket (OutputFile::refusedKind)
  Planted,     // reached through a name someone else planted (OutputFile::refusedLink)
  Dangling,    // a symbolic link to no file: no new name, so only written when allowed
};

// Whether the first bytes of a file make it a packet: a compressed packet's magic, or a
// first item header that the scan's validity rules for the board kind accept (their
// reason goes to `log`).
bool LooksLikePacket(std::string_view firstBytes, int64_t fileSize, std::string_view name,
                     common::UserIo* log, common::BoardKind kind = common::BoardKind::Dos);

class OutputFile {
 public:
  // `kind` is the board's, whose packets the file must not be.
  OutputFile(files::FileAccess& files, common::UserIo& io,
             common::BoardKind kind = common::BoardKind::Dos)
      : files_(files), io_(io), kind_(kind) {}
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // `path` is a name FileAccess resolves (DOS or POSIX).  A symbolic link to no file is
  // written (the file it names made) only with `dangling`.
  OpenOutcome Open(const std::string& path, WriteMode mode, bool dangling = false);
  bool isOpen() const { return file_ != 0; }
  // After NotRegular: "a directory", "a device", "a FIFO" or "a socket".
  std::string_view refusedKind() const { return refusedKind_; }
  // After Planted: the link and why, "X is a symbolic link of another user".
  const std::string& refusedLink() const { return refusedLink_; }

  // One whole item, into the buffer; a full buffer is written.  On failure
  // (common::RunError) the file holds whole items only, wholeItems() of them.
  void Write(std::string_view bytes);
  // The same made in place: the item is appended to ItemBuffer(), then EndItem() takes it.
  std::string& ItemBuffer();
  void EndItem();
  // A full buffer is written before its item is whole (an item too long to hold); an
  // item that then fails or is given up is cut off again, so the file holds whole items.
  void SpillPart();
  // Writes the buffer; the same failure as Write.
  void Flush();
  // Items written whole into the file since Open.
  int64_t wholeItems() const { return wholeItems_; }
  // Makes the result durable: writes the buffer, syncs, and for Overwrite renames the work
  // file over the target.  Throws common::RunError; the old file then stays as it was.
  void Commit();
  // Gives the extraction up: the work file is removed; an appended file keeps its whole
  // items, the buffered ones too as far as they can be written.  Harmless when nothing
  // is open.
  void Abandon();

 private:
  // Whole items and where each ends.
  struct Chunk {
    std::string bytes;
    std::vector<size_t> ends;
    void Clear() {
      bytes.clear();
      ends.clear();
    }
  };

  OpenOutcome Guard(const std::string& path, struct stat& old);
  bool OpenWorkFile(const struct stat* old);
  // Hands the filled chunk to the writer thread, once it has written the one before.
  void Hand();
  // Waits for the writer thread's chunk; on its failure keeps what fits and throws.
  void Wait();
  void Salvage(int error);
  void CutToWhole();
  void StopWriter();
  void WriterLoop();

  files::FileAccess& files_;
  common::UserIo& io_;
  common::BoardKind kind_;
  WriteMode mode_ = WriteMode::Overwrite;
  int file_ = 0;
  std::string targetHost_;
  files::SafeReplace work_;  // Overwrite: the work file, file_ its numbered duplicate
  int64_t written_ = 0;      // bytes in the file (append: from its start)
  int64_t wholeEnd_ = 0;     // where its last whole item ends
  int64_t wholeItems_ = 0;
  Chunk filling_;  // items not yet handed to the writer
  // Shared with the writer thread, under mutex_: the chunk it writes at written_.
  std::thread writer_;
  std::mutex mutex_;
  std::condition_variable changed_;
  Chunk writing_;
  int writerFd_ = -1;
  bool busy_ = false, stop_ = false;
  int writeErrno_ = 0;
  std::string_view refusedKind_;
  std::string refusedLink_;
};

struct RangeHooks {
  std::function<void(int32_t item)> showItem;   // before each item
  std::function<bool(int32_t item)> matches;    // "only matching"; empty: every item
  std::function<bool(int32_t item)> confirm;    // "Extract this item?"; empty: no question
  std::function<void(int32_t item)> badFormat;  // the item's text is not properly formatted
  // Turns an item's CP437 bytes into what the file takes; empty: unchanged.  A long
  // item's bytes come in pieces, each cut after a byte that is no CR.
  std::function<std::string(std::string bytes)> encode;
};

struct RangeResult {
  int32_t written = 0;  // items in the file whole (or in its buffer, on success)
  int error = 0;        // the run-time error that stopped the range; 0 when it finished
};

// Items from..to (downwards when to < from) under the options; items that are not
// extractable are passed over silently.
RangeResult ExtractRange(packet::LoadedPacket& packet, OutputFile& out, int32_t from, int32_t to,
                         const Options& options, const std::string& networkName,
                         const RangeHooks& hooks = {});

}  // namespace torva::extract
