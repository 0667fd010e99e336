/*
 * Shows the commands in a framed box of two columns and turns the user's choice into the key
 * string that starts the same command. MenuEntries supplies the texts, letters and keys; Menu
 * draws them, moves a bar over them and answers with a key, or with nothing when it is closed.
 * MenuCommand then restores the browsing screen and hands the key to BrowseLoop::Dispatch, so no
 * command is carried out here. Drawing and mouse hits share the same grid helpers, which keeps
 * them in agreement.
 */
#include "control/command_menu.h"

#include <algorithm>
#include <cctype>

#include "common/cp437.h"
#include "control/app.h"
#include "screen/keys.h"

namespace torva::control {

namespace {

namespace k = screen::keys;

constexpr int kTop = 2;       // the frame's first row
constexpr int kFirstRow = 5;  // the first entry's row
// Two columns of 14 give 28 places, exactly as many as MenuEntries fills. DrawEntries stops there,
// so a longer list needs more rows.
constexpr int kRowsPerColumn = 14;
constexpr int kLeft = 3;  // the frame's first column
constexpr int kColumnWidth = 36;
// Two columns, two side borders and the dividing line: 2 * 36 + 3 = 75, so the frame covers
// columns 3 to 77.
constexpr int kWidth = 2 * kColumnWidth + 3;
constexpr uint8_t kFrame = screen::Attr(14, 1);
constexpr uint8_t kText = screen::Attr(15, 1);
constexpr uint8_t kLetter = screen::Attr(11, 1);

int Count() {
  return static_cast<int>(MenuEntries().size());
}

int ColumnOf(int i) {
  return i / kRowsPerColumn;
}

int RowOf(int i) {
  return kFirstRow + i % kRowsPerColumn;
}

// Entry 0 starts at column 4 and entry 14 at column 41; the extra 1 per column makes room for the
// dividing line at column 40.
int ColOf(int i) {
  return kLeft + 1 + ColumnOf(i) * (kColumnWidth + 1);
}

// resize pads a short text and cuts a long one, so an entry covers exactly its cells.
std::string Field(std::string text, size_t width) {
  text.resize(width, ' ');
  return text;
}

// One object serves one showing of the menu: the bar starts on the first entry, and closed_ is not
// reset once set.
class Menu {
 public:
  explicit Menu(App& app) : app_(app) {}

  std::optional<std::string> Run() {
    // The box overwrites part of the main screen, so the state must not claim that it is still
    // shown.
    app_.state.mainScreenShown = false;
    Draw();
    for (;;) {
      const std::string key = app_.ui.GetKey(app_.settings.BLANK_TIME, true);
      if (key.empty()) {
        // With blanking off, an empty key must neither blank the screen nor close the menu, so the
        // wait starts again.
        if (app_.settings.BLANK_TIME <= 0) continue;
        app_.parts.Blanker();
        // The menu is given up after blanking instead of being drawn again; MenuCommand restores
        // the screen.
        return std::nullopt;
      }
      if (auto chosen = Handle(key)) return chosen;
      // Handle also returns nothing for a mere move of the bar or a refused key, so closed_ tells
      // those apart from leaving.
      if (closed_) return std::nullopt;
      DrawEntries();
    }
  }

 private:
  std::optional<std::string> Handle(const std::string& key) {
    const auto& entries = MenuEntries();
    // F2, which opens the menu, closes it too. Q is taken here, so no entry can use it as its
    // letter.
    if (key == k::kEsc || key == k::kF2 || key == "q" || key == "Q") {
      app_.ui.HiTone();
      closed_ = true;
      return std::nullopt;
    }
    // Must come before the loop below, where Enter would match the first entry's own key and
    // choose View Item Text wherever the bar stood.
    if (key == k::kEnter) return entries[static_cast<size_t>(bar_)].key;
    if (const auto click = k::ClickOf(key)) {
      const int at = EntryAt(click->row, click->col);
      if (at < 0) return app_.ui.LoTone(), std::nullopt;
      bar_ = at;
      if (click->doubled) return entries[static_cast<size_t>(bar_)].key;
      app_.ui.HiTone();
      return std::nullopt;
    }
    if (const auto move = Move(key)) {
      app_.ui.HiTone();
      bar_ = *move;
      return std::nullopt;
    }
    for (const MenuEntry& e : entries) {
      // The letter matches in either case. The entry's own key is accepted too, so Alt+D chooses
      // Delete Item without moving the bar there.
      const bool letter = key.size() == 1 && std::toupper(static_cast<unsigned char>(key[0])) ==
                                                 static_cast<unsigned char>(e.letter);
      if (letter || key == e.key) return e.key;
    }
    app_.ui.LoTone();
    return std::nullopt;
  }

