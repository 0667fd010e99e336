/*
 * The browse loop's way into the special-item and sub screens: ENTER on a FLINK, LINKER
 * or PACKSCAN item opens its information screen instead of the text viewer, ALT+U the
 * sub information of a post.  WireSpecialHooks connects those screens (and the item
 * picker's ALT+U) to the program's other screens.
 */
#pragma once

#include "control/browse_loop.h"

namespace torva::control {

class App;

// ENTER on an item that carries a record: its information screen and then, as after
// the text viewer, the item number (STICKY_LIST) and the refresh step.  Other items are
// refused with the low tone until the text viewer exists.
Flow ViewSpecial(App& app, BrowseLoop& loop);
// The kind's screen for the current item (kind "FL", "LR" or "PS"); Load when it failed.
Flow ExtendedDisplay(App& app, BrowseLoop& loop, const char* kind);
// ALT+U: the sub information of the current item, or the error pause.
void SubInfo(App& app);

void WireSpecialHooks(App& app);

}  // namespace torva::control
