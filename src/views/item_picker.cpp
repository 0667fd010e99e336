/*
 * Runs a modal list over the loaded packet and hands back the number of the item the operator
 * picks, or 0 on ESC. One loop waits for a key, maps it through the screen menus, and lets the key
 * handler either end the loop with a result or change the cursor and draw again. The cursor says
 * which item is highlighted, while the packet holds a single current item that drawing the lines
 * overwrites, so code that needs the highlighted item reads it again first. Whatever covers the
 * panel must be followed by the frame and then the lines.
 */
#include "views/item_picker.h"

#include <algorithm>
#include <array>
#include <optional>

#include "packet/item_index.h"
#include "screen/keys.h"
#include "views/packet_picker.h"
#include "views/screen_menus.h"

namespace torva::views {

namespace {

constexpr uint8_t kList = screen::Attr(15, 1);
constexpr char kArrow = 26;

int32_t AtLeastOne(int32_t v) {
  return std::max<int32_t>(v, 1);
}

std::string PaddedNumber(int64_t v, int digits) {
  std::string s = std::to_string(v);
  return RightField(s, static_cast<size_t>(digits));
}

// Both forms are 8 characters, the width of the size column: 99999 gives two blanks, the number
// and a blank, and 100000 gives " +99999 ".
std::string SizeColumn(int64_t size) {
  if (size > 99999) return " +99999 ";
  return "  " + PaddedNumber(size, 5) + " ";
}

// An age equal to kAgeOverflow shows as "+999 Hours" instead of its number; only 1 takes the
// singular.
std::string Hours(uint16_t age) {
  const std::string value = age == packet::kAgeOverflow ? "+999" : std::to_string(age);
  return value + " Hour" + (age == 1 ? "" : "s") + " ";
}

}  // namespace

// Puts the current item on the first row while enough items follow it, otherwise shows the last
// page and lowers the bar. With 20 items, 5 gives top 5 and bar 9; for 18, 18 + 7 exceeds 20, so
// top is 14 and bar is 9 + 18 - 14 = 13. A list shorter than the page keeps top at 1.
ListCursor PlaceCursor(int32_t current, int32_t count) {
  const ListShape& shape = kItemListShape;
  ListCursor c{AtLeastOne(current), shape.first};
  if (current + shape.rows > count) {
    c.top = AtLeastOne(count - (shape.rows - 1));
    c.bar = shape.first + current - c.top;
  }
  return c;
}

// Leaves item k as the packet's current item, so a caller that needs another one must read it
// afterwards.
std::array<std::string, 6> ListFields(ItemScreen& v, int32_t k, bool shownOnMain) {
  const packet::ItemIndex e = v.packet.Entry(k);
  v.packet.GetItem(k);
  const packet::CurrentItem& item = v.packet.current();
  const bool deleted = item.mainType == packet::kDeletedType;
  std::string type(1, shownOnMain ? kArrow : ' ');
  type += deleted ? "deleted" : std::to_string(e.mainType) + "/" + std::to_string(e.minorType);
  std::array<std::string, 6> f;
  f[0] = " " + PaddedNumber(k, 8) + " ";
  f[1] = views::PadField(type, 10);
  // A deleted item still shows its number and size; the three skipped fields stay empty and are
  // widened to blanks below.
  if (!deleted) {
    f[2] = "@" + std::to_string(e.fromSystem) + " ";
    f[3] = (item.listLength > 1 ? std::to_string(item.listLength) + " Nodes"
                                : "@" + std::to_string(e.destination)) +
           " ";
    f[4] = Hours(e.age);
  }
  // Each entry of the destination list adds two bytes to the header's length: 300 bytes with 4
  // nodes show as 308.
  f[5] = SizeColumn(int64_t{item.header.length} + 2 * int64_t{item.listLength});
  // RightField widens but does not cut, so a field may still be longer than its column here;
  // DrawList cuts it.
  for (size_t i = 0; i < f.size(); ++i) f[i] = RightField(f[i], kListColumns[i].width);
  return f;
}

namespace {

class Picker {
 public:
  Picker(ItemScreen& v, screen::Ui& ui, PickerLinks& links) : v_(v), ui_(ui), links_(links) {}

