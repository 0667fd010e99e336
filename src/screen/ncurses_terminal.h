/*
 * The real terminal: a Terminal on ncursesw.  It enters the full screen (raw mode,
 * alternate screen) at the first Present or ReadKey, so the console phase before it
 * prints normally, and leaves it on Leave(), on destruction, at exit, on an uncaught
 * exception and on the crash signals (which restore the terminal, unlink the work
 * files and are raised again).  SIGINT, SIGTERM, SIGHUP and SIGQUIT from outside
 * arrive as CTRL+BREAK, so the program ends the normal way; CTRL+C typed is CTRL+BREAK too.
 *
 * Input bytes are read here, not by curses, and decoded by KeyDecoder; a lone ESC is
 * ESC after the escape delay (ESCDELAY in milliseconds, default 50).  A screen of 25
 * rows is shown without its bottom row on a window of 24; a terminal smaller than 80
 * columns or than that shows a notice instead of the screen and drops keys (all but
 * CTRL+BREAK and CTRL+Z) until it is large enough again.  A change of the window's size
 * reaches the program as the key keys::kResize.  CTRL+Z (and SIGTSTP) suspends the
 * program with the terminal restored; `fg` shows the screen again.  Mouse clicks and
 * the wheel arrive as keys (keys::ClickOf, kWheelUp, kWheelDown).
 *
 * This header does not include curses; only the backend's sources do.
 */
#pragma once

#include <memory>

#include "common/clock.h"
#include "screen/key_decoder.h"
#include "screen/terminal.h"

namespace torva::screen {

struct NcursesOptions {
  int escapeDelayMs = kEscapeDelayMs;
  // Draw with ASCII and line-drawing characters even in a UTF-8 locale.
  bool ascii = false;
  // Ask the terminal for mouse reports (TORVA_MOUSE=0 leaves the mouse to the terminal,
  // for selecting text).
  bool mouse = true;
};

// Reads ESCDELAY, TORVA_ASCII and TORVA_MOUSE from the environment into the options.
NcursesOptions NcursesOptionsFromEnvironment();

// The terminal on standard input and output.  Throws common::RunError when standard
// input or output is not a terminal or the terminal type is unknown.
std::unique_ptr<Terminal> MakeNcursesTerminal(common::Clock& clock, NcursesOptions options = {});

}  // namespace torva::screen
