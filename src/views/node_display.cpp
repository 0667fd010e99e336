/*
 * The node display's activation: one object per open display (nested ALT+H displays are
 * new objects on the stack), holding the context, the shown node and what the last
 * drawing found.  Every change of node redraws the whole frame, so no field of an
 * earlier node can survive into the next one.
 */
#include "views/node_display.h"

#include <array>

#include "board/board.h"
#include "board/network_files.h"
#include "common/bytes.h"
#include "common/text.h"
#include "screen/keys.h"
#include "views/item_display.h"
#include "views/packet_picker.h"
#include "views/screen_menus.h"

namespace torva::views {

namespace {

namespace k = screen::keys;
using screen::keys::Cursor;

constexpr uint8_t kField = screen::Attr(15, 1);
constexpr uint8_t kOwnName = screen::Attr(11, 1);
constexpr uint8_t kMark = screen::Attr(11, 1);
constexpr uint8_t kBoxMark = 254;

// Where each flag's mark goes: the blank inside its "[ ]" box.  The two frames have their
// boxes in the same places; the labels beside them, and so the bits, differ.
struct FlagBox {
  uint16_t bit;
  int row, col;
};
// The first place of row 14 holds the speed field, so the boxes start at column 27 there. Bit
// 0x8000 has no box in either table and is not shown.
constexpr std::array<FlagBox, 15> kFlagBoxes = {{
    {0x0800, 14, 27},
    {0x0001, 14, 43},
    {0x0400, 14, 59},
    {0x0200, 15, 11},
    {0x2000, 15, 27},
    {0x0002, 15, 43},
    {0x0020, 15, 59},
    {0x0100, 16, 11},
    {0x1000, 16, 27},
    {0x0004, 16, 43},
    {0x0040, 16, 59},
    {0x0010, 17, 11},
    {0x0080, 17, 27},
    {0x0008, 17, 43},
    {0x4000, 17, 59},
}};
// The same bit can stand elsewhere here: 0x0800 is marked at row 15, column 11, not at row 14,
// column 27 as in the table above.
constexpr std::array<FlagBox, 15> kWwiv5FlagBoxes = {{
    {0x0200, 14, 27},
    {0x0001, 14, 43},
    {0x0010, 14, 59},
    {0x0800, 15, 11},
    {0x0100, 15, 27},
    {0x0004, 15, 43},
    {0x0020, 15, 59},
    {0x1000, 16, 11},
    {0x4000, 16, 27},
    {0x0002, 16, 43},
    {0x0080, 16, 59},
    {0x2000, 17, 11},
    {0x0040, 17, 27},
    {0x0008, 17, 43},
    {0x0400, 17, 59},
}};

// The three rows of the top box that a WWIV 5 board's node display takes for the network's
// own files (columns 3 to 65), kept and put back when the display ends.
constexpr int kContactFirstRow = 2, kContactRows = 3, kContactCol = 3, kContactWidth = 63;

// Zero keeps its text whole, since the cut to 16 characters is meant for the text of a real time.
std::string Short(uint32_t seconds) {
  const std::string text = board::ContactTimeText(seconds);
  return seconds == 0 ? text : text.substr(0, 16);  // without the seconds
}

enum class Context { Origin, Destination, NodeList };
// Missing means that the file was opened but holds no record with the node's number, which is
// drawn as a nonexistent node. Unopened ends the display, so the two must stay apart.
enum class Fresh { Read, Missing, Unopened };

// The node's record as BBSDATA.NET holds it now.  The table's record number is tried
// first; when that record is another node's (the file was rewritten since it was
// loaded), the whole file is searched.
Fresh ReadFreshRecord(files::FileAccess& files, const std::string& name,
                      const board::NodeEntry& entry, board::NodeRecord& out) {
  const int file = files.NextFree();
  if (!files.OpenRead(file, name, board::kNodeRecordSize)) return Fresh::Unopened;
  Fresh result = Fresh::Missing;
  try {
    std::array<uint8_t, board::kNodeRecordSize> one{};
    // File positions count bytes from 1 and record numbers count from 1 as well, so record 3
    // starts at 2 * kNodeRecordSize + 1.
    const int64_t at = int64_t{entry.record - 1} * board::kNodeRecordSize + 1;
    // The order matters: the position is used only for a record number above 0, and the node
    // number is compared only after a whole record was read.
    if (entry.record > 0 && files.Read(file, at, one.data(), one.size()) == one.size() &&
        common::GetLe16(one.data()) == entry.number) {
      out = board::NodeRecord::Decode(one.data());
      result = Fresh::Read;
    } else {
      std::vector<uint8_t> all(static_cast<size_t>(files.Length(file)));
      const size_t got = all.empty() ? 0 : files.Read(file, 1, all.data(), all.size());
      // The bound leaves out an incomplete record at the end of the file, and the first record
      // with the number wins.
      for (size_t p = 0; p + board::kNodeRecordSize <= got; p += board::kNodeRecordSize) {
        if (common::GetLe16(&all[p]) != entry.number) continue;
        out = board::NodeRecord::Decode(&all[p]);
        result = Fresh::Read;
        break;
      }
    }
  } catch (...) {
    // Closes the file before the exception goes on, so that a failed read does not leave the file
    // number in use.
    files.FClose(file);
    throw;
  }
  files.FClose(file);
  return result;
}

// Steps with wrap-around over 1..count.
int32_t Wrapped(Cursor c, int32_t at, int32_t count) {
  switch (c) {
    case Cursor::Left:
      return at - 1 < 1 ? count : at - 1;
    case Cursor::Right:
      return at + 1 > count ? 1 : at + 1;
    case Cursor::Home:
      return 1;
    default:
      return count;
  }
}

class NodeDisplay {
 public:
  // Without itemContext the display walks the node table whatever the position. With it, a
  // position above 0 selects the item's destination list and anything else the origins of the
  // packet's items.
  NodeDisplay(NodeView& v, uint32_t node, int32_t item, bool itemContext, int32_t position,
              bool navigation, int depth)
      : v_(v),
        node_(node),
        item_(item),
        position_(position),
        navigation_(navigation),
        depth_(depth),
        context_(!itemContext   ? Context::NodeList
                 : position > 0 ? Context::Destination
                                : Context::Origin) {}

