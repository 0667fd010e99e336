/*
 * The browse loop's way into the extended-item and sub screens: ENTER's dispatch hands a
 * FLINK, LINKER or PACKSCAN item to App::showExtItem, ALT+U shows the sub information of
 * a post.  WireExtHooks connects those screens (and the item picker's ALT+U) to the
 * text viewer and the node screens.
 */
#pragma once

#include "control/browse_loop.h"

namespace torva::control {

class App;

// ALT+U: the sub information of the current item, or the error pause.
void SubInfo(App& app);

void WireExtHooks(App& app);

}  // namespace torva::control
