/*
 * The main screen and its live areas.  Fields are written into the cells of the main
 * screen picture at fixed rows and columns, each in a field of fixed width, so nothing
 * written here can spill onto the frame.  Colours are set as the current colours too,
 * as the rest of the program expects after these calls.
 */
#include "screen/status.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "common/cp437.h"
#include "screen/sound.h"
#include "screen/text_output.h"

namespace torva::screen {
namespace {

constexpr uint8_t kMark = 254;  // ■
constexpr uint8_t kDot = 249;   // ∙
constexpr int kBarCells = 25;
constexpr double kChimeHz = 2000;

std::string Number(int value) {
  return " " + std::to_string(value) + " ";
}

}  // namespace

std::string FreeSpaceText(uint64_t bytes) {
  static constexpr std::array<const char*, 3> kUnits = {"MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1048576.0;
  size_t unit = 0;
  while (value >= 9999.95 && unit + 1 < kUnits.size()) {
    value /= 1024.0;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, "%6.1f %s", std::min(value, 9999.9), kUnits[unit]);
  return text;
}

MainScreen::MainScreen(Ui& ui, common::ViewerState& viewer, files::FileAccess& files,
                       ConsoleOut console)
    : ui_(ui), viewer_(viewer), files_(files), console_(std::move(console)) {}

void MainScreen::InstallClock() {
  ui_.showClock = [this](bool date) { ShowClock(date); };
}

bool MainScreen::DrawImage(ImageId id, int row, int col) {
  return screen::DrawImage(ui_.screen(), viewer_, id, row, col, console_);
}

void MainScreen::DrawMainScreen() {
  if (viewer_.mainScreenShown) return;
  Screen& screen = ui_.screen();
  if (screen.rows() > 25 || viewer_.linesInEffect != 25) ScrReset(screen, viewer_);
  DrawImage(ImageId::kMainScreen, 1, 1);
  const std::string banner = common::Cp(kProductBanner);
  const int col = static_cast<int>(std::lround((80.0 - banner.size()) / 2 - 5));
  screen.SetColor(15, 1);
  screen.PutText(2, col, banner, screen.attr());
  ShowStat();
  viewer_.mainScreenShown = true;
}

void MainScreen::ShowStat() {
  ui_.Guarded("ShowStat", [&] {
    Screen& screen = ui_.screen();
    const std::string dir = !viewer_.networkDir.empty() || !currentNetworkDir ? viewer_.networkDir
                                                                              : currentNetworkDir();
    const bool dos = dir.size() >= 2 && dir[1] == ':';
    const char drive = dos ? dir[0] : '/';
    // The file system that holds the network directory is what "that drive" means here,
    // also for a DOS path, which the resolver maps like every other.
    const uint64_t free = files_.DFree(dir);
    screen.SetColor(0, 7);
    screen.Put(1, 4, static_cast<uint8_t>(drive), screen.attr());
    screen.PutText(1, 14, FreeSpaceText(free), screen.attr());
    if (viewer_.readOnly || viewer_.packetReadOnly) ReadOnlyField(screen);

    const common::ProgramSettings& s = ui_.settings();
    screen.SetColor(11, 1);
    const uint8_t a = screen.attr();
    const auto mark = [](bool on) { return on ? kMark : static_cast<uint8_t>(' '); };
    screen.Put(25, 13, mark(s.PAUSE), a);
    screen.Put(25, 25, mark(s.SOUND), a);
    screen.Put(25, 37, mark(s.SCR_MAX_REZ), a);
    screen.PutText(25, 48, Number(viewer_.screenLines), a);
    screen.Put(25, 55, mark(s.OPT_LINES), a);
    screen.PutText(25, 68, Number(s.OPT_VAL), a);
  });
}

// A field of its own in the top frame, between the free space and the clock, boxed as
// they are, so that a read-only run is seen on every screen that shows the frame.
void MainScreen::ReadOnlyField(Screen& screen) {
  constexpr int kCol = 34;  // centred in the frame's run of columns 25 to 56
  const uint8_t frame = screen.At(1, kCol).attr;
  screen.Put(1, kCol, 0xB5, frame);  // ╡
  screen.PutText(1, kCol + 1, " READ-ONLY ", screen.attr());
  screen.Put(1, kCol + 12, 0xC6, frame);  // ╞
}

void MainScreen::ShowPct(int row, int col, int percentage, bool graphicsAware) {
  ui_.Guarded("ShowPct", [&] {
    Screen& screen = ui_.screen();
    const int p = std::clamp(percentage, 0, 100);
    const int marks = p / 4;
    const auto colour = [&](int fore) {
      if (graphicsAware)
        ApplyColors(screen, viewer_, fore, 1);
      else
        screen.SetColor(fore, 1);
    };
    colour(12);
    screen.Fill(row, col, marks, kMark, screen.attr());
    colour(14);
    screen.Fill(row, col + marks, kBarCells - marks, kDot, screen.attr());
    char text[8];
    std::snprintf(text, sizeof text, "%3d%%", p);
    screen.PutText(row, col + kBarCells + 1, text, screen.attr());
  });
}

void MainScreen::ShowClock(bool date) {
  ui_.Guarded("ShowClock", [&] {
    const common::LocalTime now = ui_.clock().Local();
    // Only a screen with the clock field (the main screen, the key help) gets the time; a
    // form drawn over row 1 keeps its frame.
    const Screen& shown = ui_.screen();
    const bool field = shown.At(1, 57).ch == 0xB5 && shown.At(1, 79).ch == 0xC6;  // ╡ ╞
    if (date && field) {
      char text[24];
      std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", now.month, now.day,
                    now.year, now.hour, now.minute, now.second);
      Screen& screen = ui_.screen();
      screen.SetColor(0, 7);
      screen.PutText(1, 59, std::string_view(text, 19), screen.attr());
    }
    if (ui_.settings().SOUND) Chime(now);
  });
}

// Once per top of the hour: the flag is set by the chime and cleared by any other second.
void MainScreen::Chime(const common::LocalTime& now) {
  if (now.minute != 0 || now.second != 0) {
    chimed_ = false;
    return;
  }
  if (chimed_) return;
  ui_.Tone(kChimeHz, 1);
  ui_.Tone(kSilentHz, 1);
  ui_.Tone(kChimeHz, 1);
  chimed_ = true;
}

void MainScreen::ShowLogo() {
  ui_.Guarded("ShowLogo", [&] {
    Screen& screen = ui_.screen();
    ScrReset(screen, viewer_);
    viewer_.mainScreenShown = false;
    DrawImage(ImageId::kTitleScreen, 1, 1);
    const std::string banner = common::Cp(kProductBanner);
    screen.SetColor(11, 1);
    screen.PutText(19, (80 - static_cast<int>(banner.size())) / 2, banner, screen.attr());
    ui_.Delay(2, true, false);
  });
}

}  // namespace torva::screen
