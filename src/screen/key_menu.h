/*
 * The command menu of a screen (F2 and ":"): the screen's commands with their keys in a
 * framed list, for terminals that do not send ALT.  A command is chosen with the bar and
 * ENTER, by the letter shown beside it, by its own key, or with the mouse; the caller
 * then runs the chosen key exactly as if it had been pressed.  Up to 14 commands make
 * one column, more make two.
 */
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screen/ui.h"

namespace torva::screen {

struct MenuEntry {
  char letter;        // typed in the menu, either case
  std::string name;   // the key as the key help names it, "ALT+D"
  std::string label;  // "Delete Item"
  std::string key;    // the key text the screen knows
};

struct MenuOptions {
  // The instructions on the two message lines (the main screen has them).
  bool messages = false;
  // Runs when the menu closes for the idle limit (the blanker).
  std::function<void()> idle;
};

// The menu on the screen until a choice or ESC: the chosen command's key, or nothing.
// What the menu covered is put back before it returns.
std::optional<std::string> KeyMenu(Ui& ui, const std::vector<MenuEntry>& entries,
                                   const MenuOptions& options);

// F2 or ":": the keys that open a screen's menu.
bool OpensMenu(const std::string& key);

}  // namespace torva::screen
