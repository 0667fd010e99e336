/*
 * The two node lists share their rows, their cursor and their colours; they differ in
 * where the entries come from, the frame, and the keys beyond the moves.  Each is a small
 * class whose Run is the key loop; a restart draws everything again from the start.
 */
#include "views/node_lists.h"

#include <algorithm>
#include <utility>

#include "board/board.h"
#include "common/cp437.h"
#include "common/text.h"
#include "screen/field_editor.h"
#include "views/item_display.h"
#include "views/packet_picker.h"
#include "views/screen_menus.h"

namespace torva::views {

namespace {

namespace k = screen::keys;
using screen::keys::Cursor;

constexpr uint8_t kRow = screen::Attr(15, 1);
// RowAttr gives this colour to the row of the packet's own node, unless the bar is on that row.
constexpr uint8_t kOwnRow = screen::Attr(11, 1);
constexpr uint8_t kTitle = screen::Attr(14, 1);
constexpr uint8_t kNumber = screen::Attr(11, 1);
// Field n covers kFieldWidths[n] cells from kFieldCols[n]: 6..13, 15..56, 58..65 and 67..73.
// Columns 14, 57 and 66 lie between the fields and are not written by the rows, so the frame image
// keeps its cells there.
constexpr std::array<int, 4> kFieldCols = {6, 15, 58, 67};
constexpr std::array<int, 4> kFieldWidths = {8, 42, 8, 7};

std::string Nodes(int64_t count) {
  return std::to_string(count) + " Node" + (count == 1 ? "" : "s");
}

// Text right-aligned so that it ends at column 72 of `row`.
void EndingAt72(screen::Screen& s, int row, const std::string& text, uint8_t attr) {
  // The last character falls on column 72: "12 Nodes" has 8 characters, so it starts at 65.
  s.PutText(row, 73 - static_cast<int>(text.size()), text, attr);
}

// Clears the four fields only, in the plain colour, so a row past the end of the list keeps
// nothing of an earlier entry or of the bar.
void BlankRow(screen::Screen& s, int row) {
  for (size_t f = 0; f < kFieldCols.size(); ++f)
    s.Fill(row, kFieldCols[f], kFieldWidths[f], ' ', kRow);
}

void PutRow(screen::Screen& s, int row, const std::array<std::string, 4>& fields, uint8_t attr) {
  // The cut to the field's width keeps a long text from running over the next column of the frame.
  for (size_t f = 0; f < fields.size(); ++f)
    s.PutText(row, kFieldCols[f], fields[f].substr(0, static_cast<size_t>(kFieldWidths[f])), attr);
}

// The bar wins over the own-node colour, so the highlight looks the same on every entry.
uint8_t RowAttr(const NodeView& v, uint16_t number, bool highlighted) {
  if (highlighted) return screen::Attr(v.settings.CBAR_FORE, v.settings.CBAR_BACK);
  return number == v.packet.ownNode() ? kOwnRow : kRow;
}

void DrawMain(NodeView& v) {
  v.host->DrawMainScreen();
}

// False for a key that is no cursor key at all as well as for a sideways move; callers answer both
// with the low tone.
bool Moves(const std::optional<Cursor>& c) {
  return c && k::IsVertical(*c);
}

// The row of a click that lands on an entry of the list, or nothing.
std::optional<int> ClickedRow(const k::Click& c, const ListShape& shape, int32_t top,
                              int32_t count) {
  if (c.row < shape.first || c.row > shape.last() || c.col < 2 || c.col > 79) return std::nullopt;
  // The row lies in the list but may hold no entry: with first row 9, top 1 and 5 entries, a click
  // on row 14 means entry 6 and is refused.
  if (top + c.row - shape.first > count) return std::nullopt;
  return c.row;
}

// ---------------------------------------------------------------------------------------

class NodeBrowser {
 public:
  explicit NodeBrowser(NodeView& v) : v_(v) {}

  // ESC is taken here, so Handle sees the other keys only. ScreenKey may use up a key itself; it
  // then gives nothing and the loop waits for the next one.
  void Run() {
    Restart();
    for (;;) {
      const std::string typed = v_.ui.GetKey(v_.settings.BLANK_TIME, true);
      const auto key = ScreenKey(v_.ui, *v_.host, typed, NodeListMenu(), "");
      if (!key) continue;
      if (*key == k::kEsc) return v_.ui.HiTone();
      Handle(*key);
    }
  }