  int32_t Run() {
    v_.state.mainScreenShown = false;
    Frame();
    c_ = PlaceCursor(v_.state.itemNumber, v_.packet.itemCount());
    Draw();
    for (;;) {
      const std::string typed = ui_.GetKey(v_.settings.BLANK_TIME, true);
      const auto key = ScreenKey(ui_, *v_.host, typed, ItemPickerMenu(), kItemPickerLetters);
      if (!key) continue;
      if (const auto result = Handle(*key)) return *result;
    }
  }

 private:
  // A value ends Run and becomes the picker's result; nullopt keeps the loop going.
  std::optional<int32_t> Handle(const std::string& key) {
    namespace k = screen::keys;
    // An empty key stands for the blank time running out and does nothing when BLANK_TIME is 0.
    if (key.empty()) {
      if (v_.settings.BLANK_TIME > 0) Blank();
      return std::nullopt;
    }
    if (key == k::kEnter) return ui_.HiTone(), c_.Highlighted(kItemListShape);
    if (key == k::kEsc) return ui_.HiTone(), 0;
    if (const auto move = k::CursorOrWheel(key); move && k::IsVertical(*move)) {
      ui_.HiTone();
      c_ = MoveCursor(c_, *move, v_.packet.itemCount(), kItemListShape);
      DrawList();
      return std::nullopt;
    }
    if (const auto click = k::ClickOf(key)) {
      // Turns away clicks outside the list and on the blank lines after the last item: with top 1
      // and 3 items, row 12 would be item 4.
      if (click->row < 9 || click->row > 15 || click->col < 7 || click->col > 71 ||
          c_.top + click->row - 9 > v_.packet.itemCount())
        return ui_.LoTone(), std::nullopt;
      c_.bar = click->row;
      if (click->doubled) return ui_.HiTone(), c_.Highlighted(kItemListShape);
      ui_.HiTone();
      DrawList();
      return std::nullopt;
    }
    if (key == "?" || key == k::kF1) {
      ui_.HiTone();
      v_.host->Help("IL");
      Repaint();
    } else if (IsGoToKey(key)) {
      GoTo();
    } else {
      Command(key);
    }
    return std::nullopt;
  }

  void Command(const std::string& key) {
    namespace k = screen::keys;
    // Low memory is ruled out first, so the ALT+F and ALT+N branches further down run only when
    // lowMemory is off.
    if (key == k::Alt('N') && !Nodes()) return Notice();
    if (key == k::Alt('F') && !Nodes()) return Notice();
    if (key == k::Alt('U')) return Sub();
    if (key == k::Alt('L')) {
      ui_.HiTone();
      links_.ListDest(c_.Highlighted(kItemListShape));
      // Without STICKY_LIST the cursor stays where it was; with it, the bar goes to
      // state.itemNumber as it stands after the list closes.
      if (v_.settings.STICKY_LIST) c_ = PlaceCursor(v_.state.itemNumber, v_.packet.itemCount());
      return Redraw();
    }
    if (key == k::Alt('F')) return Origin();
    if (key == k::Alt('N')) {
      ui_.HiTone();
      links_.ListNet();
      return Repaint();
    }
    ui_.LoTone();
  }

  bool Nodes() const { return !v_.state.lowMemory; }

  void GoTo() {
    const int32_t count = v_.packet.itemCount();
    const std::optional<int32_t> n = AskNumber(ui_, "Go To Item [1-" + std::to_string(count) + "]: ");
    if (n && (*n < 1 || *n > count))
      ui_.ErrorPause("No item " + std::to_string(*n) + " in this packet");
    else if (n)
      c_ = CursorOnEntry(c_, *n, count, kItemListShape);
    // Needed even when no number was given, because it puts the two prompt lines back.
    Draw();
  }

