/*
 * ScreenParts: the main-screen services the viewer's own screens stand on (the main
 * screen and its status areas, the stored panels, notices, the blanker, help, the
 * final screen), gathered behind one object so the loop, the pickers and the reporter
 * call them by the program's names.  Each forwards to the screen layer.
 */
#pragma once

#include <string>

#include "control/settings.h"
#include "control/viewer_state.h"
#include "packet/file_access.h"
#include "screen/images.h"
#include "screen/ui.h"

namespace torva::control {

enum class Panel { ItemPanel, ItemList, PacketList, NetUpBox };
enum class Notice { LowMemory, NoHighRes, NoHighResModes };

class ScreenParts {
 public:
  ScreenParts(screen::Ui& ui, ViewerState& state, ProgramSettings& settings,
              packet::FileAccess& files);

  void DrawMainScreen();
  void ShowStat();
  void ShowPct(int row, int col, int percent);
  void ShowClock(bool date);
  void ShowLogo();
  void ScrReset();
  void DrawPanel(Panel panel);
  void Disabled(Notice notice);
  void Blanker();
  void Help();
  void ExtHelp(const std::string& topic);
  void DrawFinalScreen();
  void ReadColors();

 private:
  screen::Ui& ui_;
  ViewerState& state_;
  ProgramSettings& settings_;
  void Draw(screen::ImageId id, int row, int col);

  packet::FileAccess& files_;
  bool chimed_ = false;
};

}  // namespace torva::control
