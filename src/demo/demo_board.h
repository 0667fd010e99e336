/*
 * The demo board: a small but lively WWIV board (DOS-copied or WWIV 5 layout) with three
 * networks, a few hundred nodes (one node list unsorted, one with node numbers above
 * 32767), regions, sub lists and packets that show everything the viewer can show:
 * coloured mail and posts, ANSI art and music, optional and centred lines, sub
 * requests and responses, group and update items, ZEB NetUp, FLINK, Linker, PackScan
 * and SSM items, deleted items, a damaged packet, a compressed one and a file too
 * small to be a packet.  The content is fixed; only the item dates follow `now`, so
 * ages read the same whenever the board is written.
 */
#pragma once

#include <cstdint>
#include <string>

#include "demo/board_builder.h"

namespace torva::demo {

// The demo board for a board written at `local` (seconds since 1970, local wall-clock
// time), in the DOS-copied layout (upper-case names) or as a WWIV 5.9 board holds it:
// config.json and networks.json, UTC item dates, WWIV 5 node flags, a packet of the items
// only WWIV 5 writes (a net update of method 0, a 40 KB mail, mail to system 0) and a
// FidoNet network, which holds no WWIV packets.
BoardBuilder DemoBoard(int64_t local, BoardLayout layout = BoardLayout::DosCopy);

// Writes the demo board into `dir`, which must be missing or empty; throws
// common::RunError otherwise or when a file cannot be written.
void WriteDemoBoard(const std::string& dir, int64_t now, BoardLayout layout = BoardLayout::DosCopy);

}  // namespace torva::demo
