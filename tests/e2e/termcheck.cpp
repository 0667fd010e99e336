/*
 * termcheck: a small program on the real terminal backend for the end-to-end test.
 * It draws every colour pair and a row of CP437 glyphs, shows its process id, and
 * names each key it receives on row 20 ("Last key: F1").  "q" ends it normally: it
 * leaves the full screen and prints some of its rows on the normal screen, in ASCII
 * when the locale has no UTF-8.
 */
#include <unistd.h>

#include <cstdio>
#include <string>

#include "common/clock.h"
#include "common/cp437.h"
#include "common/errors.h"
#include "common/settings.h"
#include "screen/keys.h"
#include "screen/ncurses_terminal.h"
#include "screen/screen.h"
#include "screen/sound.h"
#include "screen/text_output.h"
#include "screen/ui.h"

namespace {

using namespace torva;

struct Named {
  std::string key;
  const char* name;
};

const Named kNames[] = {
    {screen::keys::kF1, "F1"},
    {screen::keys::kF2, "F2"},
    {screen::keys::kF10, "F10"},
    {screen::keys::kWheelUp, "WHEEL UP"},
    {screen::keys::kWheelDown, "WHEEL DOWN"},
    {screen::keys::kHome, "HOME"},
    {screen::keys::kEnd, "END"},
    {screen::keys::kPgUp, "PGUP"},
    {screen::keys::kPgDn, "PGDN"},
    {screen::keys::kUp, "UP"},
    {screen::keys::kDown, "DOWN"},
    {screen::keys::kLeft, "LEFT"},
    {screen::keys::kRight, "RIGHT"},
    {screen::keys::kCtrlLeft, "CTRL+LEFT"},
    {screen::keys::kCtrlRight, "CTRL+RIGHT"},
    {screen::keys::kCtrlF5, "CTRL+F5"},
    {screen::keys::kCtrlBreak, "CTRL+BREAK"},
    {screen::keys::kEsc, "ESC"},
    {screen::keys::kEnter, "ENTER"},
    {screen::keys::kBackspace, "BACKSPACE"},
};

std::string KeyName(const std::string& key) {
  for (const auto& n : kNames)
    if (n.key == key) return n.name;
  if (const auto click = screen::keys::ClickOf(key))
    return std::string(click->doubled ? "DOUBLE CLICK " : "CLICK ") + std::to_string(click->row) +
           "," + std::to_string(click->col);
  for (char c = 'A'; c <= 'Z'; ++c)
    if (screen::keys::Alt(c) == key) return std::string("ALT+") + c;
  if (key.size() == 2 && key[0] == '\0')
    return "EXT " + std::to_string(static_cast<unsigned char>(key[1]));
  if (key.size() == 1 && static_cast<unsigned char>(key[0]) < 32) {
    return "CTRL+" + std::string(1, static_cast<char>(key[0] + '@'));
  }
  return "'" + key + "'";
}

void Draw(screen::Screen& s) {
  s.Clear(screen::Attr(7, 0));
  s.PutText(1, 1, "TORVA termcheck  pid " + std::to_string(getpid()), screen::Attr(15, 0));
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (int back = 0; back < 8; ++back) {
    for (int fore = 0; fore < 16; ++fore) {
      const std::string cell = {kHex[back], kHex[fore], ' '};
      s.PutText(3 + back, 1 + fore * 3, cell, screen::Attr(fore, back));
    }
  }
  s.PutText(12, 1, common::Cp("Boxes ╔═╗║╚╝┌─┐│└┘├┤┬┴┼ Blocks ░▒▓█▄▀▌▐ Signs ■ ∙ ☺ ♥"),
            screen::Attr(14, 1));
  s.PutText(13, 1, "Blink", screen::Attr(12 + 16, 0));
  s.PutText(20, 1, "Last key: (none)", screen::Attr(11, 0));
  // The last cell of an 80 x 25 terminal is the one that can scroll it by mistake.
  s.PutText(25, 1, "bottom row", screen::Attr(0, 7));
  s.Put(25, 80, '#', screen::Attr(15, 4));
}

int Run() {
  common::RealClock clock;
  auto term = screen::MakeNcursesTerminal(clock, screen::NcursesOptionsFromEnvironment());
  screen::Screen s;
  screen::NullSound sound;
  common::ProgramSettings settings;
  screen::Ui ui(s, *term, clock, sound, settings);
  ui.onBreak = [] {};  // show the break key instead of ending
  Draw(s);
  int count = 0;
  for (;;) {
    const std::string key = ui.GetKey(0, false);
    if (key.empty()) continue;
    if (key == "q") break;
    ++count;
    s.Fill(20, 1, 80, ' ', screen::Attr(7, 0));
    s.PutText(20, 1, "Last key: " + KeyName(key) + "  #" + std::to_string(count),
              screen::Attr(11, 0));
  }
  s.PutText(22, 1, "termcheck done", screen::Attr(10, 0));
  term->Leave();
  const bool utf8 = screen::LocaleIsUtf8() && !common::AsciiRequested();
  for (const int row : {1, 12, 22})
    std::fputs(screen::RowsToAnsi(s, row, row, true, utf8).c_str(), stdout);
  return 0;
}

}  // namespace

int main() {
  try {
    return Run();
  } catch (const common::RunError& e) {
    std::fprintf(stderr, "termcheck: %s\n", e.what());
    return 2;
  }
}