  // The top box is kept before the first Draw, which overwrites it, and the guard object puts it
  // back on each way out after that: ESC, a failed draw or step, or an exception. A node outside
  // the range returns before anything on the screen has changed.
  void Run() {
    if (!InNodeRange()) return;
    if (context_ == Context::Destination) LoadDestinations();
    KeepTopBox();
    struct PutBack {
      NodeDisplay& d;
      ~PutBack() { d.RestoreTopBox(); }
    } putBack{*this};
    if (!Draw()) return;
    for (;;) {
      const std::string typed = v_.ui.GetKey(v_.settings.BLANK_TIME, true);
      const auto key = ScreenKey(v_.ui, *v_.host, typed, NodeDisplayMenu(), kNodeDisplayLetters);
      if (!key) continue;
      if (*key == k::kEsc) return Leave();
      if (!Handle(*key)) return;
    }
  }

 private:
  // On other boards kept_ stays empty, which RestoreTopBox takes as nothing to put back. Otherwise
  // it holds 3 * 63 = 189 cells row by row, and RestoreTopBox must walk them in the same order. A
  // nested display keeps the contact rows of the one below it in the same way.
  void KeepTopBox() {
    if (!Wwiv5()) return;
    const screen::Screen& s = v_.ui.screen();
    for (int r = 0; r < kContactRows; ++r)
      for (int c = 0; c < kContactWidth; ++c)
        kept_.push_back(s.At(kContactFirstRow + r, kContactCol + c));
  }

  void RestoreTopBox() {
    if (kept_.empty()) return;
    screen::Screen& s = v_.ui.screen();
    size_t i = 0;
    for (int r = 0; r < kContactRows; ++r)
      for (int c = 0; c < kContactWidth; ++c, ++i)
        s.Put(kContactFirstRow + r, kContactCol + c, kept_[i].ch, kept_[i].attr);
  }

