// The command menu (F2, ":"): every command of the browse loop is on it, and choosing
// one does what its key does, down to the screen and the tones.
#include "control/command_menu.h"

#include <gtest/gtest.h>

#include <set>

#include "screen/keys.h"
#include "support/control_app.h"

namespace torva::control {
namespace {

namespace k = screen::keys;
using test::ControlApp;
using test::MailPacket;

struct Seen {
  std::vector<std::string> rows;
  std::vector<double> tones;
};

// A packet of three mails with the second deleted, at item 2; `keys` after the refresh;
// what the screen (below the clock row) and the tones were at the next key wait.
Seen After(std::initializer_list<std::string> keys) {
  ControlApp t;
  t.LoadPacket(MailPacket(3));
  t.terminal.Keys({k::kUp, k::Alt('D')});
  t.terminal.Then([&] { t.tones.Clear(); });
  t.terminal.Keys(keys);
  Seen seen;
  t.terminal.Then([&] {
    for (int row = 2; row <= t.app->screen.rows(); ++row) seen.rows.push_back(t.Row(row));
    seen.tones = t.tones.tones;
  });
  t.Run();
  return seen;
}

TEST(CommandMenu, ListsEveryCommandOfTheBrowseLoopOnce) {
  std::set<std::string> keys;
  std::set<char> letters;
  for (const MenuEntry& e : MenuEntries()) {
    EXPECT_TRUE(keys.insert(e.key).second) << e.name;
    EXPECT_TRUE(letters.insert(e.letter).second) << e.letter;
    EXPECT_FALSE(k::CursorOf(std::string(1, e.letter))) << "a keypad digit moves the bar";
  }
  const std::set<std::string> loop = {
      k::Ctrl('D'), k::Ctrl('E'), k::kEnter,   k::Ctrl('O'), k::Ctrl('R'), k::Ctrl('V'),
      k::Alt('C'),  k::Alt('D'),  k::Alt('E'), k::Alt('F'),  k::Alt('G'),  k::Alt('I'),
      k::Alt('K'),  k::Alt('L'),  k::Alt('N'), k::Alt('O'),  k::Alt('P'),  k::Alt('R'),
      k::Alt('S'),  k::Alt('T'),  k::Alt('U'), k::Alt('V'),  k::Alt('W'),  k::Alt('X'),
      k::kF1,       k::kF10,      k::kCtrlLeft, k::kCtrlRight};
  EXPECT_EQ(keys, loop);
}

// One case per command: the letter in the menu against the command's own key.
TEST(CommandMenu, EachLetterRunsItsCommandAsTheKeyDoes) {
  for (const MenuEntry& e : MenuEntries()) {
    const Seen byKey = After({e.key});
    const std::string letter(1, static_cast<char>(std::tolower(e.letter)));
    const Seen byMenu = After({k::kF2, letter});
    EXPECT_EQ(byMenu.rows, byKey.rows) << e.name << " " << e.label;
    std::vector<double> expected = {1000};  // the menu opening
    expected.insert(expected.end(), byKey.tones.begin(), byKey.tones.end());
    EXPECT_EQ(byMenu.tones, expected) << e.name << " " << e.label;
  }
}

TEST(CommandMenu, BarEnterMouseAndLeaving) {
  const Seen picker = After({k::Alt('I')});
  // ":" opens it too; the bar moves down the first column; ENTER takes the command.
  EXPECT_EQ(After({":", k::kDown, k::kDown, k::kEnter}).rows, picker.rows);
  // Its own key works inside the menu, and the wheel moves the bar.
  EXPECT_EQ(After({k::kF2, k::Alt('I')}).rows, picker.rows);
  EXPECT_EQ(After({k::kF2, k::kWheelDown, k::kWheelDown, k::kEnter}).rows, picker.rows);
  // "Select Item" is on row 7; a click moves the bar there, a double click takes it.
  EXPECT_EQ(After({k::kF2, k::ClickKey({7, 10, false}), k::ClickKey({7, 10, true})}).rows,
            picker.rows);
  // ESC, q and F2 leave the menu and run nothing: the main screen as it was.
  const Seen main = After({});
  for (const std::string& leave : {k::kEsc, std::string("q"), k::kF2}) {
    const Seen left = After({k::kF2, leave});
    EXPECT_EQ(left.rows, main.rows) << leave;
    EXPECT_EQ(left.tones, (std::vector<double>{1000, 1000})) << leave;
  }
  // A key the menu does not know is refused and the menu stays.
  const Seen refused = After({k::kF2, "9"});  // keypad PgUp: the bar stays in the column
  EXPECT_NE(refused.rows, main.rows);
  EXPECT_EQ(After({k::kF2, "!"}).tones, (std::vector<double>{1000, 125}));
}

}  // namespace
}  // namespace torva::control
