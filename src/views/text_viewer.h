/*
 * The item text viewer: ShowText shows the text of one item of the loaded packet on the
 * full screen, with its header box, colour codes, ANSI art and ANSI music, page by page,
 * and steps to the previous or next item (wrapping) or to the next search match without
 * leaving.  Rows 1 .. N-1 hold the text, row N (N = linesInEffect) the status bar with the
 * pause and sound marks, the line counter and the percentage bar.
 *
 * Lines come from items::DisplayLines, one at a time, and are drawn by screen::TextOutput
 * into the cell grid; nothing of the item reaches the terminal but cells.  While the text
 * runs, keys are taken without waiting after each line; a page pause and the end wait
 * for a key with the BLANK_TIME limit.  ESC leaves the viewer at every point, as it
 * leaves every other screen of the program.
 *
 * At every prompt the text pages both ways: PgUp (b) and PgDn (space at a page pause),
 * HOME and END, the mouse wheel by three rows, and / with n and N to find a word.  Rows
 * already drawn are shown again from memory (TextRows); only reading on draws new ones.
 * The layout follows the screen's row count, also when the terminal is resized.
 *
 * Every way out or into another item goes through the reopen step, so the browse loop
 * finds the packet readable by position.  ShowText sets itemNumber to the item it ended
 * on; the caller decides (STICKY_LIST) whether to keep it.
 */
#pragma once

#include <cstdint>
#include <string>

#include "common/settings.h"
#include "common/viewer_state.h"
#include "packet/scan.h"
#include "screen/music.h"
#include "screen/ui.h"
#include "views/view_host.h"

namespace torva::views {

// DoSearch from the viewer (itemNumber is the current item): the match, or below 1.
class TextSearch {
 public:
  virtual ~TextSearch() = default;
  virtual int32_t DoSearch(bool forward) = 0;
};

// Memory for the rendered rows of one text kept for paging back.
inline constexpr size_t kKeptRowBytes = size_t{4} << 20;

struct TextView {
  screen::Ui& ui;
  common::ViewerState& state;
  common::ProgramSettings& settings;
  packet::LoadedPacket& packet;
  screen::MusicPlayer& music;
  ViewHost* host;                // never null; a pointer, so that tests can put a stand-in in place
  TextSearch* search = nullptr;  // while null the search keys sound the low tone
  size_t keptRowBytes = kKeptRowBytes;
};

// True when the user is done (the caller repaints); false when reading or reopening the
// packet failed (the caller reloads it).
bool ShowText(TextView& view, int32_t n);

}  // namespace torva::views