 private:
  int32_t N() const { return v_.nodes.N(); }

  // Puts the cursor back on entry 1, so the place in the list is lost after the blanker and after
  // help. Enter calls Frame and Rows instead, to keep the place.
  void Restart() {
    Frame();
    c_ = {1, kNodeListShape.first};
    Rows();
  }

  void Frame() {
    v_.state.mainScreenShown = false;
    v_.host->DrawImage(screen::ImageId::kNodeList, 2, 1);
    v_.host->ShowStat();
    Title();
  }

  void Title() {
    screen::Screen& s = v_.ui.screen();
    // Columns 25..72 also hold the number prompts and the "No node" notice, so they are blanked
    // before the name and the count are written.
    s.Fill(3, 25, 48, ' ', kTitle);
    if (!v_.state.networkName.empty()) s.PutText(3, 25, "- " + v_.state.networkName, kTitle);
    EndingAt72(s, 3, Nodes(N()), kTitle);
  }

  void Rows() {
    screen::Screen& s = v_.ui.screen();
    const int32_t bar = c_.Highlighted(kNodeListShape);
    for (int i = 0; i < kNodeListShape.rows; ++i) {
      const int32_t entry = c_.top + i;
      const int row = kNodeListShape.first + i;
      // Entries are 1-based and N() is the last one; a table shorter than the frame leaves blank
      // rows below it.
      if (entry > N()) {
        BlankRow(s, row);
        continue;
      }
      const board::NodeEntry& e = v_.nodes[entry];
      PutRow(s, row, NodeRowFields(e.number, e.name, e.next, e.hops),
             RowAttr(v_, e.number, entry == bar));
    }
  }

  void Handle(const std::string& key) {
    const auto cursor = k::CursorOrWheel(key);
    // The notice lasts until the next key of whatever kind, a click or an idle timeout included.
    // The exchange reads and clears the flag in one step, so the title is restored once.
    if (std::exchange(notice_, false)) Title();
    if (const auto click = k::ClickOf(key)) return Click(*click);
    // An empty key means that BLANK_TIME ran out without input; a setting of zero or less turns
    // blanking off.
    if (key.empty()) {
      if (v_.settings.BLANK_TIME <= 0) return;
      v_.host->Blanker();
      DrawMain(v_);
      return Restart();
    }
    if (key == k::kEnter) return Enter();
    if (key == "?" || key == k::kF1) {
      v_.host->Help("NL");
      DrawMain(v_);
      return Restart();
    }
    // "@" settles for the nearest node above, while the other go-to key insists on the exact
    // number.
    if (key == "@") return GoTo();
    if (IsGoToKey(key)) return GoToNumber();
    if (!Moves(cursor)) return v_.ui.LoTone();
    v_.ui.HiTone();
    c_ = MoveCursor(c_, *cursor, N(), kNodeListShape);
    Rows();
  }

  void Click(const k::Click& click) {
    const auto row = ClickedRow(click, kNodeListShape, c_.top, N());
    if (!row) return v_.ui.LoTone();
    // Only the bar moves; top stays, so a click never scrolls the list.
    c_.bar = *row;
    if (click.doubled) return Enter();
    v_.ui.HiTone();
    Rows();
  }

  void Enter() {
    const int32_t entry = c_.Highlighted(kNodeListShape);
    // With an empty table the bar still stands on entry 1, which is above N(), so ENTER only
    // sounds the low tone.
    if (entry < 1 || entry > N()) return v_.ui.LoTone();
    v_.ui.HiTone();
    DrawMain(v_);
    // The minus sign tells ShowNode that this is a table index and not a place among destinations:
    // entry 3 goes in as -3.
    ShowNode(v_, v_.nodes[entry].number, v_.state.itemNumber, false, -entry, N() > 1);
    // The cursor is untouched by the display, so the bar comes back to the entry ENTER was pressed
    // on, even when the user stepped to other nodes meanwhile.
    Frame();
    Rows();
  }

