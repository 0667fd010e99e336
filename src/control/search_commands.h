/*
 * The search keys of the browse loop: F10 opens the search form, CTRL+LEFT and
 * CTRL+RIGHT step to the previous or next matching item.  ViewerSearch is the same step
 * from the text viewer's screen, with its progress on the viewer's status bar.
 */
#pragma once

#include <cstdint>

#include "control/browse_loop.h"
#include "search/matching.h"

namespace torva::control {

class App;

// F10: the high tone, the form, then the main screen and the item frame (the key table
// adds the refresh step).
void SearchFormKey(App& app);
// CTRL+LEFT / CTRL+RIGHT from the main screen.
Flow SearchStep(App& app, BrowseLoop& loop, search::Direction direction);
// From the text viewer showing `item`: the item found, or a number below 1 (DoSearch's).
int32_t ViewerSearch(App& app, int32_t item, search::Direction direction);

}  // namespace torva::control
