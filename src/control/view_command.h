/*
 * ENTER in the browse loop: which display fits the current item, decided by its main
 * type, method and length in a fixed order (the first matching row acts), and the steps
 * after the display returns (repaint, reopen, STICKY_LIST, refresh).  The special items
 * of the network utilities (Linker, FLINK, PackScan) go to their information screens.
 */
#pragma once

#include "control/browse_loop.h"

namespace torva::control {

class App;

Flow ViewItem(App& app, BrowseLoop& loop);

}  // namespace torva::control