  // "Go to node @": digits typed into a field on the title row.
  void GoTo() {
    screen::Screen& s = v_.ui.screen();
    v_.ui.HiTone();
    s.Fill(3, 25, 48, ' ', kTitle);
    s.PutText(3, 25, "Go to node @", kTitle);
    const std::string text = screen::Build(v_.ui, 3, 37, 5, "0123456789", "");
    // The title returns before the input is judged, so no way out of here leaves the prompt
    // standing. The empty text must be turned away first, because std::stol throws on it.
    Title();
    if (text.empty()) return;
    const long value = std::stol(text);
    // An empty table has no entry to put the bar on; NodeAtOrAbove would give 0 for it.
    if (value < 1 || value > 65535 || N() == 0) return v_.ui.LoTone();
    const int index = NodeAtOrAbove(v_.nodes, static_cast<uint32_t>(value));
    c_ = CursorOnEntry(c_, index, N(), kNodeListShape);
    Rows();
  }

  // `#`: the node of exactly that number, or a notice on the title row until the next key.
  void GoToNumber() {
    screen::Screen& s = v_.ui.screen();
    v_.ui.HiTone();
    s.Fill(3, 25, 48, ' ', kTitle);
    s.PutText(3, 25, "Go to node #", kTitle);
    const std::string text = screen::Build(v_.ui, 3, 37, 5, "0123456789", "");
    Title();
    if (text.empty()) return;
    const long value = std::stol(text);
    // A number outside 1..65535 becomes index 0, which the test below treats like a node that is
    // not there.
    const int index =
        value >= 1 && value <= 65535 ? NodeAtOrAbove(v_.nodes, static_cast<uint32_t>(value)) : 0;
    // NodeAtOrAbove may answer with a higher node or the last one, so the number has to be
    // compared: among nodes 1, 5 and 9, asking for 6 finds 9 and gives the notice. The index test
    // comes first so that entry 0 is never looked at.
    if (index < 1 || v_.nodes[index].number != value) {
      v_.ui.LoTone();
      s.Fill(3, 25, 48, ' ', kTitle);
      s.PutText(3, 25, "No node " + text + " in this network", kTitle);
      notice_ = true;
      return;
    }
    c_ = CursorOnEntry(c_, index, N(), kNodeListShape);
    Rows();
  }

  NodeView& v_;
  ListCursor c_;
  bool notice_ = false;  // the title row tells that a node is not there
};

// ---------------------------------------------------------------------------------------

class DestinationList {
 public:
  // The item number is the list's own copy; LEFT and RIGHT change it without touching the viewer's
  // current item, which Leave sets when STICKY_LIST is on.
  DestinationList(NodeView& v, int32_t item) : v_(v), item_(item) {}

  void Run() {
    if (!Restart()) return;
    for (;;) {
      const std::string typed = v_.ui.GetKey(v_.settings.BLANK_TIME, true);
      const auto key = ScreenKey(v_.ui, *v_.host, typed, DestListMenu(), kDestListLetters);
      if (!key) continue;
      if (*key == k::kEsc) return Leave();
      // False comes from a Restart that could not read the item; the list then ends without
      // passing through Leave.
      if (!Handle(*key)) return;
    }
  }

 private:
  bool NodeData() const { return !v_.state.lowMemory; }
  int32_t D() const { return static_cast<int32_t>(destinations_.size()); }

  void Leave() {
    v_.ui.HiTone();
    if (v_.settings.STICKY_LIST) v_.state.itemNumber = item_;
  }

  // Step 1 again: the item read afresh, the frame, the cursor at the start; false when
  // the item cannot be read.
  bool Restart() {
    if (!v_.packet.GetItem(item_)) return false;
    // The list is a copy, so drawing rows and moving the bar do not depend on what the packet
    // holds as its current item later.
    destinations_ = Destinations(v_.packet.current());
    Frame();
    c_ = {1, kDestListShape.first};
    Rows();
    return true;
  }

