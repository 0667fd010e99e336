/*
 * MainScreen: the main screen picture and its live areas.  DrawMainScreen repaints the
 * picture only while ViewerState::mainScreenShown is false (every covering display
 * clears it); ShowStat fills the drive and free-space field of row 1 (and, in a
 * read-only run, a READ-ONLY field beside it) and the option marks of the status line
 * (row 25); ShowPct draws the 25-cell percentage bar;
 * ShowClock keeps the date and time of row 1 current and sounds the hourly chime;
 * ShowLogo shows the title screen at start-up.
 *
 * The chime flag lives in this object, which the program owns for the whole run, so
 * the chime sounds once at the top of each hour however many waits call ShowClock in
 * that second.  The program makes ShowClock the clock hook of every key wait with
 * InstallClock() once, right after it has built the Ui and this object.
 */
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/viewer_state.h"
#include "files/file_access.h"
#include "screen/images.h"
#include "screen/ui.h"

namespace torva::screen {

inline constexpr std::string_view kProductBanner = "TORVA 2.00ß";  // UTF-8; shown via Cp()

class MainScreen {
 public:
  MainScreen(Ui& ui, common::ViewerState& viewer, files::FileAccess& files,
             ConsoleOut console = {});

  void DrawMainScreen();
  void ShowStat();
  // The bar at (row, col) and "###%" at col + 26; graphicsAware lets the graphics text
  // mode keep its background.
  void ShowPct(int row, int col, int percentage, bool graphicsAware);
  void ShowClock(bool date);
  void ShowLogo();
  bool DrawImage(ImageId id, int row, int col);

  // Ui::showClock := ShowClock.
  void InstallClock();

  const ConsoleOut& console() const { return console_; }

  // The directory of the current network while no packet is loaded (the packet list),
  // so the drive and free space do not change when a packet of it is opened.
  std::function<std::string()> currentNetworkDir;

 private:
  void Chime(const common::LocalTime& now);
  void ReadOnlyField(Screen& screen);

  Ui& ui_;
  common::ViewerState& viewer_;
  files::FileAccess& files_;
  ConsoleOut console_;
  bool chimed_ = false;
};

// "####.# MB": the free bytes in MB, right-aligned in six positions with one decimal.
// Sizes the field cannot hold in MB are shown in GB (then TB) in the same width.
std::string FreeSpaceText(uint64_t bytes);

}  // namespace torva::screen
