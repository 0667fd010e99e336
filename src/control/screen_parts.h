/*
 * ScreenParts: the main-screen services the viewer's own screens stand on (the main
 * screen and its status areas, the stored panels, notices, the blanker, help, the
 * final screen), gathered behind one object so the loop, the pickers and the reporter
 * call them by the program's names.  The work is done by the screen layer's
 * MainScreen, Notices and HelpScreens; this object only owns them and picks images.
 */
#pragma once

#include <cstdint>
#include <string>

#include "common/settings.h"
#include "common/viewer_state.h"
#include "files/file_access.h"
#include "screen/blanker.h"
#include "screen/help.h"
#include "screen/images.h"
#include "screen/status.h"
#include "screen/ui.h"
#include "views/view_host.h"

namespace torva::control {

using views::Panel;
enum class Notice { LowMemory, NoHighRes, NoHighResModes };

class ScreenParts {
 public:
  // The seed drives the blanker's box; console receives "Unsupported Video Mode".
  ScreenParts(screen::Ui& ui, common::ViewerState& state, common::ProgramSettings& settings,
              files::FileAccess& files, uint32_t seed, screen::ConsoleOut console = {});

  void DrawMainScreen() { main_.DrawMainScreen(); }
  void ShowStat() { main_.ShowStat(); }
  // ShowStat after a toggle: on a window of 24 rows, which leaves the status line off,
  // its fields are shown on message line 2 as well.
  void ToggledStat();
  void ShowPct(int row, int col, int percent, bool graphicsAware = false) {
    main_.ShowPct(row, col, percent, graphicsAware);
  }
  void ShowClock(bool date) { main_.ShowClock(date); }
  void ShowLogo() { main_.ShowLogo(); }
  void ScrReset();
  void DrawPanel(Panel panel);
  void DrawImage(screen::ImageId id, int row, int col) { main_.DrawImage(id, row, col); }
  void Disabled(Notice notice);
  void Blanker() { notices_.Blanker(); }
  void Help() { help_.Help(); }
  void ExtHelp(const std::string& topic) { help_.ExtHelp(topic); }
  void DrawFinalScreen();
  void ReadColors();
  screen::MainScreen& main() { return main_; }
  screen::HelpScreens& help() { return help_; }

 private:
  screen::Ui& ui_;
  common::ViewerState& state_;
  common::ProgramSettings& settings_;
  screen::MainScreen main_;
  screen::Notices notices_;
  screen::HelpScreens help_;
};

}  // namespace torva::control
