// The command menus of the screens with keys of their own: in every one, each command
// chosen by its letter in the menu does what its key does, down to the screen and the
// tones; the plain letters stand for the ALT keys; the lists go to an entry by number.
#include "views/screen_menus.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/dates.h"
#include "items/ext_records.h"
#include "screen/keys.h"
#include "support/control_app.h"

namespace torva::views {
namespace {

namespace k = screen::keys;
using test::ControlApp;

struct Seen {
  std::vector<std::string> rows;
  std::vector<double> tones;
};

packet::ItemHeader Head(uint16_t main, uint16_t minor, uint32_t date) {
  packet::ItemHeader h = demo::PacketBuilder::Header(main, minor, date);
  h.fromSystem = 2;
  h.toSystem = 1;
  return h;
}

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Needle line " + std::to_string(i) + "\r\n";
  return text;
}

// A post, a post to three systems, a long mail and a linker item, on a board with a
// SUBS.LST; `open` from the main screen at item `item` (the long mail waits at its first
// page pause), then `keys`: the screen and the tones at the next key wait.
Seen After(int item, const std::vector<std::string>& open, const std::vector<std::string>& keys) {
  ControlApp t;
  t.Net().AddSubs("SUBS.LST", {"", demo::SubsLine("GENCHAT", 2, "", "Chat")});
  t.Net().nodes[1] = demo::MakeNode(2, "555-555-0002", "Second Board", 0, 0, 0, 3, 2);  // via @3
  const uint32_t now = common::Stamp(t.clock);
  demo::PacketBuilder p;
  p.AddItem(Head(26, 0, now), std::string("GENCHAT\0", 8) + "post");
  const std::vector<uint16_t> three = {1, 2, 3};
  packet::ItemHeader listed = Head(3, 1, now);
  listed.toSystem = 0;  // the list names them
  p.AddItem(listed, "post", three);
  p.AddItem(Head(2, 0, now), Lines(100));
  std::string linker(items::kLinkerRecordSize, '\0');
  linker.replace(0, 7, "WWIVnet");
  p.AddItem(Head(10, 512, now), linker);
  t.LoadPacket(p);
  t.terminal.Keys({k::Alt('G'), std::to_string(item), "\r"});
  for (const std::string& key : open) t.terminal.Key(key);
  if (item == 3)  // the text viewer: at its first page pause
    t.terminal.Until([&t] { return t.app->screen.At(25, 4).attr == screen::Attr(12 + 16, 1); });
  t.terminal.Then([&] { t.tones.Clear(); });
  for (const std::string& key : keys) t.terminal.Key(key);
  Seen seen;
  t.terminal.Then([&] {
    for (int row = 2; row <= t.app->screen.rows(); ++row) seen.rows.push_back(t.Row(row));
    seen.tones = t.tones.tones;
  });
  t.Run();
  return seen;
}

struct Screen {
  const char* name;
  int item;
  std::vector<std::string> open;
  const Menu& menu;
  const char* shows;  // a text the screen has
};

bool Has(const Seen& seen, const std::string& text) {
  for (const std::string& row : seen.rows)
    if (row.find(text) != std::string::npos) return true;
  return false;
}

TEST(ScreenMenus, EachLetterRunsItsCommandAsTheKeyDoes) {
  const Screen screens[] = {
      {"item picker", 1, {k::Alt('I')}, ItemPickerMenu(), "Use cursor pad keys to select item"},
      {"node display", 2, {k::Alt('F')}, NodeDisplayMenu(), "555-555"},
      {"destination list", 2, {k::Alt('L')}, DestListMenu(), "view destination list"},
      {"node list", 1, {k::Alt('N')}, NodeListMenu(), "3 Nodes"},
      {"sub information", 1, {k::Alt('U')}, SubInfoMenu(), "Press ALT+H to view host"},
      {"special item", 4, {k::kEnter}, ExtItemMenu(), "LINKER Item Info"},
      {"text viewer", 3, {k::kEnter}, TextViewerMenu(), "Needle line"},
  };
  for (const Screen& s : screens) {
    EXPECT_TRUE(Has(After(s.item, s.open, {}), s.shows)) << s.name;
    for (const screen::MenuEntry& e : s.menu) {
      SCOPED_TRACE(std::string(s.name) + ": " + e.name + " " + e.label);
      const Seen byKey = After(s.item, s.open, {e.key});
      const std::string letter(1, static_cast<char>(std::tolower(e.letter)));
      const Seen byMenu = After(s.item, s.open, {k::kF2, letter});
      EXPECT_EQ(byMenu.rows, byKey.rows);
      std::vector<double> expected = {1000};  // the menu opening
      expected.insert(expected.end(), byKey.tones.begin(), byKey.tones.end());
      EXPECT_EQ(byMenu.tones, expected);
    }
    // ":" opens it too, and ESC leaves it with the screen as it was.
    EXPECT_EQ(After(s.item, s.open, {":", k::kEsc}).rows, After(s.item, s.open, {}).rows) << s.name;
  }
}

// A plain letter does what its ALT key does where the letter means nothing else.
TEST(ScreenMenus, PlainLettersForAltKeys) {
  const struct {
    const char* name;
    int item;
    std::vector<std::string> open;
    std::string_view letters;
  } screens[] = {
      {"item picker", 1, {k::Alt('I')}, kItemPickerLetters},
      {"node display", 2, {k::Alt('F')}, kNodeDisplayLetters},
      {"destination list", 2, {k::Alt('L')}, kDestListLetters},
      {"sub information", 1, {k::Alt('U')}, kSubInfoLetters},
      {"text viewer", 3, {k::kEnter}, kTextViewerLetters},
  };
  for (const auto& s : screens) {
    for (const char c : s.letters) {
      const Seen byAlt = After(s.item, s.open, {k::Alt(c)});
      const Seen plain = After(s.item, s.open, {std::string(1, static_cast<char>(std::tolower(c)))});
      EXPECT_EQ(plain.rows, byAlt.rows) << s.name << " " << c;
      EXPECT_EQ(plain.tones, byAlt.tones) << s.name << " " << c;
      const Seen refused = After(s.item, s.open, {"z"});  // a letter with no meaning there
      EXPECT_TRUE(refused.rows != byAlt.rows || refused.tones != byAlt.tones) << s.name << " " << c;
    }
  }
}

// `#` (or g) in the item list, the destination list and the packet list moves the bar to
// the entry of that number, or says there is none.
TEST(GoToNumber, ItemDestinationAndPacketLists) {
  ControlApp t;
  const uint32_t now = common::Stamp(t.clock);
  demo::PacketBuilder p;
  const std::vector<uint16_t> three = {1, 2, 3};
  packet::ItemHeader h = Head(3, 1, now);
  h.toSystem = 0;  // the list names them
  for (int i = 0; i < 4; ++i) p.AddItem(h, "post", three);
  t.LoadPacket(p);
  const uint8_t bar = screen::Attr(1, 7);
  t.terminal.Keys({k::Alt('I'), "#", "3", "\r"});
  t.terminal.Then([&] { EXPECT_EQ(t.app->screen.At(11, 8).attr, bar); });  // item 3's row
  t.terminal.Keys({"g", "9", "\r"});
  t.WaitFor(21, "No item 9 in this packet");
  t.terminal.Keys({"x", "\r"});  // the pause ends; ENTER takes item 3
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Then([&] { EXPECT_EQ(t.app->state.itemNumber, 3); });
  t.terminal.Keys({k::Alt('L'), "#", "3", "\r"});
  t.terminal.Then([&] { EXPECT_EQ(t.app->screen.At(13, 6).attr, bar); });  // @3, the third
  t.terminal.Keys({"#", "4", "0", "5", "1", "\r"});
  t.WaitFor(21, "No node 4051 among the destinations");
  t.terminal.Keys({"x", k::kEsc, k::kEsc});
  t.WaitFor(21, "Use cursor pad keys to select packet");
  t.terminal.Keys({"#", "5", "\r"});
  t.WaitFor(21, "No packet 5 in this list");
  t.terminal.Keys({"x", "#", "1", "\r", "\r"});
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
}

}  // namespace
}  // namespace torva::views