  void Frame() {
    screen::Screen& s = v_.ui.screen();
    v_.state.mainScreenShown = false;
    v_.host->DrawImage(screen::ImageId::kDestList, 6, 1);
    const std::string item = std::to_string(item_);
    s.PutText(7, 32, item, kNumber);
    // The texts follow the item number's length: item 12 takes columns 32 and 33, " of " 34..37,
    // and the item count starts at 38.
    s.PutText(7, 32 + static_cast<int>(item.size()), " of ", kTitle);
    s.PutText(7, 36 + static_cast<int>(item.size()), std::to_string(v_.packet.itemCount()),
              kNumber);
    EndingAt72(s, 7, Nodes(D()), kTitle);
    Messages();
  }

  // Enter and GoTo call this again after their prompts and error pauses, to bring the two
  // instruction lines back.
  void Messages() {
    v_.ui.Message(1, "Use cursor pad keys to view destination list", true);
    v_.ui.Message(2,
                  NodeData() ? common::Cp("■ ENTER to view detail ■ Press ESC to exit ■")
                             : std::string("Press ESC to exit"),
                  true);
  }

  void Rows() {
    screen::Screen& s = v_.ui.screen();
    const int32_t bar = c_.Highlighted(kDestListShape);
    for (int i = 0; i < kDestListShape.rows; ++i) {
      const int32_t entry = c_.top + i;
      const int row = kDestListShape.first + i;
      if (entry > D()) {
        BlankRow(s, row);
        continue;
      }
      const uint16_t node = destinations_[static_cast<size_t>(entry - 1)];
      const uint8_t attr = RowAttr(v_, node, entry == bar);
      // Without node data the table is not consulted: the number is shown alone and the other
      // three fields stay unwritten.
      if (!NodeData()) {
        PutRow(s, row, {NodeRowFields(node, "", 0, 0)[0], "", "", ""}, attr);
        continue;
      }
      // FindNode gives 0 for a node that is not in the table. Such a destination keeps its row,
      // and its zero hops turn next hop and hops into "---".
      const int found = board::FindNode(v_.nodes, node);
      auto fields = found > 0 ? NodeRowFields(node, v_.nodes[found].name, v_.nodes[found].next,
                                              v_.nodes[found].hops)
                              : NodeRowFields(node, "<<< nonexistent >>>", 0, 0);
      PutRow(s, row, fields, attr);
    }
    // Row 11 is the list's first row and this text lies in its name field, so it is written after
    // the rows; a blanked row would wipe it.
    if (!NodeData()) s.PutText(11, 20, "<<< Network Data Not Loaded >>>", kTitle);
  }

  // One key other than ESC; false when the list ends.
  bool Handle(const std::string& key) {
    const auto cursor = k::CursorOrWheel(key);
    // The comma form runs the action and then yields true, which keeps the list open.
    if (const auto click = k::ClickOf(key)) return Click(*click), true;
    if (key.empty()) {
      if (v_.settings.BLANK_TIME <= 0) return true;
      v_.host->Blanker();
      DrawMain(v_);
      return Restart();
    }
    if (key == k::kEnter) return Enter(), true;
    // Sideways keys must be taken before the Moves test, which would answer them with the low
    // tone.
    if (cursor == Cursor::Left || cursor == Cursor::Right) return Step(*cursor);
    if (key == k::Alt('N')) return NodeList();
    if (IsGoToKey(key)) return GoTo(), true;
    if (key == "?" || key == k::kF1) {
      v_.ui.HiTone();
      v_.host->Help("DL");
      DrawMain(v_);
      return Restart();
    }
    if (!Moves(cursor)) return v_.ui.LoTone(), true;
    v_.ui.HiTone();
    c_ = MoveCursor(c_, *cursor, D(), kDestListShape);
    Rows();
    return true;
  }

  void Click(const k::Click& click) {
    const auto row = ClickedRow(click, kDestListShape, c_.top, D());
    if (!row) return v_.ui.LoTone();
    c_.bar = *row;
    if (click.doubled) return Enter();
    v_.ui.HiTone();
    Rows();
  }

