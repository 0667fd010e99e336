/*
 * What every screen needs from the program around it: the main screen and its stored
 * panels, the images, the status line and the percentage bar, help, the blanker and the
 * /LOMEM notice.  The program implements it once; a screen that opens other screens
 * names them in a small interface of its own beside this one (PickerLinks, ExtLinks,
 * TextSearch, ExtractLinks).  Tones, messages and the error pause are screen::Ui's.
 */
#pragma once

#include "screen/images.h"

namespace torva::views {

// The stored panels at row 6 (the NetUp box at row 13, column 45).
enum class Panel { ItemPanel, ItemList, PacketList, NetUpBox };

class ViewHost {
 public:
  virtual ~ViewHost() = default;
  virtual void DrawMainScreen() = 0;
  virtual void DrawPanel(Panel panel) = 0;
  virtual void DrawImage(screen::ImageId id, int row, int col) = 0;
  virtual void ShowStat() = 0;
  // The graphics-aware bar follows the text viewer's line mode.
  virtual void ShowPct(int row, int col, int percent, bool graphicsAware) = 0;
  virtual void Help(const char* topic) = 0;
  virtual void Blanker() = 0;
  virtual void LowMemoryNotice() = 0;
};

}  // namespace torva::views
