/*
 * Supplies the command tables of the screens and turns a typed key into the one a screen acts on.
 * Each table is a function-local static, built on the first call and shared by reference
 * afterwards. A screen passes its key, table and letter set through ScreenKey and compares the
 * result with its own keys. A list can test that result with IsGoToKey and then read the entry
 * number with AskNumber.
 */
#include "views/screen_menus.h"

#include <cctype>

#include "screen/field_editor.h"
#include "screen/keys.h"

namespace torva::views {

namespace k = screen::keys;

const Menu& ItemPickerMenu() {
  static const Menu menu = {
      {'Y', "ENTER", "Select Item", k::kEnter},
      {'F', "ALT+F", "View Origin Node", k::Alt('F')},
      {'L', "ALT+L", "View Dest. List", k::Alt('L')},
      {'N', "ALT+N", "View Net Node List", k::Alt('N')},
      {'U', "ALT+U", "View SubType Info", k::Alt('U')},
      {'G', "#", "Go To Item #", "#"},
      {'?', "F1", "Command Keys Help", k::kF1},
  };
  return menu;
}

const Menu& NodeDisplayMenu() {
  static const Menu menu = {
      {'H', "ALT+H", "View Next Hop", k::Alt('H')},
      {'<', "LEFT", "Previous Node", k::kLeft},
      {'>', "RIGHT", "Next Node", k::kRight},
      {'T', "HOME", "First Node", k::kHome},
      {'E', "END", "Last Node", k::kEnd},
      {'?', "F1", "Command Keys Help", k::kF1},
  };
  return menu;
}

const Menu& NodeListMenu() {
  static const Menu menu = {
      {'Y', "ENTER", "View Node Detail", k::kEnter},
      {'G', "#", "Go To Node #", "#"},
      {'@', "@", "Go To Node @ Or Above", "@"},
      {'?', "F1", "Command Keys Help", k::kF1},
  };
  return menu;
}

const Menu& DestListMenu() {
  static const Menu menu = {
      {'Y', "ENTER", "View Node Detail", k::kEnter},
      {'<', "LEFT", "Previous Item", k::kLeft},
      {'>', "RIGHT", "Next Item", k::kRight},
      {'N', "ALT+N", "View Net Node List", k::Alt('N')},
      {'G', "#", "Go To Destination #", "#"},
      {'?', "F1", "Command Keys Help", k::kF1},
  };
  return menu;
}

const Menu& SubInfoMenu() {
  // The last value of a row has to match a key that SubScreen::Run tests, as ALT+H, ALT+N and F1
  // do.
  static const Menu menu = {
      {'H', "ALT+H", "View Host Node", k::Alt('H')},
      {'N', "ALT+N", "View Net Node List", k::Alt('N')},
      {'?', "F1", "Command Keys Help", k::kF1},
  };
  return menu;
}

const Menu& ExtItemMenu() {
  static const Menu menu = {
      {'Y', "ENTER", "View Item Text", k::kEnter},
      {'?', "F1", "Command Keys Help", k::kF1},
  };
  return menu;
}

const Menu& TextViewerMenu() {
  static const Menu menu = {
      {'D', "PGDN", "Next Page", k::kPgDn},
      {'U', "PGUP", "Previous Page", k::kPgUp},
      {'T', "HOME", "First Page", k::kHome},
      {'E', "END", "Last Page", k::kEnd},
      {'/', "/", "Find Word", "/"},
      {'N', "n", "Find Next", "n"},
      {'B', "N", "Find Previous", "N"},
      {'<', "LEFT", "Previous Item", k::kLeft},
      {'>', "RIGHT", "Next Item", k::kRight},
      {'[', "CTRL+\x1B", "Search Previous", k::kCtrlLeft},
      {']', "CTRL+\x1A", "Search Next", k::kCtrlRight},
      {'P', "ALT+P", "Toggle Pause", k::Alt('P')},
      {'S', "ALT+S", "Toggle Sound", k::Alt('S')},
      {'X', "ESC", "Leave The Text", k::kEsc},
  };
  return menu;
}

std::optional<std::string> ScreenKey(screen::Ui& ui, ViewHost& host, const std::string& key,
                                     const Menu& menu, std::string_view letters) {
  if (screen::OpensMenu(key)) {
    ui.HiTone();
    screen::MenuOptions options;
    options.idle = [&host] { host.Blanker(); };
    return screen::KeyMenu(ui, menu, options);
  }
  // An empty key from an idle wait fails the size test and returns as an empty string, which
  // callers tell apart from nullopt. The letter set has to be upper case because the key is raised
  // before the search: with "HN", h becomes ALT+H while x comes back unchanged.
  if (key.size() == 1 && letters.find(static_cast<char>(std::toupper(
                             static_cast<unsigned char>(key[0])))) != std::string_view::npos)
    return k::Alt(static_cast<char>(std::toupper(static_cast<unsigned char>(key[0]))));
  return key;
}

bool IsGoToKey(const std::string& key) {
  // No letter set in the header holds G, so ScreenKey leaves g and G plain for this test.
  return key == "#" || key == "g" || key == "G";
}

std::optional<int32_t> AskNumber(screen::Ui& ui, std::string_view prompt) {
  ui.HiTone();
  ui.Message(2, "", false);
  ui.Message(1, prompt, false);
  const std::string text = screen::Build(ui, 0, 0, 5, "0123456789", "");
  if (text.empty()) return std::nullopt;
  // With at most five digits the largest value is 99999, so stol cannot overflow. Zero is returned
  // as a number; the range is the caller's to check.
  return static_cast<int32_t>(std::stol(text));
}

}  // namespace torva::views
