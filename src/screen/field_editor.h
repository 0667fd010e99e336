/*
 * Build: the one-line field editor in which numbers, names and search values are
 * typed.  The field is `width` cells in the bar colours (CBAR_FORE on CBAR_BACK); the
 * text never grows past the width; typed characters must be allowed ones (matched
 * without regard to case) and are added in upper case; the initial text is shown as
 * given.  The text is returned in upper case when ENTER is pressed.  ESC empties the field and
 * editing goes on.  There is no idle limit; the key wait keeps the clock current like
 * every other.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "screen/ui.h"

namespace torva::screen {

// A row or column of 0 means the cursor's current one.  `initial` is the text the
// field starts with (cut to the width).
std::string Build(Ui& ui, int row, int column, int width, std::string_view allowed,
                  std::string_view initial);

// A prompt line as in less: the field starts empty; Up, or ENTER on the empty field,
// takes `previous`; ESC closes it.  An ALT key closes it too and is handed back in
// `passOn` (ESC and a letter typed fast arrive as one ALT key).  Nothing when closed.
std::optional<std::string> Ask(Ui& ui, int row, int column, int width, std::string_view allowed,
                               std::string_view previous, std::string* passOn = nullptr);

}  // namespace torva::screen
