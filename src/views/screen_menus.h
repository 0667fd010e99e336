/*
 * The command menus (F2 and ":") of the screens that have keys of their own, and the one
 * step every such screen takes a key through first: F2 or ":" shows its menu and hands
 * on the command chosen; a plain letter that has no meaning of its own on the screen
 * stands for its ALT key (h for ALT+H), so no command needs a terminal that sends ALT.
 */
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/key_menu.h"
#include "screen/ui.h"
#include "views/view_host.h"

namespace torva::views {

using Menu = std::vector<screen::MenuEntry>;

const Menu& ItemPickerMenu();
const Menu& NodeDisplayMenu();
const Menu& NodeListMenu();
const Menu& DestListMenu();
const Menu& SubInfoMenu();
const Menu& ExtItemMenu();
const Menu& TextViewerMenu();

// The letters each screen takes for its ALT keys.
inline constexpr std::string_view kItemPickerLetters = "FLNU";
inline constexpr std::string_view kNodeDisplayLetters = "H";
inline constexpr std::string_view kDestListLetters = "N";
inline constexpr std::string_view kSubInfoLetters = "HN";
inline constexpr std::string_view kTextViewerLetters = "S";

// The key a screen is to handle: `key` itself, the ALT key of one of `letters` typed
// plain (either case), or the command chosen in the screen's menu; nothing when the menu
// closed without a choice (the screen is as it was).
std::optional<std::string> ScreenKey(screen::Ui& ui, ViewHost& host, const std::string& key,
                                     const Menu& menu, std::string_view letters);

// `#`, g and G: the key of the lists that goes to an entry by its number.
bool IsGoToKey(const std::string& key);

// The number typed after `prompt` on message line 1 (up to five digits); nothing when the
// field was left empty.
std::optional<int32_t> AskNumber(screen::Ui& ui, std::string_view prompt);

}  // namespace torva::views
