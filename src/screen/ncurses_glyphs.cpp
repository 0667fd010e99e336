#include "screen/ncurses_glyphs.h"

#include <string_view>

#include "common/cp437.h"

namespace torva::screen::glyphs {
namespace {

// PC order to curses order (COLOR_BLACK 0, RED 1, GREEN 2, YELLOW 3, BLUE 4, MAGENTA 5,
// CYAN 6, WHITE 7).
constexpr int kPcToCurses[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Where the display has no Unicode, the boxes and a few symbols are curses line-drawing
// characters; everything else is the ASCII stand-in.
constexpr std::string_view kAcsBoxes =  // 176..223
    "aaaxuuukkuxkjjjk"
    "mvwtqnttmlvwtqnv"
    "vwwmmllnnjl00000";

struct Symbol {
  uint8_t cp437;
  char acs;
};
constexpr Symbol kAcsSymbols[] = {
    {4, '`'},   {16, '+'},  {17, ','},  {24, '-'},  {25, '.'},  {26, '+'},
    {27, ','},  {30, '-'},  {31, '.'},  {156, '}'}, {227, '{'}, {241, 'g'},
    {242, 'z'}, {243, 'y'}, {248, 'f'}, {249, '~'}, {250, '~'}, {254, '0'},
};

}  // namespace

int CursesColor(int pc) {
  return kPcToCurses[pc & 7];
}

ColorModel ChooseModel(bool hasColors, int colors, int pairs) {
  if (!hasColors || colors < 8 || pairs < 64) return ColorModel::kNone;
  if (colors >= 16 && pairs >= 129) return ColorModel::kSixteen;
  return ColorModel::kEight;
}

int PairCount(ColorModel model, int pairs) {
  if (model == ColorModel::kSixteen) return 128;
  if (model == ColorModel::kEight) return pairs >= 65 ? 64 : 63;
  return 0;
}

// Pairs are numbered by (background, foreground) in curses colours; on a terminal with
// exactly 64 pairs the combination light grey on black takes pair 0 and black on
// black takes its number, 7.
PairColors ColorsOfPair(int pair, ColorModel model, int pairs) {
  if (model == ColorModel::kSixteen) return {(pair - 1) % 16, (pair - 1) / 16};
  const int index = pairs >= 65 ? pair - 1 : (pair == 7 ? 0 : pair);
  return {index % 8, index / 8};
}

CellLook LookOf(uint8_t attr, ColorModel model, int pairs) {
  CellLook look;
  look.blink = (attr & 128) != 0;
  const int fore = CursesColor(attr & 7), back = CursesColor((attr >> 4) & 7);
  const bool bright = (attr & 8) != 0;
  switch (model) {
    case ColorModel::kSixteen:
      look.pair = 1 + back * 16 + fore + (bright ? 8 : 0);
      break;
    case ColorModel::kEight: {
      look.bold = bright;
      const int index = back * 8 + fore;
      look.pair = pairs >= 65 ? index + 1 : (index == 7 ? 0 : (index == 0 ? 7 : index));
      break;
    }
    case ColorModel::kNone:
      look.bold = bright;
      look.reverse = back != 0;
      break;
  }
  return look;
}

Fallback AsciiGlyph(uint8_t b) {
  if (b >= 176 && b <= 223) return {kAcsBoxes[b - 176], true};
  for (const auto& s : kAcsSymbols)
    if (s.cp437 == b) return {s.acs, true};
  return {common::AsciiStandIn(b), false};
}

}  // namespace torva::screen::glyphs