  // What this system knows of the node from the network's own files, in the top box.
  void ContactRows() {
    // The network's files are read again at each drawing, so the rows follow changes made while
    // the display is open.
    if (!Wwiv5()) return;
    screen::Screen& s = v_.ui.screen();
    const std::string dir = common::CFix(v_.state.networkDir);
    // The own node is this system, which never calls itself.
    const std::vector<std::string> lines =
        node_ == v_.packet.ownNode()
            ? std::vector<std::string>{"@" + std::to_string(node_) + " is this system"}
            : NodeContactLines(board::ReadContacts(v_.files, dir),
                               board::ReadCallouts(v_.files, dir), board::ReadBinkp(v_.files, dir),
                               static_cast<uint16_t>(node_));
    // Takes the colour already on the screen at the start of the third row, so the text matches
    // the box it is written into.
    const uint8_t attr = s.At(kContactFirstRow + 2, kContactCol).attr;
    // All three rows are written, with blanks where there is no line; otherwise a node with two
    // lines would leave the third line of the node before it.
    for (int r = 0; r < kContactRows; ++r)
      s.PutText(kContactFirstRow + r, kContactCol,
                PadField(static_cast<size_t>(r) < lines.size() ? lines[static_cast<size_t>(r)] : "",
                         kContactWidth),
                attr);
  }

  // The entry check: a number outside the node list's range opens nothing.
  bool InNodeRange() const {
    // Relies on the table being in ascending order and compares only with its first and last
    // numbers. For nodes 1, 5 and 9, number 4 passes and is then drawn as nonexistent, while 10
    // opens nothing. Run makes this check once; a later step may reach an origin outside the
    // range, which Draw also shows as nonexistent.
    const board::NodeTable& t = v_.nodes;
    return !t.Empty() && node_ >= t[1].number && node_ <= t[t.N()].number;
  }

  void LoadDestinations() {
    // The packet may stand on another item when the display opens. The list is copied into
    // destinations_, so later reads from the packet do not affect it.
    if (v_.packet.current().number != item_) v_.packet.GetItem(item_);
    destinations_ = Destinations(v_.packet.current());
  }

  int32_t DestinationCount() const { return static_cast<int32_t>(destinations_.size()); }

  void Leave() {
    v_.ui.HiTone();
    // Only ESC comes here, so a display that ends on a failure leaves the current item alone. A
    // negative position_ is a place in the node table and has no item to hand back; after origin
    // steps, item_ is the item last viewed.
    if (v_.settings.STICKY_LIST && position_ >= 0) v_.state.itemNumber = item_;
  }

  // One key other than ESC; false when the display ends.
  bool Handle(const std::string& key) {
    // An empty key stands for the blank time running out. Blanking wipes the screen, so the main
    // screen and this display are both drawn again.
    if (key.empty()) {
      if (v_.settings.BLANK_TIME <= 0) return true;
      v_.host->Blanker();
      return Repaint();
    }
    if (key == "?" || key == k::kF1) {
      v_.host->Help("ND");
      return Repaint();
    }
    if (key == k::Alt('H')) return NextHop();
    // LEFT, RIGHT, HOME and END step; UP, DOWN and the page keys have nothing to move.
    const auto cursor = k::CursorOf(key);
    // HOME and END are tested by name, so they step even where IsVertical counts them as vertical.
    const bool steps =
        cursor && (!k::IsVertical(*cursor) || *cursor == Cursor::Home || *cursor == Cursor::End);
    if (steps && navigation_) {
      v_.ui.HiTone();
      // A failed step or a failed drawing returns false, which ends the display without going
      // through Leave.
      return Step(*cursor) && Draw();
    }
    // Stepping keys also end here when navigation is off, as in a nested display.
    v_.ui.LoTone();
    Messages();
    return true;
  }

  bool Repaint() {
    v_.host->DrawMainScreen();
    return Draw();
  }

  // Opens the next hop as a nested display, unless the node was not found, needs no intermediate
  // hop, has no usable hop count, or the nesting limit is reached. The limit bounds the recursion,
  // as each level runs its own key loop on the stack.
  bool NextHop() {
    if (!found_ || hops_ <= 1 || hops_ >= 10000 || depth_ >= kMaxNodeDepth) {
      v_.ui.LoTone();
      Messages();
      return true;
    }
    v_.ui.HiTone();
    // Position 0 makes the nested display an origin display, or a node list one when this is a
    // node list, and navigation is off in it. Its own fields hold all it changes of node and
    // position, so this display's node is intact afterwards and only needs drawing again.
    NodeDisplay(v_, next_, item_, context_ != Context::NodeList, 0, false, depth_ + 1).Run();
    return Draw();
  }

