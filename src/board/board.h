/*
 * The board as the program finds it: its kind (DOS or WWIV 5), the three fields it takes
 * from WWIV's CONFIG.DAT (on a WWIV 5 board the directories of config.json), the network
 * list (networks.json on a WWIV 5 board that has one, else NETWORKS.DAT, or one implicit
 * network when the data directory only holds a BBSDATA.NET), and the packet files of
 * every network (FindPacks).
 *
 * Paths stay in the form WWIV wrote them: DOS paths ("C:\WWIV\NET\") from a board copied
 * from DOS, relative or absolute POSIX paths ("data/", "/srv/bbs/net/") from a WWIV 5
 * board; every directory ends in its own separator, and files::PathResolver maps both onto
 * the host when a file is opened.  Network numbers are 1-based; the packet table is
 * in the order the picker offers it.
 */
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/board_kind.h"
#include "common/user_io.h"
#include "files/file_access.h"

namespace torva::board {

inline constexpr uint32_t kConfigMinSize = 956;  // through the node number at 954
inline constexpr int kNetworkRecordSize = 100;
inline constexpr int kMaxNetworks = 255;  // a packet entry keeps its network in one byte
inline constexpr uint32_t kMinPacketSize = 24;

// Records in a file of `size` bytes: the size over the record length rounded to the
// nearest whole number (a half to the even one); nothing when that differs from the
// quotient with the remainder dropped, which is how WWIV's record files show damage.
std::optional<uint32_t> RecordCount(uint64_t size, uint32_t recordSize);

// A directory made usable for appending a file name.  A POSIX path ("data", "/srv/bbs")
// gets a "/" appended; a DOS path gets a "\" unless it ends in ":" or "\", and, when
// it has no drive, the drive of `currentDir` if that has one (never on Linux).
// An empty directory stays empty (the current directory).
std::string NormaliseDir(std::string_view dir, std::string_view currentDir);
// A network directory: its separator appended when missing; empty stays empty.
std::string WithSeparator(std::string_view dir);
bool IsPosixPath(std::string_view dir);

// The fields of CONFIG.DAT the program uses (ViewerState gets them at start-up).
struct BoardConfig {
  std::string dataDir;      // offset 204, normalised
  std::string gfilesDir;    // offset 123, normalised
  uint32_t systemNode = 0;  // offset 954; 0 on a WWIV 5 board
  common::BoardKind kind = common::BoardKind::Dos;
  // What decided the kind: "config.json" or "CONFIG.DAT" (the board's files),
  // "BOARD_KIND" (TORVA.INI) or "TORVA_BOARD_KIND" (the environment).
  std::string kindReason = "CONFIG.DAT";
};

inline constexpr std::string_view kBoardKindVariable = "TORVA_BOARD_KIND";

// The kind of the board in the resolver's board directory: `environment` (the value of
// TORVA_BOARD_KIND, null when unset) over the BOARD_KIND setting over the board's files
// (config.json there makes a WWIV 5 board).  Sets config.kind and config.kindReason;
// false when `environment` names no kind (AUTO, DOS or WWIV5).
bool ChooseBoardKind(const files::FileAccess& files, common::BoardKindSetting setting,
                     const char* environment, BoardConfig& config);

enum class ConfigOutcome { Read, Missing, Corrupt };

// Reads the board's configuration with its console lines: "CONFIG.DAT" in the board
// directory, or "config.json" on a WWIV 5 board (config.kind).  Missing and Corrupt have
// been reported on the console; start-up then ends with exit code 1.
ConfigOutcome ReadConfig(files::FileAccess& files, common::UserIo& io, std::string_view currentDir,
                         BoardConfig& config);

// One record of NETWORKS.DAT.
struct NetworkEntry {
  uint8_t type = 0;
  std::array<uint8_t, 16> nameField{};  // as stored; the packet sort uses these bytes
  std::string name;                     // up to the first NUL
  std::string directory;                // ending in its separator
  uint16_t node = 0;                    // this board's node number in the network
  // networks.json's "type" ("wwivnet", "ftn"); empty for a NETWORKS.DAT record.
  std::string typeName;

  // An FTN network of WWIV 5: its directory holds WWIV packets (local.net, s32765.net,
  // dead.net) beside the FidoNet files, but no node list.
  bool Ftn() const { return typeName == "ftn"; }

  static NetworkEntry Decode(const uint8_t* bytes);
  // Writes name and directory as given (the builder decides their form).
  void Encode(uint8_t* bytes) const;
  static NetworkEntry Make(std::string_view name, std::string_view directory, uint16_t node,
                           uint8_t type = 0);
};

// A network of networks.json that holds no WWIV packets ("internet", "news"), so it is not
// searched.
struct OtherNetwork {
  std::string name, type, directory;
};

// One packet file found in a network directory.
struct PacketEntry {
  uint8_t network = 0;  // 1-based; 0 marks a file found unreadable
  std::string name;     // as on disk, without directory
  uint32_t size = 0;
};

// The program-wide tables of discovery.
struct Board {
  std::vector<NetworkEntry> networks;  // network n at index n - 1
  std::vector<OtherNetwork> notSearched;
  std::vector<PacketEntry> packets;

  const NetworkEntry& Network(int number) const { return networks.at(number - 1); }
  // Host-independent full name of a packet: its network directory + its name.
  std::string PacketPath(const PacketEntry& p) const;
};

enum class FindPacksOutcome {
  Found,               // packets listed
  NetworksUnopenable,  // NETWORKS.DAT exists but cannot be opened
  NetworksCorrupt,     // its size is no whole number of records
  NoNetworks,          // neither NETWORKS.DAT nor BBSDATA.NET
  NoPackets,           // no packet file of 24 bytes or more
  NetworksBroken,      // networks.json unreadable or not valid: ends as CONFIG.DAT's faults
  Failed,              // a run-time error, handed to ReportError
};

// Fills the board's network and packet tables.  Every outcome but Found has been told
// to the user and means there is nothing to offer: the caller ends the program.
// onScreen chooses the message lines over console lines.
FindPacksOutcome FindPacks(files::FileAccess& files, common::UserIo& io, const BoardConfig& config,
                           bool onScreen, Board& board);

// The packet table read again from the network directories already known, quietly, for a
// list that follows the board.  False (the table as it was) when no packet is left or the
// directories cannot be read.
bool RelistPackets(files::FileAccess& files, Board& board);

// What tells cheaply that the table may be out of date: each network directory's
// modification time (a file made or removed) and each listed packet's size.
std::vector<int64_t> PacketsStamp(const files::FileAccess& files, const Board& board);

// The network list alone (NETWORKS.DAT or the implicit network), without messages;
// for the batch tool.  Same outcomes as FindPacks but never NoPackets.
FindPacksOutcome ReadNetworks(files::FileAccess& files, const BoardConfig& config,
                              std::vector<NetworkEntry>& out);

}  // namespace torva::board
