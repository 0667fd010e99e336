/*
 * The pure half of the ncurses backend: how a PC cell looks on a curses terminal.
 * PC colours count blue-green-red (0 black, 1 blue, 2 green, 3 cyan, 4 red,
 * 5 magenta, 6 brown, 7 light grey, 8..15 bright), curses colours red-green-blue.
 * A terminal with 16 colours and enough pairs shows the bright colours as colours
 * 8..15; one with 8 shows them in bold; one without colours uses reverse video for a
 * background.  A display without Unicode gets ASCII and line-drawing approximations.
 * No curses header here, so the tables are testable on their own.
 */
#pragma once

#include <cstdint>

namespace torva::screen::glyphs {

// The curses colour number (COLOR_BLACK .. COLOR_WHITE) of PC colour 0..7.
int CursesColor(int pc);

enum class ColorModel { kNone, kEight, kSixteen };

// Picks the model from the terminal's colour and pair counts.
ColorModel ChooseModel(bool hasColors, int colors, int pairs);

struct CellLook {
  int pair = 0;  // colour pair number
  bool bold = false, blink = false, reverse = false;
};

// The pair and attributes of a PC attribute byte.  For kEight and `pairs` of exactly
// 64, pair 0 holds light grey on black (the caller sets it with assume_default_colors).
CellLook LookOf(uint8_t attr, ColorModel model, int pairs);

// The foreground and background curses colours of pair `pair` (1 .. PairCount()) in a
// model, for init_pair.
struct PairColors {
  int fore, back;
};
int PairCount(ColorModel model, int pairs);
PairColors ColorsOfPair(int pair, ColorModel model, int pairs);

// A CP437 byte on a display without Unicode: an ASCII character, or (acs true) the
// letter of a curses line-drawing character (ACS 'q' is the horizontal line ...).
struct Fallback {
  char ch;
  bool acs;
};
Fallback AsciiGlyph(uint8_t cp437);

}  // namespace torva::screen::glyphs
