/*
 * Start-up of Main: the console-phase steps (colours, drive, sharing, CONFIG.DAT,
 * settings, networks and packets, regions), the switch to the full screen, the
 * line-mode choice, the title and main screens and the first-run TORVA.INI.
 */
#pragma once

#include <array>
#include <functional>

#include "common/settings.h"
#include "common/viewer_state.h"

namespace torva::control {

class App;

// False when Main should return (no packet to offer).  CONFIG.DAT missing ends the
// program with exit code 1 (ProgramExit) before the full screen exists.
bool RunStartup(App& app);

// The line-mode choice over a probe that tells whether n lines can be shown.
void ChooseLineModes(common::ViewerState& state, common::ProgramSettings& settings,
                     const std::function<bool(int lines)>& tryLineMode);

// The terminal can show 80 columns by n lines.
bool TryLineMode(int terminalRows, int lines);

using common::kLineCounts;

}  // namespace torva::control
