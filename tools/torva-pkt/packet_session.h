// The one way every torva-pkt command goes from a path on its command line to a loaded
// packet: the path checked as the shell gave it, then one scan as the viewer makes it
// (holding no lock), and one wording for whatever stops it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch_io.h"
#include "board/board.h"
#include "command_support.h"
#include "common/board_kind.h"
#include "common/clock.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "packet/scan.h"

namespace torva::pkt {

// A packet file named on the command line: its directory (ending in "/") and name as the
// scan opens them, the path as given, for messages, and the kind of board it is on.
struct PacketFile {
  std::string dir, name, shown;
  common::BoardKind kind = common::BoardKind::Dos;
};

// Failure(2) when the path is no regular file, or one that the board's path mapping
// would read as another file (a backslash or a drive letter in the name).
PacketFile ResolvePacket(const std::string& path);

// The kind of board whose rules judge a packet in `dir`, read as BoardKindOf reads it
// for the board around the packet: its directory, or the one above it (where a board
// keeps its network directories), whichever nearer has a config.json or CONFIG.DAT, else
// the packet's directory itself.  So TORVA_BOARD_KIND, then that board's BOARD_KIND
// setting, then its config.json; DOS for a packet on no board.  Failure(2) for a value
// of TORVA_BOARD_KIND that names no kind.
common::BoardKind PacketBoardKind(const std::string& dir);
// The same for a packet's path as the shell gave it (which need not exist yet).
common::BoardKind PacketPathKind(const std::string& path);
// The directory of the board around a packet in `dir` (as PacketBoardKind finds it);
// nothing for a packet on no board.
std::optional<std::string> PacketBoardDir(const std::string& dir);
// The network of the board around the packet (as PacketBoardKind finds the board) whose
// directory holds it; nothing for a packet on no board or outside its networks.
std::optional<board::NetworkEntry> PacketNetwork(const PacketFile& file);
// The kind TORVA_BOARD_KIND sets, nothing for AUTO or unset; Failure(2) for another value.
std::optional<common::BoardKind> ForcedBoardKind();

enum class LoadMode {
  ReadOnly,  // a dry run, its index in a private directory: nothing on disk changes
  Report,    // a dry run that keeps no index (ScanOptions::noIndex): items read as told
  Repair,    // the scan's repairs are written into the packet, as the viewer's loading does
  Rewrite,   // for a rewrite: open for writing, and nothing written by the load
  // Rewrite, the lock taken before the scan when it is free: for a rewrite that follows
  // the load at once
  RewriteAtOnce,
};

// The services a packet command runs on, owned together.
class PacketSession {
 public:
  // `yes` answers loading's questions; `echo` copies progress and notices to stderr.
  PacketSession(bool yes, bool echo);

  // Scans the packet; Failure(2) "PATH: why" when it cannot be loaded.  A session that
  // does not echo tells the load's damage once on standard error (unless tellDamage is
  // off), as check words it, whatever the command prints.
  void Load(const PacketFile& file, LoadMode mode, uint16_t node = 0,
            std::function<void(int32_t)> onIndexed = {});

  // The last load's damage, one line each as check lists it ("invalid: ...", "recovery:
  // ...", the headers it writes or would write, the growth of the file); none when clean.
  const std::vector<std::string>& damage() const { return damage_; }
  bool tellDamage = true;

  BatchIo io;
  common::RealClock clock;
  files::PathResolver resolver{"."};
  files::FileAccess files;

 private:
  std::unique_ptr<ScratchDir> scratch_;  // outlives the packet, which removes its index
  bool echo_;
  std::vector<std::string> damage_;

 public:
  packet::LoadedPacket packet;
};

}  // namespace torva::pkt