  // The bar's place after a cursor key or the wheel: down a column, then the next.
  std::optional<int> Move(const std::string& key) const {
    const auto move = k::CursorOrWheel(key);
    if (!move) return std::nullopt;
    const int last = Count() - 1;
    // With the bar on entry 17 this is 14, so PgUp goes to 14 and PgDn to 27.
    const int first = ColumnOf(bar_) * kRowsPerColumn;
    switch (*move) {
      case k::Cursor::Up:
        return bar_ > 0 ? bar_ - 1 : last;
      case k::Cursor::Down:
        return bar_ < last ? bar_ + 1 : 0;
      case k::Cursor::Left:
      case k::Cursor::Right: {
        // Left and Right both change to the other column in the same row: 5 goes to 19, and 19
        // back to 5. The clamp matters when the second column is not full.
        const int other = bar_ < kRowsPerColumn ? bar_ + kRowsPerColumn : bar_ - kRowsPerColumn;
        return std::clamp(other, 0, last);
      }
      case k::Cursor::Home:
        return 0;
      case k::Cursor::End:
        return last;
      case k::Cursor::PgUp:
        return first;
      case k::Cursor::PgDn:
        return std::min(first + kRowsPerColumn - 1, last);
    }
    return std::nullopt;
  }

  // Frame and dividing line belong to no entry and give -1, which must not reach bar_.
  int EntryAt(int row, int col) const {
    for (int i = 0; i < Count(); ++i)
      if (row == RowOf(i) && col >= ColOf(i) && col < ColOf(i) + kColumnWidth) return i;
    return -1;
  }

  void Draw() {
    screen::Screen& s = app_.screen;
    const std::string rule(kWidth - 2, '\xCD');              // ═
    s.PutText(kTop, kLeft, "\xD5" + rule + "\xB8", kFrame);  // ╒ ╕
    s.Put(kTop + 1, kLeft, 0xB3, kFrame);
    // Converted to CP437 first, so one byte is one cell and size() gives the width for centring.
    const std::string title = common::Cp("■ T O R V A   C O M M A N D S ■");
    s.Fill(kTop + 1, kLeft + 1, kWidth - 2, ' ', kText);
    s.PutText(kTop + 1, kLeft + 1 + (kWidth - 2 - static_cast<int>(title.size())) / 2, title,
              kText);
    s.Put(kTop + 1, kLeft + kWidth - 1, 0xB3, kFrame);
    std::string split = rule;
    // The left corner takes column 3, so index 36 of the rule falls on column 40, where the
    // dividing line runs.
    split[kColumnWidth] = '\xD1';                                 // ╤
    s.PutText(kTop + 2, kLeft, "\xC6" + split + "\xB5", kFrame);  // ╞ ╡
    for (int r = kFirstRow; r < kFirstRow + kRowsPerColumn; ++r) {
      s.Put(r, kLeft, 0xB3, kFrame);
      s.Put(r, kLeft + kColumnWidth + 1, 0xB3, kFrame);
      s.Put(r, kLeft + kWidth - 1, 0xB3, kFrame);
    }
    std::string bottom = rule;
    bottom[kColumnWidth] = '\xCF';                                                   // ╧
    s.PutText(kFirstRow + kRowsPerColumn, kLeft, "\xD4" + bottom + "\xBE", kFrame);  // ╘ ╛
    // The shadows of the boxes below would show beside the frame.
    for (int r = kTop; r <= kFirstRow + kRowsPerColumn; ++r)
      s.Put(r, kLeft + kWidth, ' ', s.At(r, kLeft + kWidth + 1).attr);
    app_.ui.Message(1, "Use cursor pad keys to select command", true);
    app_.ui.Message(2, "Press ENTER or the letter shown, or ESC to exit", true);
    DrawEntries();
  }

  void DrawEntries() {
    screen::Screen& s = app_.screen;
    const uint8_t barAttr = screen::Attr(app_.settings.CBAR_FORE, app_.settings.CBAR_BACK);
    for (int i = 0; i < 2 * kRowsPerColumn; ++i) {
      const int row = RowOf(i), col = ColOf(i);
      // Places without an entry are blanked, or the screen beneath would show through the box.
      if (i >= Count()) {
        s.Fill(row, col, kColumnWidth, ' ', kText);
        continue;
      }
      const MenuEntry& e = MenuEntries()[static_cast<size_t>(i)];
      const bool bar = i == bar_;
      const uint8_t attr = bar ? barAttr : kText;
      // The parts fill the column exactly: 1 + 1 + 2 + 7 + 2 + 23 = 36, hence the 13 taken off for
      // the label.
      s.PutText(row, col,
                " " + std::string(1, e.letter) + "  " + Field(e.name, 7) + "  " +
                    Field(e.label, kColumnWidth - 13),
                attr);
      if (!bar) s.Put(row, col + 1, static_cast<uint8_t>(e.letter), kLetter);
    }
  }

  App& app_;
  int bar_ = 0;
  bool closed_ = false;
};

}  // namespace

// The order is the layout, with the first 14 entries in the left column. Letters must differ,
// since Handle takes the first match, and a key needs a row in the browse loop's table to do
// anything there. The \x1B and \x1A in the names are the CP437 arrows.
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
  return Menu(app).Run();
}

Flow MenuCommand(App& app, BrowseLoop& loop) {
  app.ui.HiTone();
  const std::optional<std::string> key = CommandMenu(app);
  // The command starts from the screen its key would have found.
  app.parts.DrawMainScreen();
  app.parts.DrawPanel(Panel::ItemPanel);
  loop.Refresh();
  // The command's Flow is passed on, so leaving the packet or the program works from the menu too.
  return key ? loop.Dispatch(*key) : Flow::Keys;
}

}  // namespace torva::control
