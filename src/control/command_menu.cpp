/*
 * Puts the browse loop's commands behind a menu that only picks a key and never acts itself. The
 * table pairs each label with the key string it stands for, the menu call returns the chosen
 * string, and the caller repaints the screen before handing that string to the loop's dispatcher.
 * A new command therefore needs a row in the loop's key table as well as an entry here.
 */
#include "control/command_menu.h"

#include "control/app.h"
#include "screen/keys.h"

namespace torva::control {

namespace {

namespace k = screen::keys;

}  // namespace

// Built on the first call and shared afterwards, so the returned reference stays valid. Each
// letter appears once, since it has to select a single entry; in CP437, \x1B and \x1A are the left
// and right arrows.
const std::vector<MenuEntry>& MenuEntries() {
  static const std::vector<MenuEntry> entries = {
      {'Y', "ENTER", "View Item Text", k::kEnter},
      {'K', "ALT+K", "Select Packet", k::Alt('K')},
      {'I', "ALT+I", "Select Item [List]", k::Alt('I')},
      {'G', "ALT+G", "Go To Item # [Jump]", k::Alt('G')},
      {'F', "ALT+F", "View Origin Node", k::Alt('F')},
      {'L', "ALT+L", "View Dest. List", k::Alt('L')},
      {'N', "ALT+N", "View Net Node List", k::Alt('N')},
      {'U', "ALT+U", "View SubType Info", k::Alt('U')},
      {'/', "F10", "Define Search Form", k::kF10},
      {'<', "CTRL+\x1B", "Search Previous", k::kCtrlLeft},
      {'>', "CTRL+\x1A", "Search Next", k::kCtrlRight},
      {'E', "ALT+E", "Extract To Text", k::Alt('E')},
      {'A', "CTRL+E", "Mass Extract", k::Ctrl('E')},
      {'H', "F1", "Command Keys Help", k::kF1},
      {'C', "ALT+C", "Clean Up Packet", k::Alt('C')},
      {'D', "ALT+D", "Delete Item", k::Alt('D')},
      {'M', "CTRL+D", "Mass Delete", k::Ctrl('D')},
      {'R', "ALT+R", "Restore Item", k::Alt('R')},
      {'B', "CTRL+R", "Mass Restore", k::Ctrl('R')},
      {'T', "ALT+T", "Truncate Packet", k::Alt('T')},
      {'O', "ALT+O", "Toggle OptLines", k::Alt('O')},
      {'J', "CTRL+O", "Set OptLine Val.", k::Ctrl('O')},
      {'P', "ALT+P", "Toggle Pause", k::Alt('P')},
      {'S', "ALT+S", "Toggle Sound", k::Alt('S')},
      {'V', "ALT+V", "Toggle Video", k::Alt('V')},
      {'Z', "CTRL+V", "Select Video Mode", k::Ctrl('V')},
      {'W', "ALT+W", "Write TORVA.INI", k::Alt('W')},
      {'X', "ALT+X", "Exit TORVA", k::Alt('X')},
  };
  return entries;
}

std::optional<std::string> CommandMenu(App& app) {
  app.state.mainScreenShown = false;
  screen::MenuOptions options;
  options.messages = true;
  options.idle = [&app] { app.parts.Blanker(); };
  return screen::KeyMenu(app.ui, MenuEntries(), options);
}

Flow MenuCommand(App& app, BrowseLoop& loop) {
  app.ui.HiTone();
  const std::optional<std::string> key = CommandMenu(app);
  // The command starts from the screen its key would have found.
  app.parts.DrawMainScreen();
  app.parts.DrawPanel(Panel::ItemPanel);
  // Runs after ESC too, because the menu has covered the item panel either way.
  loop.Refresh();
  // Choosing 'D' yields k::Alt('D'), and the Flow from its dispatch is passed on unchanged, so a
  // command that leaves the packet or program still does so from the menu.
  return key ? loop.Dispatch(*key) : Flow::Keys;
}

}  // namespace torva::control
