/*
 * The packet picker (nine lines of the packet table on rows 9..17 of the packet-list
 * frame) and the screen side of loading the chosen packet: the item panel with its
 * packet row and the repairs a load made.  The scan itself is control's; its messages,
 * questions and progress reach the message lines through the UserIo the packet was
 * built with.
 *
 * Cursor state is the entry on row 9 (top) and the bar's row (9..17); the bar never
 * rests below the last entry.  The bar starts on the packet just left; marks on the
 * frame's rows 8 and 18 show that entries lie above or below the nine rows.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "board/board.h"
#include "common/settings.h"
#include "common/viewer_state.h"
#include "packet/scan.h"
#include "screen/keys.h"
#include "screen/ui.h"
#include "views/list_cursor.h"
#include "views/view_host.h"

namespace torva::views {

// The bar on `entry` (1-based) of `count`, with the rows around it in view.
ListCursor CursorOn(int entry, int count);

struct PacketPickerView {
  screen::Ui& ui;
  common::ViewerState& state;
  common::ProgramSettings& settings;
  board::Board& board;
  ViewHost& host;
  // Reads the packet table again while the list is shown (at most once a second); true
  // when it changed.  Empty: the list stays as it was read.
  std::function<bool()> follow = nullptr;
  // A line about entry k for message line 2 while the bar is on it; empty: the usual one.
  std::function<std::string(int k)> note = nullptr;
};

// The number of the chosen entry (networkIndex set to its network), or 0 when the user
// asks to leave the program.
int SelectPacket(PacketPickerView& view);

// One list row from column 16 (49 columns) for entry k (1-based), or blanks past the end.
std::string PacketLine(const board::Board& board, int k, const common::ViewerState& state);

// How the viewer scans the packet named by the state, on a board that is `ownNode` in the
// packet's network: read-only, as a dry run whose index lives in the private directory.
packet::ScanOptions ViewerScanOptions(const common::ViewerState& state, uint16_t ownNode);

// "#,###,###,###": 13 columns, right-aligned, thousands separated.
std::string GroupedNumber(uint64_t value);
// text left-aligned in a field of `width`, cut or padded with blanks.
std::string PadField(const std::string& text, size_t width);

// Row 7 of the item panel: network, packet name, packet size.
void WritePacketRow(screen::Screen& screen, const std::string& networkName,
                    const std::string& packetName, uint32_t size);
// After a load that wrote to the packet: the last recovery line (or the last change)
// with "Press any key...", up to 15 seconds, so a repair never happens out of sight.
void ShowRepairs(screen::Ui& ui, const packet::LoadedPacket& packet);

// The size field of the packet row: " " + "#,###,###,###" + " Bytes" at column 51.
void WritePacketSize(screen::Screen& screen, uint32_t size);

}  // namespace torva::views