  // Moves to the previous, next, first or last node of the context; false when the item
  // of an origin step cannot be read.
  bool Step(Cursor c) {
    switch (context_) {
      case Context::NodeList: {
        // A negative position_ already is the table place, so the search is needed only before the
        // first step. With 10 nodes and position_ -4, RIGHT gives 5 and stores -5.
        const int32_t i = Wrapped(c, -position_ > 0 ? -position_ : TableIndex(), v_.nodes.N());
        position_ = -i;
        node_ = v_.nodes[i].number;
        return true;
      }
      case Context::Origin:
        // Steps through items, not nodes, so neighbouring items from one system show the same node
        // twice.
        item_ = Wrapped(c, item_, v_.packet.itemCount());
        if (!v_.packet.GetItem(item_)) return false;
        node_ = v_.packet.current().fromSystem;
        return true;
      case Context::Destination:
        position_ = Wrapped(c, position_, DestinationCount());
        // The index is valid because Destinations returns at least one entry and Wrapped keeps a
        // position that started in 1..count within it.
        node_ = destinations_[static_cast<size_t>(position_ - 1)];
        return true;
    }
    return true;
  }

  // The node's place in the table by a search from the start; N when it is not there.
  int32_t TableIndex() const {
    // For a node that is not in the table the result N makes RIGHT go to the first entry and LEFT
    // to the one before the last.
    for (int i = 1; i <= v_.nodes.N(); ++i)
      if (v_.nodes[i].number == node_) return i;
    return v_.nodes.N();
  }

  // The whole display; false when BBSDATA.NET cannot be opened (the user has been told).
  bool Draw() {
    screen::Screen& s = v_.ui.screen();
    v_.host->DrawImage(Wwiv5() ? screen::ImageId::kNodeDataWwiv5 : screen::ImageId::kNodeData, 6,
                       1);
    s.PutText(7, 19, PadField(v_.state.networkName, 16), kField);
    // RightField keeps longer text whole, so the cut to 26 characters is made here.
    s.PutText(7, 44, RightField(Title(), 26).substr(0, 26), kField);
    // Reset before the lookup, because Messages, Several and NextHop read these fields; without it
    // a missing node would offer the next hop of the node shown before it.
    found_ = false;
    hops_ = 0;
    board::NodeRecord record;
    const int index = board::FindNode(v_.nodes, node_);
    if (index > 0) {
      const std::string name = common::CFix(v_.state.networkDir) + "BBSDATA.NET";
      const Fresh fresh = ReadFreshRecord(v_.files, name, v_.nodes[index], record);
      // Only a failure to open the file ends the display. A node that the table knows but the file
      // no longer holds goes on and is drawn as nonexistent.
      if (fresh == Fresh::Unopened) {
        v_.ui.ErrorPause("Error: Unable to open BBSDATA.NET!");
        return false;
      }
      found_ = fresh == Fresh::Read;
    }
    ContactRows();
    if (found_) {
      Fields(record);
      Flags(record);
    } else {
      s.PutText(8, 23, PadField("@" + std::to_string(node_), 6), kField);
      s.PutText(10, 22, "<<< nonexistent >>>", kField);
    }
    Messages();
    return true;
  }

  // Gives "Item #12 of 40" for an origin, "#12 [2 of 5]" for the second of five destinations of
  // item 12, and "Node 7 of 300" for the node list.
  std::string Title() const {
    const std::string item = std::to_string(item_);
    switch (context_) {
      case Context::Origin:
        return "Item #" + item + " of " + std::to_string(v_.packet.itemCount());
      case Context::Destination:
        return "#" + item + " [" + std::to_string(position_) + " of " +
               std::to_string(DestinationCount()) + "]";
      case Context::NodeList:
        break;
    }
    const int32_t i = position_ < 0 ? -position_ : TableIndex();
    return "Node " + std::to_string(i) + " of " + std::to_string(v_.nodes.N());
  }

