/*
 * ALT+U of the browse loop: the sub information of a post.  The screens it opens are
 * reached through App::Host, as are those of ENTER on a FLINK, LINKER or PACKSCAN item.
 */
#pragma once

#include "control/browse_loop.h"

namespace torva::control {

class App;

// ALT+U: the sub information of the current item, or the error pause.
void SubInfo(App& app);

}  // namespace torva::control
