/*
 * Until every image of the catalogue is in place these draw plain framed panels in the
 * colours of the layouts, so the viewer is usable and its fields land where they belong.
 */
#include "control/screen_parts.h"

#include <cstdio>

#include "common/cp437.h"
#include "control/command_line.h"
#include "packet/packet_picker.h"
#include "screen/text_output.h"

namespace torva::control {

namespace {

constexpr uint8_t kBack = screen::Attr(4, 7);
constexpr uint8_t kPanelAttr = screen::Attr(14, 1);
constexpr uint8_t kShadow = screen::Attr(0, 7);

void Box(screen::Screen& s, int top, int left, int height, int width, uint8_t attr) {
  const std::string h(static_cast<size_t>(width - 2), '\xCD');
  s.PutText(top, left, "\xC9" + h + "\xBB", attr);
  for (int r = top + 1; r < top + height - 1; ++r) {
    s.Put(r, left, '\xBA', attr);
    s.Fill(r, left + 1, width - 2, ' ', attr);
    s.Put(r, left + width - 1, '\xBA', attr);
  }
  s.PutText(top + height - 1, left, "\xC8" + h + "\xBC", attr);
}

void Label(screen::Screen& s, int row, int col, const char* text) {
  s.PutText(row, col, text, kPanelAttr);
}

void ItemPanelLabels(screen::Screen& s) {
  Label(s, 7, 8, "Packet:");
  Label(s, 9, 8, "Item  :");
  const char* labels[7] = {
      "Type  :", "Name  :", "Age   :", "Size  :", "Method:", "From  :", "To    :"};
  for (int i = 0; i < 7; ++i) Label(s, 11 + i, 8, labels[i]);
}

void ListHeads(screen::Screen& s, bool items) {
  if (items) {
    Label(s, 7, 8, "  Item #     Type       From          To          Age      Size");
  } else {
    Label(s, 7, 17, "Network            Packet         Size");
  }
}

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
  screen::Screen& s = ui_.screen();
  s.Clear(kBack);
  Box(s, 1, 1, 25, 80, kBack);
  Box(s, 2, 3, 3, 64, kPanelAttr);
  s.Fill(5, 4, 75, '\xDF', kShadow);
  Box(s, 20, 4, 4, 73, kPanelAttr);
  const std::string name = ProductName();
  s.PutText(3, (80 - static_cast<int>(name.size())) / 2 - 5, name, screen::Attr(15, 1));
  ShowStat();
  state_.mainScreenShown = true;
}

void ScreenParts::ShowStat() {
  screen::Screen& s = ui_.screen();
  const char mark = '\xFE';
  s.PutText(25, 11, "\xBA [ ] Pause \xB3 [ ] Sound \xB3 [ ] MaxRez =    \xB3 [ ] OptLines =   \xBA",
            kBack);
  s.Put(25, 13, settings_.PAUSE ? mark : ' ', screen::Attr(11, 1));
  s.Put(25, 25, settings_.SOUND ? mark : ' ', screen::Attr(11, 1));
  s.Put(25, 37, settings_.SCR_MAX_REZ ? mark : ' ', screen::Attr(11, 1));
  s.PutText(25, 48, " " + std::to_string(state_.screenLines) + " ", screen::Attr(11, 1));
  s.Put(25, 55, settings_.OPT_LINES ? mark : ' ', screen::Attr(11, 1));
  s.PutText(25, 68, " " + std::to_string(settings_.OPT_VAL) + " ", screen::Attr(11, 1));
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
  screen::Screen& s = ui_.screen();
  Box(s, 1, 1, 25, 80, screen::Attr(14, 1));
  const std::string name = ProductName();
  s.PutText(19, (80 - static_cast<int>(name.size())) / 2, name, screen::Attr(11, 1));
  ui_.Delay(2, true, false);
}

void ScreenParts::DrawPanel(Panel panel) {
  screen::Screen& s = ui_.screen();
  if (panel == Panel::NetUpBox) {
    Box(s, 13, 45, 5, 27, kPanelAttr);
    Label(s, 13, 48, " ZEBNETUP Item Info ");
    Label(s, 15, 46, "Type:");
    Label(s, 16, 46, "Name:");
    return;
  }
  Box(s, 6, 3, 14, 75, kPanelAttr);
  if (panel == Panel::ItemPanel) ItemPanelLabels(s);
  if (panel != Panel::ItemPanel) ListHeads(s, panel == Panel::ItemList);
}

void ScreenParts::Disabled(Notice notice) {
  screen::Screen& s = ui_.screen();
  std::vector<screen::Cell> saved;
  for (int r = 10; r <= 14; ++r)
    for (int c = 21; c <= 60; ++c) saved.push_back(s.At(r, c));
  const char* lines[2] = {notice == Notice::LowMemory   ? "/LOMEM used - feature disabled!"
                          : notice == Notice::NoHighRes ? "/NOHI used - feature disabled!"
                                                        : "This screen does not support",
                          notice == Notice::NoHighResModes ? "any high-res text modes!" : ""};
  Box(s, 10, 21, 5, 40, screen::Attr(15, 3));
  s.PutText(11, 23, lines[0], screen::Attr(14, 3));
  s.PutText(12, 23, lines[1], screen::Attr(14, 3));
  s.PutText(13, 23, "Press any key...", screen::Attr(14, 3));
  ui_.LoTone();
  ui_.Delay(15, true, true);
  size_t i = 0;
  for (int r = 10; r <= 14; ++r)
    for (int c = 21; c <= 60; ++c, ++i) s.Put(r, c, saved[i].ch, saved[i].attr);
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
  const std::string rule(68, '\xC4');
  s.PutText(1, 1, "\xDA" + rule + " \xC9\xCD\xCD\xCD\xCB\xCD\xCD\xCD\xBB", yellow);
  s.PutText(2, 1, "\xB3" + std::string(69, ' ') + "\xBA   \xBA   \xBA", yellow);
  s.PutText(3, 1, "\xC0" + rule + " \xC8\xCD\xCD\xCD\xCA\xCD\xCD\xCD\xBC", yellow);
  s.PutText(2, 3, ProductName(), screen::Attr(15, 0));
  s.MoveCursor(5, 1);
}

}  // namespace torva::control
