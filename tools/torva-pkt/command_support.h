// What every torva-pkt command stands on: the failure that ends a command with its exit
// status, the private directory that keeps a read-only command's index away from the
// board, the guard that turns failures into one line on standard error, the reading of
// item ranges and file names from the command line, and the services of a command over a
// board directory.
#pragma once

#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "batch_io.h"
#include "board/board.h"
#include "common/clock.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "files/work_files.h"
#include "packet/editing.h"

namespace torva::pkt {

// Ends a command: `what` goes to standard error after "torva-pkt: ", `status` is the exit.
struct Failure : std::runtime_error {
  Failure(int status, const std::string& what) : std::runtime_error(what), status(status) {}
  int status;
};

// A private directory for a dry run's index, removed with its contents; registered so
// that a closed pipe or a crash removes it too.
class ScratchDir {
 public:
  ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return dir_.path(); }

 private:
  files::PrivateDirectory dir_{"torva-pkt"};
};

// Runs a command body, turning failures into one line on standard error and an exit status.
int Guard(const std::function<int()>& body);

// CP437 text as UTF-8 for a listing, control codes as their glyphs.
std::string Shown(std::string_view cp437);

// "1 item", "3 items".
std::string Plural(int64_t n, std::string_view word);

// How often a walk over the items looks for an interrupt.
constexpr int32_t kTickItems = 1024;

// Item numbers "12" or "3-7" (either way round), as --delete and --items take them;
// Failure(2) for anything else.
packet::ItemRange ParseItemRange(const std::string& text);

// A file named on the command line is where the shell says, not below --board; a DOS path
// ("C:\WWIV\NET\BBSDATA.NET") is left to the board's path mapping.
std::string FromShell(const std::string& file);

// The services a board command runs on, over the board in `dir`.
struct BoardSession {
  explicit BoardSession(const std::string& dir) : resolver(dir), files(io, resolver) {
    resolver.LoadDriveMapFromEnvironment();
  }
  BatchIo io{false, true};
  common::RealClock clock;
  files::PathResolver resolver;
  files::FileAccess files;
};

// The BOARD_KIND setting of the board's TORVA.INI (or WWIV.INI), read quietly.
common::BoardKindSetting BoardKindSetting(BoardSession& s);

// The board's kind as the viewer decides it (TORVA_BOARD_KIND, then BOARD_KIND in the
// board's TORVA.INI, then config.json in the board directory), in an otherwise empty
// config; Failure(2) when TORVA_BOARD_KIND names no kind.
board::BoardConfig BoardKindOf(BoardSession& s);

// The board's configuration (CONFIG.DAT, or config.json on a WWIV 5 board), its kind
// decided as BoardKindOf does; nothing when it cannot be read (the reason is on standard
// error).
std::optional<board::BoardConfig> ReadBoardConfig(BoardSession& s);

// The network of the board's network list that `which` names, by its number (from 1) or
// its name (case ignored), with its number and how many the list holds; nothing, with
// the reason on standard error, when the list cannot be read or has no such network.
struct BoardNetworkChoice {
  board::NetworkEntry network;
  int number = 0;
  size_t networks = 0;
};
std::optional<BoardNetworkChoice> BoardNetwork(BoardSession& s, const board::BoardConfig& config,
                                               const std::string& which);

}  // namespace torva::pkt