  void Fields(const board::NodeRecord& r) {
    screen::Screen& s = v_.ui.screen();
    // Kept beyond the drawing for the prompts and for ALT+H, which act on the node as last drawn.
    hops_ = r.hops;
    next_ = r.next;
    s.PutText(8, 23, PadField("@" + std::to_string(r.number), 6), kField);
    s.PutText(8, 38, RightField(std::to_string(r.group), 3), kField);
    s.PutText(8, 50, PadField(r.hops <= 9999 ? std::to_string(r.hops) : "---", 5), kField);
    s.PutText(8, 64, RightField(r.next < 65534 ? "@" + std::to_string(r.next) : "---", 6), kField);
    const bool own = r.number == v_.packet.ownNode();
    s.PutText(10, 22, PadField(r.NameText(), 40), own ? kOwnName : kField);
    const std::string phone = r.PhoneText();
    s.PutText(11, 22, PadField(phone, 12), kField);
    // The first three characters of the phone number select the region; 0 means that none matches.
    const int region = board::FindRegion(v_.regions, phone.substr(0, 3));
    s.PutText(12, 22,
              PadField(region > 0 ? v_.regions[region].DescriptionText() : "[Unknown Region]", 48),
              kField);
    s.PutText(14, 16, PadField(std::to_string(r.speed), 5), kField);
  }

  bool Wwiv5() const { return v_.state.boardKind == common::BoardKind::Wwiv5; }

  void Flags(const board::NodeRecord& r) {
    screen::Screen& s = v_.ui.screen();
    // Both states are written, a mark or a blank, and the table must match the image that Draw
    // chose for the same board kind.
    for (const FlagBox& box : Wwiv5() ? kWwiv5FlagBoxes : kFlagBoxes)
      s.Put(box.row, box.col, (r.flags & box.bit) ? kBoxMark : ' ', kMark);
    const std::string blank(5, ' ');
    // The coordinator bits depend on the board kind too. The group number and the area code appear
    // beside the boxes only when the node holds that office.
    const uint16_t gc = board::GroupCoordinatorBit(v_.state.boardKind);
    const uint16_t ac = board::AreaCoordinatorBit(v_.state.boardKind);
    s.PutText(16, 17, (r.flags & gc) ? "(" + std::to_string(r.group) + ")" : blank, kMark);
    s.PutText(17, 17, (r.flags & ac) ? "(" + AreaCodeText(r.PhoneText()) + ")" : blank, kMark);
  }

  // Affects the prompts only: whether a key steps depends on navigation_ alone.
  bool Several() const {
    switch (context_) {
      case Context::NodeList:
        return v_.nodes.N() > 1;
      case Context::Origin:
        return v_.packet.itemCount() > 1;
      case Context::Destination:
        if (!found_) return DestinationCount() >= 1;
        return hops_ >= 9999 || DestinationCount() > 1;
    }
    return false;
  }

  void Messages() {
    static constexpr const char* kExit = "Press ESC to exit";
    static constexpr const char* kHop = "Press ALT+H for next hop data, or ESC to exit";
    // A next hop is offered only for a node that was found and lies more than one hop away.
    const bool hopData = found_ && hops_ > 1 && hops_ < 9999;
    const std::string navigation =
        std::string("Use LEFT/RIGHT arrows to view ") +
        (context_ == Context::Origin ? "origin of previous/next item" : "previous/next node");
    std::string one, two;
    // With stepping on offer, the first line explains the arrows and the second the way out. In
    // the other cases the first line holds the only prompt and the second stays blank.
    if (Several() && navigation_) {
      one = navigation;
      two = hopData ? kHop : kExit;
    } else if (Several()) {
      one = kExit;
    } else {
      one = hopData && context_ != Context::NodeList ? kHop : kExit;
    }
    v_.ui.Message(2, "", true);
    v_.ui.Message(1, one, true);
    v_.ui.Message(2, two, true);
  }

