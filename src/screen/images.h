/*
 * Screen images: the fixed pictures (frames, labels, boxes, shadows) that the screens
 * stand on.  Each image is a rectangle of cells, built once from the catalogue's
 * picture text and colour map (image_catalogue.cpp) and never changed after that.
 * DrawImage writes every cell of the rectangle straight into the Screen, whatever the
 * current colours and cursor; the cursor does not move.  Only while the display is in
 * the graphics text mode (the screen itself set to 30 or 60 rows, which only the text
 * viewer does) images cannot be drawn: nothing changes on the screen and the line
 * "Unsupported Video Mode" goes to the console output instead.  The line count chosen
 * with CTRL+V is not a display mode: the main screen and its images stay at 25 rows.
 */
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/viewer_state.h"
#include "screen/screen.h"

namespace torva::screen {

enum class ImageId {
  kMainScreen,
  kItemPanel,
  kItemList,
  kPacketList,
  kDestList,
  kNodeList,
  kNodeData,
  kNodeDataWwiv5,  // the same frame with a WWIV 5 board's flag labels
  kPackScanInfo,
  kLinkerInfo,
  kFlinkInfo,
  kSubInfo,
  kNetUpInfo,
  kItemNotShown,
  kDisplayError,
  kNoticeLowMem,
  kNoticeNoHi,
  kNoticeNoHighRes,
  kNoticeHelpMissing,
  kBlankerBox,
  kKeyHelp,
  kHelpPage,
  kSearchForm,
  kTitleScreen,
};
inline constexpr int kImageCount = static_cast<int>(ImageId::kTitleScreen) + 1;

struct Image {
  ImageId id{};
  std::string name;
  int width = 0, height = 0;
  // Where the image is normally drawn; 0 for the notices (centred) and the blanker box
  // (moving).
  int row = 0, col = 0;
  std::vector<Cell> cells;  // row-major, width × height

  // The cell at (row, col) inside the image, both from 1.
  const Cell& At(int r, int c) const { return cells[(r - 1) * width + (c - 1)]; }
};

// The image of the catalogue; built on first use.
const Image& GetImage(ImageId id);

// Writes the console output of the program (CP437 text).
using ConsoleOut = std::function<void(std::string_view cp437)>;

// Writes the image's cells with its top-left corner at (row, col).  Cells that would
// fall outside the screen are left off.
void PutImage(Screen& screen, const Image& image, int row, int col);

// True while `screen` is in the graphics text mode: 30 or 60 rows on a display that
// offers the high line counts.
bool InGraphicsTextMode(const Screen& screen, const common::ViewerState& viewer);

// DrawImage of the program: refused in the graphics text mode (false, and "Unsupported
// Video Mode" with CR LF to `console`).
bool DrawImage(Screen& screen, const common::ViewerState& viewer, ImageId id, int row, int col,
               const ConsoleOut& console = {});

// The emblem beside the frame of the final screen: three rows of nine line-drawing
// characters (CP437) for columns 71 to 79, whose left column closes the frame.
std::array<std::string, 3> FinalEmblem();

}  // namespace torva::screen