  void Enter() {
    if (!NodeData()) {
      v_.host->LowMemoryNotice();
      return;
    }
    const int32_t entry = c_.Highlighted(kDestListShape);
    // Entries count from 1, the vector from 0.
    const uint16_t node = destinations_[static_cast<size_t>(entry - 1)];
    if (board::FindNode(v_.nodes, node) == 0) {
      v_.ui.ErrorPause("Node @" + std::to_string(node) + " does not exist!");
      return Messages();
    }
    v_.ui.HiTone();
    // The positive position selects the destination context, so the display steps through this
    // item's destinations.
    ShowNode(v_, node, item_, true, entry, D() > 1);
    Frame();
    Rows();
  }

  // `#`: the bar on the destination of that node number.
  void GoTo() {
    const std::optional<int32_t> n = AskNumber(v_.ui, "Go To Node #: ");
    if (n) {
      // The destinations are searched one by one, as no order is assumed; of a node listed twice
      // the first place is taken. A number above 65535 matches nothing and gets the error line.
      const auto at = std::find(destinations_.begin(), destinations_.end(), *n);
      if (at == destinations_.end()) {
        v_.ui.ErrorPause("No node " + std::to_string(*n) + " among the destinations");
      } else {
        c_ = CursorOnEntry(c_, static_cast<int32_t>(at - destinations_.begin()) + 1, D(),
                           kDestListShape);
        Rows();
      }
    }
    Messages();
  }

  // Wraps at both ends: of 5 items, LEFT from 1 goes to 5 and RIGHT from 5 goes to 1. Restart then
  // reads the new item, and its false ends the list.
  bool Step(Cursor c) {
    const int32_t count = v_.packet.itemCount();
    if (count <= 1) return v_.ui.LoTone(), true;
    v_.ui.HiTone();
    if (c == Cursor::Left)
      item_ = item_ - 1 < 1 ? count : item_ - 1;
    else
      item_ = item_ + 1 > count ? 1 : item_ + 1;
    return Restart();
  }

  // The browser runs nested inside this list; afterwards everything is drawn again and the bar is
  // back on the first destination.
  bool NodeList() {
    if (!NodeData()) {
      v_.host->LowMemoryNotice();
      return true;
    }
    v_.ui.HiTone();
    ListNet(v_);
    DrawMain(v_);
    return Restart();
  }

  NodeView& v_;
  int32_t item_;
  std::vector<uint16_t> destinations_;
  ListCursor c_;
};

}  // namespace

// The binary search needs the entries from index 1 on in ascending order of number; index 0 is
// skipped, as table indexes start at 1. With nodes 1, 5 and 9, number 6 gives index 3 and so does
// 20, the last entry standing in when none is higher. An empty table gives 0.
int NodeAtOrAbove(const board::NodeTable& nodes, uint32_t number) {
  const auto& e = nodes.entries();
  if (nodes.Empty()) return 0;
  const auto it =
      std::lower_bound(e.begin() + 1, e.end(), number,
                       [](const board::NodeEntry& n, uint32_t v) { return n.number < v; });
  return it == e.end() ? nodes.N() : static_cast<int>(it - e.begin());
}

std::array<std::string, 4> NodeRowFields(uint16_t number, const std::string& name, uint16_t next,
                                         uint16_t hops) {
  // The next hop is shown only with a usable hop count: 1 and 9999 show both fields, 0 and 10000
  // show neither.
  const bool route = static_cast<int16_t>(hops) >= 1 && hops < 10000;
  const std::string shownName(common::Trim(common::CFix(name)));
  // The widths add up to those the rows are drawn with: 1+6+1 = 8, 1+40+1 = 42, 8 again and 1+5+1
  // = 7. Six cells just hold "@65535".
  return {" " + RightField("@" + std::to_string(number), 6) + " ",
          " " + PadField(shownName, 40) + " ",
          " " + RightField(route ? "@" + std::to_string(next) : "---", 6) + " ",
          " " + RightField(route ? std::to_string(hops) : "---", 5) + " "};
}

// Each call makes its own browser object, so a list opened from the destination list shares no
// cursor with an earlier one.
void ListNet(NodeView& view) {
  view.ui.Guarded("ListNet", [&] { NodeBrowser(view).Run(); });
}

void ListDest(NodeView& view, int32_t item) {
  view.ui.Guarded("ListDest", [&] { DestinationList(view, item).Run(); });
}

}  // namespace torva::views
