/*
 * The extraction writer: items of a loaded packet appended, one whole item per write, to
 * a text file, shared by the viewer's dialog and torva-pkt.  It draws nothing; it talks
 * to the user through the packet's common::UserIo (the abort tick) and the callbacks of
 * RangeHooks.
 *
 * OutputFile keeps the file that was there safe:
 *   - Overwrite writes a work file in the same directory and renames it over the target
 *     only in Commit, after syncing it; until then, and whenever the extraction fails or
 *     is given up (an error, a full disk, the program ending), the old file stays byte
 *     for byte and the work file is removed.  A new file is made the same way, so a
 *     cancelled extraction leaves no empty file behind.
 *   - Append adds to the file itself; a failed write is cut back to the last whole item,
 *     so what was there before and every item written whole stay.
 * Either way a file that already exists is first opened for writing (with the viewer's
 * locks) and refused when its first 24 bytes are an item header: it is a packet.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "common/user_io.h"
#include "extract/item_format.h"
#include "files/file_access.h"
#include "files/work_files.h"
#include "packet/scan.h"

namespace torva::extract {

enum class WriteMode { Append, Overwrite };

enum class OpenOutcome {
  Opened,
  CannotOpen,  // a directory, or FileAccess could not open it
  IsPacket,    // starts with what reads as an item header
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

  // `path` is a name FileAccess resolves (DOS or POSIX).
  OpenOutcome Open(const std::string& path, WriteMode mode);
  bool isOpen() const { return file_ != 0; }

  // One whole item; on failure (common::RunError) the file holds none of it.
  void Write(std::string_view bytes);
  // Makes the result durable: syncs, and for Overwrite renames the work file over the
  // target.  Throws common::RunError; the old file then stays as it was.
  void Commit();
  // Gives the extraction up: the work file is removed; an appended file keeps its whole
  // items.  Harmless when nothing is open.
  void Abandon();

 private:
  OpenOutcome Guard(const std::string& path);
  bool OpenWorkFile(const std::string& targetHost);

  files::FileAccess& files_;
  common::UserIo& io_;
  common::BoardKind kind_;
  WriteMode mode_ = WriteMode::Overwrite;
  int file_ = 0;
  std::string targetHost_, workHost_;
  files::WorkFile workGuard_;  // removed by the crash and signal handlers while it exists
  int64_t written_ = 0;        // bytes of whole items in the file (append: from its start)
};

struct RangeHooks {
  std::function<void(int32_t item)> showItem;   // before each item
  std::function<bool(int32_t item)> matches;    // "only matching"; empty: every item
  std::function<bool(int32_t item)> confirm;    // "Extract this item?"; empty: no question
  std::function<void(int32_t item)> badFormat;  // the item's text is not properly formatted
  // Turns an item's CP437 bytes into what the file takes; empty: unchanged.
  std::function<std::string(std::string bytes)> encode;
};

struct RangeResult {
  int32_t written = 0;
  int error = 0;  // the run-time error that stopped the range; 0 when it finished
};

// Items from..to (downwards when to < from) under the options; items that are not
// extractable are passed over silently.
RangeResult ExtractRange(packet::LoadedPacket& packet, OutputFile& out, int32_t from, int32_t to,
                         const Options& options, const std::string& networkName,
                         const RangeHooks& hooks = {});

}  // namespace torva::extract
