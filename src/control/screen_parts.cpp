/*
 * Draws the viewer's screens by passing calls on to MainScreen, Notices and the screen layer's
 * functions. What it decides itself is which stored image a Panel or Notice stands for and where a
 * panel goes. The parts share one Ui and one ViewerState, and the final frame is painted here
 * directly.
 */
#include "control/screen_parts.h"

#include <array>

#include "control/command_line.h"
#include "screen/text_output.h"

namespace torva::control {

// notices_ must be declared before help_, which is built from it.
ScreenParts::ScreenParts(screen::Ui& ui, common::ViewerState& state,
                         common::ProgramSettings& settings, files::FileAccess& files, uint32_t seed,
                         screen::ConsoleOut console)
    : ui_(ui),
      state_(state),
      settings_(settings),
      main_(ui, state, files, console),
      notices_(ui, state, seed, console),
      help_(ui, state, files, notices_, console) {}

void ScreenParts::ScrReset() {
  screen::ScrReset(ui_.screen(), state_);
}

void ScreenParts::ToggledStat() {
  // Comes first because the copy below reads row 25 as just drawn.
  ShowStat();
  if (ui_.terminal().Rows() >= 25) return;
  ui_.Message(2, "", false);
  screen::Screen& s = ui_.screen();
  // Columns 11..70 of row 25 hold the fields between the status line's frame.
  for (int c = 11; c <= 70; ++c) s.Put(22, c - 1, s.At(25, c).ch, s.At(25, c).attr);
}

void ScreenParts::ReadColors() {
  screen::ReadColors(settings_);
}

void ScreenParts::DrawPanel(Panel panel) {
  static constexpr std::array<screen::ImageId, 4> kIds = {
      screen::ImageId::kItemPanel, screen::ImageId::kItemList, screen::ImageId::kPacketList,
      screen::ImageId::kNetUpInfo};
  const screen::ImageId id = kIds[static_cast<size_t>(panel)];
  if (panel == Panel::NetUpBox)
    main_.DrawImage(id, 13, 45);
  else
    main_.DrawImage(id, 6, 1);
}

void ScreenParts::Disabled(Notice notice) {
  // In the order of Notice: NoHighRes, value 1, picks kNoticeNoHi and NoHighResModes, value 2,
  // picks kNoticeNoHighRes.
  static constexpr std::array<screen::ImageId, 3> kIds = {screen::ImageId::kNoticeLowMem,
                                                          screen::ImageId::kNoticeNoHi,
                                                          screen::ImageId::kNoticeNoHighRes};
  notices_.Disabled(kIds[static_cast<size_t>(notice)], true);
}

void ScreenParts::DrawFinalScreen() {
  ScrReset();
  screen::Screen& s = ui_.screen();
  const uint8_t yellow = screen::Attr(14, 0);
  const std::array<std::string, 3> emblem = screen::FinalEmblem();
  // Corner, 68 dashes and a blank fill 70 columns, so the emblem starts at column 71 on all three
  // rows.
  const std::string rule(68, '\xC4');
  s.PutText(1, 1, "\xDA" + rule + " " + emblem[0], yellow);
  s.PutText(2, 1, "\xB3" + std::string(69, ' ') + emblem[1], yellow);
  s.PutText(3, 1, "\xC0" + rule + " " + emblem[2], yellow);
  // Written after row 2, whose blanks would wipe it.
  s.PutText(2, 3, ProductName(), screen::Attr(15, 0));
  s.MoveCursor(5, 1);
}

}  // namespace torva::control
