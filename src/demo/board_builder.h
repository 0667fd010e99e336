/*
 * BoardBuilder writes a complete WWIV board into a directory: CONFIG.DAT (config.json on
 * a WWIV 5 board), NETWORKS.DAT (and networks.json on a WWIV 5 board; or only a
 * BBSDATA.NET in the data directory), each network's node list, sub lists and packet
 * files, and REGIONS.DAT.  Tests and the demo board use it.
 *
 * Two layouts, as real boards come:
 *   - DosCopy: a board copied from DOS; CONFIG.DAT and NETWORKS.DAT hold upper-case DOS
 *     paths below a root such as "C:\WWIV\", the files on disk are lower case (or upper
 *     case when asked), which the path resolver finds case-insensitively;
 *   - Wwiv5: a WWIV 5.9 board on Linux; lower-case names, directories relative to the
 *     board ("data/") or absolute ending in "/", config.json instead of CONFIG.DAT, and
 *     data/networks.json beside data/networks.dat, as WWIV 5.9 writes both.
 * Everything is kept in memory until Write, which throws common::RunError on failure.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "board/node_table.h"
#include "demo/packet_builder.h"

namespace torva::demo {

enum class BoardLayout { DosCopy, Wwiv5 };

struct BoardOptions {
  BoardLayout layout = BoardLayout::DosCopy;
  bool upperCaseFiles = false;   // names on disk; DosCopy only
  bool absolutePaths = false;    // Wwiv5: absolute POSIX directories
  bool networksDat = true;       // false: one network, its files in the data directory
  bool dosTrailingSlash = true;  // DosCopy: network directories end in "\"
  std::string dosRoot = "C:\\WWIV\\";
  uint16_t systemNode = 1;  // CONFIG.DAT; a Wwiv5 board has none
};

struct BoardFile {
  std::string name;  // as the program would spell it; the layout decides its case on disk
  std::string bytes;
};

struct BoardNetwork {
  std::string name;
  uint16_t node = 0;
  std::string dirName;  // directory below the board, e.g. "WWIVNET"
  std::vector<board::NodeRecord> nodes;
  std::vector<BoardFile> files;
  std::string type = "wwivnet";  // networks.json's; "ftn", "internet", "news" hold no packets

  void AddFile(std::string fileName, std::string bytes);
  void AddPacket(std::string fileName, const PacketBuilder& packet);
  // A SUBS.* list from lines made with SubsLine.
  void AddSubs(std::string fileName, const std::vector<std::string>& lines);
};

// A node record with the usual fields filled.
board::NodeRecord MakeNode(uint16_t number, std::string_view phone, std::string_view name,
                           uint8_t group = 0, uint16_t speed = 14400, uint16_t flags = 0,
                           uint16_t next = 0, uint16_t hops = 1);

// One line of a SUBS.* list: subtype in columns 1..8, host in 9..13, flags in 15..19,
// topic from 21.
std::string SubsLine(std::string_view subtype, uint16_t host, std::string_view flags,
                     std::string_view topic);

class BoardBuilder {
 public:
  explicit BoardBuilder(BoardOptions options = {});

  BoardOptions& options() { return options_; }
  BoardNetwork& AddNetwork(std::string name, uint16_t node, std::string dirName);
  std::vector<BoardNetwork>& networks() { return networks_; }
  void SetRegions(std::string text) { regions_ = std::move(text); }

  // The directories as CONFIG.DAT and NETWORKS.DAT will hold them for a board in
  // boardDir (absolute Wwiv5 paths need it).
  std::string DataDirField(const std::string& boardDir) const;
  std::string GfilesDirField(const std::string& boardDir) const;
  std::string NetworkDirField(const BoardNetwork& net, const std::string& boardDir) const;

  // Creates boardDir when missing and writes every file.
  void Write(const std::string& boardDir) const;

 private:
  std::string DiskName(std::string_view name) const;
  std::string DirField(std::string_view dirName, const std::string& boardDir, bool trailing) const;
  std::string ConfigBytes(const std::string& boardDir) const;
  std::string ConfigJson(const std::string& boardDir) const;
  std::string NetworksBytes(const std::string& boardDir) const;
  std::string NetworksJson(const std::string& boardDir) const;
  void WriteNetwork(const BoardNetwork& net, const std::string& dir) const;

  BoardOptions options_;
  std::vector<BoardNetwork> networks_;
  std::string regions_;
};

// Writes bytes to a host path, creating nothing but the file; throws common::RunError.
void WriteHostFile(const std::string& path, std::string_view bytes);

}  // namespace torva::demo