  NodeView& v_;
  uint32_t node_;
  int32_t item_;
  // Above 0 the place in destinations_, counted from 1; below 0 the place in the node table,
  // negated; 0 for an origin, or for a node list that has not been stepped yet.
  int32_t position_;
  bool navigation_;
  int depth_;
  Context context_;
  // Filled only in the destination context.
  std::vector<uint16_t> destinations_;
  std::vector<screen::Cell> kept_;  // the top box under the contact rows
  bool found_ = false;
  // Valid only while found_ is true; next_ is not reset and keeps an older value otherwise.
  uint16_t hops_ = 0, next_ = 0;
};

}  // namespace

// Returns two or three lines, which fits the three rows of the top box: one or two about past
// contact and one about calling.
std::vector<std::string> NodeContactLines(const board::NetFile<board::Contact>& contacts,
                                          const board::NetFile<board::Callout>& callouts,
                                          const board::NetFile<board::BinkpHost>& binkp,
                                          uint16_t node) {
  std::vector<std::string> out;
  const std::string at = "@" + std::to_string(node);
  // The node's entry is looked for first, so a damaged file is reported only when it yields
  // nothing for this node. Any other state without an entry, including a file that is absent,
  // reads as no contact.
  if (const board::Contact* c = board::ForNode(contacts, node)) {
    out.push_back("Last contact: " + Short(c->lastContact) + "   Last try: " + Short(c->lastTry));
    const auto grouped = [](uint32_t n) { return std::string(common::Trim(GroupedNumber(n))); };
    out.push_back("Failed calls: " + std::to_string(c->failures) + "   Bytes in " +
                  grouped(c->bytesReceived) + ", out " + grouped(c->bytesSent) + ", waiting " +
                  grouped(c->bytesWaiting));
  } else if (contacts.state == board::NetFileState::Damaged) {
    out.push_back(board::DamagedText(board::kContactNet, contacts.problem));
  } else {
    out.push_back("No contact with " + at + " in contact.net");
  }
  std::string calls;
  if (const board::Callout* c = board::ForNode(callouts, node)) {
    // A node marked as never called shows none of the call limits, even if they are set.
    if (c->neverCall) {
      calls = "Never calls " + at;
    } else {
      calls = "Calls " + at;
      if (c->minutes) calls += " every " + std::to_string(*c->minutes) + " min";
      // One given hour is enough to show the range, with 0 or 24 for the other. Every 30 minutes
      // from hour 8 and from 5 KB reads "Calls @5 every 30 min, 8-24h, from 5 KB".
      if (c->firstHour || c->lastHour)
        calls += ", " + (c->firstHour ? std::to_string(*c->firstHour) : std::string("0")) + "-" +
                 (c->lastHour ? std::to_string(*c->lastHour) : std::string("24")) + "h";
      if (c->minKilobytes) calls += ", from " + std::to_string(*c->minKilobytes) + " KB";
    }
  } else if (callouts.state == board::NetFileState::Damaged) {
    calls = board::DamagedText(board::kCalloutNet, callouts.problem);
  } else {
    calls = "Does not call " + at;
  }
  // The host is added whatever the line says so far, since it comes from a separate file.
  if (const board::BinkpHost* h = board::ForNode(binkp, node)) calls += " at " + h->host;
  out.push_back(calls);
  return out;
}

std::vector<uint16_t> Destinations(const packet::CurrentItem& item) {
  std::vector<uint16_t> out;
  // Stops at the shorter of the bytes present and the stated length. Five bytes with a length of 2
  // give two nodes and ignore the odd byte; four bytes with a length of 3 also give two.
  for (size_t i = 0; i + 1 < item.listBytes.size() && i / 2 < item.listLength; i += 2)
    out.push_back(common::GetLe16(&item.listBytes[i]));
  // An item without a list has its header's destination as the only entry, so the result is never
  // empty; Step depends on that.
  if (out.empty()) out.push_back(item.header.toSystem);
  return out;
}

// Takes what stands before the first dash, at most 5 characters, or the first 3 characters when
// there is no dash: "312-555" gives "312" and "44-20" gives "44".
std::string AreaCodeText(const std::string& phone) {
  const size_t dash = phone.find('-');
  return phone.substr(0, dash == std::string::npos ? 3 : std::min<size_t>(dash, 5));
}

void ShowNode(NodeView& view, uint32_t node, int32_t item, bool itemContext, int32_t position,
              bool navigationAllowed) {
  // Nested displays call Run directly, so they all run inside this one guarded call; depth
  // counting starts at 1 here.
  view.ui.Guarded("ShowNode", [&] {
    NodeDisplay(view, node, item, itemContext, position, navigationAllowed, 1).Run();
  });
}

}  // namespace torva::views
