/*
 * Until every image of the catalogue is in place these draw plain framed panels in the
 * colours of the layouts, so the viewer is usable and its fields land where they belong.
 */
#include "control/screen_parts.h"

#include <cstdio>

#include "common/errors.h"

#include "common/cp437.h"
#include "control/command_line.h"
#include "packet/packet_picker.h"
#include "screen/images.h"
#include "screen/text_output.h"

namespace torva::control {

namespace {

constexpr uint8_t kBack = screen::Attr(4, 7);

}  // namespace

ScreenParts::ScreenParts(screen::Ui& ui, ViewerState& state, ProgramSettings& settings,
                         packet::FileAccess& files)
    : ui_(ui), state_(state), settings_(settings), files_(files) {}

void ScreenParts::ScrReset() {
  screen::ScrReset(ui_.screen(), state_);
}

void ScreenParts::ReadColors() {
  screen::ReadColors(settings_);
}

void ScreenParts::DrawMainScreen() {
  if (state_.mainScreenShown) return;
  if (ui_.screen().rows() > 25) ScrReset();
  Draw(screen::ImageId::kMainScreen, 1, 1);
  const std::string name = ProductName();
  ui_.screen().PutText(2, (80 - static_cast<int>(name.size()) + 1) / 2 - 5, name,
                       screen::Attr(15, 1));
  ShowStat();
  state_.mainScreenShown = true;
}

void ScreenParts::Draw(screen::ImageId id, int row, int col) {
  screen::DrawImage(ui_.screen(), state_, id, row, col, {});
}

void ScreenParts::ShowStat() {
  screen::Screen& s = ui_.screen();
  const std::string& dir = state_.networkDir;
  const bool drive = dir.size() > 1 && dir[1] == ':';
  s.Put(1, 4, drive ? dir[0] : '/', screen::Attr(0, 7));
  uint64_t free = 0;
  try {
    free = files_.DFree(drive ? dir.substr(0, 1) : (dir.empty() ? "." : dir));
  } catch (const common::RunError&) {
    // No free-space figure is no reason to stop the status line.
  }
  char text[32];
  std::snprintf(text, sizeof text, "%6.1f MB", static_cast<double>(free) / 1048576.0);
  s.PutText(1, 14, text, screen::Attr(0, 7));
  const char mark = '\xFE';
  const uint8_t on = screen::Attr(11, 1);
  s.Put(25, 13, settings_.PAUSE ? mark : ' ', on);
  s.Put(25, 25, settings_.SOUND ? mark : ' ', on);
  s.Put(25, 37, settings_.SCR_MAX_REZ ? mark : ' ', on);
  s.PutText(25, 48, " " + std::to_string(state_.screenLines) + " ", on);
  s.Put(25, 55, settings_.OPT_LINES ? mark : ' ', on);
  s.PutText(25, 68, " " + std::to_string(settings_.OPT_VAL) + " ", on);
}

void ScreenParts::ShowPct(int row, int col, int percent) {
  percent = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
  screen::Screen& s = ui_.screen();
  s.Fill(row, col, percent / 4, '\xFE', screen::Attr(12, 1));
  s.Fill(row, col + percent / 4, 25 - percent / 4, '\xF9', screen::Attr(14, 1));
  char text[8];
  std::snprintf(text, sizeof text, "%3d%%", percent);
  s.PutText(row, col + 26, text, screen::Attr(14, 1));
}

void ScreenParts::ShowClock(bool date) {
  const common::LocalTime t = ui_.clock().Local();
  if (date) {
    char text[32];
    std::snprintf(text, sizeof text, "%02d-%02d-%04d %02d:%02d:%02d", t.month, t.day, t.year,
                  t.hour, t.minute, t.second);
    ui_.screen().PutText(1, 59, text, screen::Attr(0, 7));
  }
  const bool top = t.minute == 0 && t.second == 0;
  if (settings_.SOUND && top && !chimed_) {
    ui_.sound().Tone(2000, 1);
    ui_.sound().Tone(screen::kSilentHz, 1);
    ui_.sound().Tone(2000, 1);
    chimed_ = true;
  } else if (!top) {
    chimed_ = false;
  }
}

void ScreenParts::ShowLogo() {
  ScrReset();
  Draw(screen::ImageId::kTitleScreen, 1, 1);
  const std::string name = ProductName();
  ui_.screen().PutText(19, (80 - static_cast<int>(name.size())) / 2, name, screen::Attr(11, 1));
  ui_.Delay(2, true, false);
}

void ScreenParts::DrawPanel(Panel panel) {
  static constexpr screen::ImageId kIds[] = {
      screen::ImageId::kItemPanel, screen::ImageId::kItemList, screen::ImageId::kPacketList,
      screen::ImageId::kNetUpInfo};
  const int index = static_cast<int>(panel);
  if (panel == Panel::NetUpBox) return Draw(kIds[index], 13, 45);
  Draw(kIds[index], 6, 1);
}

void ScreenParts::Disabled(Notice notice) {
  static constexpr screen::ImageId kIds[] = {screen::ImageId::kNoticeLowMem,
                                             screen::ImageId::kNoticeNoHi,
                                             screen::ImageId::kNoticeNoHighRes};
  const screen::Image& image = screen::GetImage(kIds[static_cast<int>(notice)]);
  screen::Screen& s = ui_.screen();
  const int top = (s.rows() - image.height) / 2 + 1, left = (80 - image.width) / 2 + 1;
  std::vector<screen::Cell> saved;
  for (int r = 0; r < image.height; ++r)
    for (int c = 0; c < image.width; ++c) saved.push_back(s.At(top + r, left + c));
  screen::PutImage(s, image, top, left);
  ui_.LoTone();
  ui_.Delay(15, true, true);
  size_t i = 0;
  for (int r = 0; r < image.height; ++r)
    for (int c = 0; c < image.width; ++c, ++i) s.Put(top + r, left + c, saved[i].ch, saved[i].attr);
}

void ScreenParts::Blanker() {
  ui_.Bleep();
  ScrReset();
  ui_.screen().Clear(screen::Attr(15, 0));
  ui_.screen().PutText(12, 26, "TORVA has blanked the screen", screen::Attr(14, 1));
  for (;;) {
    const std::string key = ui_.PollKey(screen::Ui::kSlice);
    if (!key.empty()) {
      ui_.HiTone();
      ui_.CheckBreak(key);
      break;
    }
  }
  ScrReset();
  state_.mainScreenShown = false;
}

void ScreenParts::Help() {
  state_.mainScreenShown = false;
  ScrReset();
  ui_.screen().PutText(2, 3, "TORVA keys: cursor keys step, ALT+X exits", screen::Attr(15, 1));
  ui_.Delay(0, true, false);
}

void ScreenParts::ExtHelp(const std::string&) {
  Help();
}

void ScreenParts::DrawFinalScreen() {
  ScrReset();
  screen::Screen& s = ui_.screen();
  const uint8_t yellow = screen::Attr(14, 0);
  const std::array<std::string, 3> emblem = screen::FinalEmblem();
  const std::string rule(68, '\xC4');
  s.PutText(1, 1, "\xDA" + rule + " " + emblem[0], yellow);
  s.PutText(2, 1, "\xB3" + std::string(69, ' ') + emblem[1], yellow);
  s.PutText(3, 1, "\xC0" + rule + " " + emblem[2], yellow);
  s.PutText(2, 3, ProductName(), screen::Attr(15, 0));
  s.MoveCursor(5, 1);
}

}  // namespace torva::control
