/*
 * The command menu (F2 and ":"): every command of the browse loop with its key, in a
 * framed list over the item panel, for terminals that do not send ALT.  A command is
 * chosen with the bar and ENTER, by the letter shown beside it, by its own key, or with
 * the mouse; it then runs through the key table exactly as its key does.
 */
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "control/browse_loop.h"
#include "screen/key_menu.h"

namespace torva::control {

class App;

using screen::MenuEntry;

const std::vector<MenuEntry>& MenuEntries();

// The menu on screen until a choice or ESC: the chosen command's key, or nothing.
std::optional<std::string> CommandMenu(App& app);

// F2's row of the key table: the menu, the screen as it was, then the chosen key.
Flow MenuCommand(App& app, BrowseLoop& loop);

}  // namespace torva::control
