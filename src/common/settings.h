/*
 * ProgramSettings: the options of the "[TORVA]" section of TORVA.INI (or WWIV.INI),
 * under their key names, with the built-in defaults.  One instance lives for the run.
 */
#pragma once

#include <array>
#include <cstdint>

#include "common/board_kind.h"

namespace torva::common {

struct PaletteEntry {
  uint8_t red = 0, green = 0, blue = 0;  // 0..63 each
  friend bool operator==(const PaletteEntry&, const PaletteEntry&) = default;
};

inline constexpr std::array<uint8_t, 10> kDefaultColors = {15, 11, 14, 5, 31, 2, 140, 9, 6, 3};
inline constexpr std::array<PaletteEntry, 16> kDefaultPalette = {{
    {0, 0, 0}, {0, 0, 31}, {0, 31, 0}, {0, 31, 31}, {31, 0, 0}, {31, 0, 31}, {31, 31, 0},
    {31, 31, 31}, {15, 15, 15}, {0, 0, 63}, {0, 63, 0}, {0, 63, 63}, {63, 0, 0}, {63, 0, 63},
    {63, 63, 0}, {63, 63, 63}}};

struct ProgramSettings {
  int BLANK_TIME = 300;
  BoardKindSetting BOARD_KIND = BoardKindSetting::Auto;
  int CBAR_BACK = 7;
  int CBAR_FORE = 1;
  bool DROP_BAD_NODE = true;
  int MAX_RETRY = 5;
  bool OPT_LINES = true;
  int OPT_VAL = 0;
  bool PAUSE = true;
  bool SCR_MAX_REZ = false;
  bool SOUND = true;
  bool STICKY_LIST = false;
  int VID_DEFAULT = 25;
  std::array<uint8_t, 10> COLOR = kDefaultColors;
  std::array<PaletteEntry, 16> PALETTE = kDefaultPalette;

  friend bool operator==(const ProgramSettings&, const ProgramSettings&) = default;
};

}  // namespace torva::common
