/*
 * A WWIV 5 board's own configuration: config.json in the board directory (the data and
 * G-files directories) and, in the data directory, networks.json (the networks, each with
 * its own node number).  WWIV 5 writes no CONFIG.DAT, and newer versions no NETWORKS.DAT.
 *
 * Only networks of type "wwivnet" hold WWIV packets; the others (FidoNet, Internet, news)
 * are kept aside so that they can be named.
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "board/board.h"

namespace torva::board {

inline constexpr std::string_view kConfigJson = "config.json";
inline constexpr std::string_view kNetworksJson = "networks.json";

// A directory of a WWIV 5 file, relative to the board directory or absolute: a POSIX
// path gets its "/" (WWIV 5 writes them with and without), a Windows path its "\".
std::string Wwiv5Dir(std::string_view dir);

// The directories of config.json's text.  False with `error` saying what is wrong.
bool ParseConfigJson(std::string_view text, BoardConfig& config, std::string& error);

// The networks of networks.json's text: "wwivnet" ones into `searched`, the others into
// `others`.  False with `error` saying what is wrong.
bool ParseNetworksJson(std::string_view text, std::vector<NetworkEntry>& searched,
                       std::vector<OtherNetwork>& others, std::string& error);

enum class SmallFile { Read, Unopenable, Unreadable };

// The whole of a small file through FileAccess; when it is Unreadable, `error` says why.
SmallFile ReadSmallFile(files::FileAccess& files, const std::string& name, std::string& text,
                        std::string& error);

}  // namespace torva::board