  void Notice() { v_.host->LowMemoryNotice(); }

  void Origin() {
    v_.packet.GetItem(c_.Highlighted(kItemListShape));
    const uint16_t from = v_.packet.current().fromSystem;
    if (board::FindNode(v_.nodes, from) > 0) {
      ui_.HiTone();
      links_.ShowNode(from, c_.Highlighted(kItemListShape));
      Frame();
    } else {
      ui_.ErrorPause("Originating node @" + std::to_string(from) + " does not exist!");
    }
    Redraw();
  }

  void Sub() {
    ui_.HiTone();
    v_.packet.GetItem(c_.Highlighted(kItemListShape));
    const uint16_t type = v_.packet.current().mainType;
    const bool isSub = type == 3 || type == 5 || (type >= 16 && type <= 19) || type == 26;
    if (isSub) {
      links_.ShowSub(c_.Highlighted(kItemListShape), v_.packet.current().subtype);
      Frame();
    } else {
      ui_.ErrorPause("Error: This item does not belong to a sub!");
    }
    // Both outcomes restart from state.itemNumber, so the bar may leave the item it was on.
    Restart();
  }

  void Blank() {
    v_.host->Blanker();
    Repaint();
  }

  void Repaint() {
    v_.host->DrawMainScreen();
    // Cleared after the draw, so that it is false whatever DrawMainScreen leaves in it; the list
    // panel is about to cover that screen again.
    v_.state.mainScreenShown = false;
    Frame();
    Restart();
  }

  void Restart() {
    c_ = PlaceCursor(v_.state.itemNumber, v_.packet.itemCount());
    Draw();
  }

  void Frame() { v_.host->DrawPanel(Panel::ItemList); }

  void Redraw() {
    Frame();
    Draw();
  }

  void Draw() {
    ui_.Message(1, "Use cursor pad keys to select item", true);
    ui_.Message(2, "Press ENTER when item is selected, or ESC to exit", true);
    DrawList();
  }

  void DrawList() {
    for (int i = 0; i < 7; ++i) {
      const int32_t item = c_.top + i;
      const int row = 9 + i;
      if (item > v_.packet.itemCount()) {
        for (const ListColumn& c : kListColumns)
          v_.screen.Fill(row, c.col, static_cast<int>(c.width), ' ', kList);
        continue;
      }
      const bool bar = item == c_.Highlighted(kItemListShape);
      const uint8_t attr = bar ? screen::Attr(v_.settings.CBAR_FORE, v_.settings.CBAR_BACK) : kList;
      // The arrow marks the program's current item and the bar the highlighted one, so they can
      // stand on different lines.
      const auto fields = ListFields(v_, item, item == v_.state.itemNumber);
      for (size_t f = 0; f < fields.size(); ++f)
        v_.screen.PutText(row, kListColumns[f].col, fields[f].substr(0, kListColumns[f].width),
                          attr);
    }
    // The loop left the packet on the last item it listed, so the highlighted one is read again
    // for the name line.
    v_.packet.GetItem(c_.Highlighted(kItemListShape));
    // A copy, because NameItem takes a reference it may correct, and the packet's own item must
    // keep its values.
    packet::CurrentItem item = v_.packet.current();
    const ItemNaming naming = links_.NameItem(item);
    v_.screen.PutText(17, 9, views::PadField(naming.name, 63), kList);
  }

  ItemScreen& v_;
  screen::Ui& ui_;
  PickerLinks& links_;
  ListCursor c_;
};

}  // namespace

int32_t SelectItem(ItemScreen& view, screen::Ui& ui, PickerLinks& links) {
  return Picker(view, ui, links).Run();
}

}  // namespace torva::views
