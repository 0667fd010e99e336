/*
 * Lets the user pick a packet from the board's table, and formats the packet rows and sizes shown
 * in the list and on the item panel. Picker keeps the cursor, hands each key to Handle, and
 * redraws the nine rows until Handle yields a number. When the view has a follow function, the
 * loop wakes every second to read the table again and counts idle time itself; otherwise the key
 * wait does the blanker's timing. PacketLine builds a row as one 49-character string, which
 * DrawLines cuts into the frame's three fields. Loading is left to the caller, who gets the entry
 * number and finds the network index in the shared state.
 */
#include "views/packet_picker.h"
#include "views/screen_menus.h"

#include <algorithm>
#include <array>
#include <optional>

#include "common/text.h"
#include "screen/keys.h"

namespace torva::views {

namespace {

constexpr uint8_t kList = screen::Attr(15, 1);
constexpr uint8_t kPanel = screen::Attr(14, 1);
constexpr char kArrow = 26;
constexpr uint8_t kFrame = screen::Attr(14, 1);
constexpr uint8_t kRule = 0xCD;     // ═, the frame's own cell
constexpr uint8_t kMoreAbove = 30;  // ▲
constexpr uint8_t kMoreBelow = 31;  // ▼
constexpr int kMarkCol = 63;

// Network and packet name must both match, since the same packet name can occur in several
// networks. The index is checked first because board.Network is called with it.
bool IsLoaded(const board::Board& board, const board::PacketEntry& p,
              const common::ViewerState& state) {
  if (p.network < 1 || p.network > board.networks.size()) return false;
  // The loop keeps networkName trimmed, the table keeps the name as stored.
  return common::CFix(board.Network(p.network).name) == common::CFix(state.networkName) &&
         p.name == state.packetName;
}

class Picker {
 public:
  explicit Picker(PacketPickerView& v) : v_(v) {}

  int Run() {
    v_.state.mainScreenShown = false;
    c_ = StartCursor();
    Repaint();
    if (!v_.follow) {
      for (;;) {
        const std::string key = v_.ui.GetKey(v_.settings.BLANK_TIME, true);
        if (const auto chosen = Handle(key)) return *chosen;
        DrawLines();
      }
    }
    // Keys are awaited a second at a time, so the list follows the board while it is
    // shown; the blanker keeps its own idle count.
    common::Clock& clock = v_.ui.clock();
    double idleSince = clock.UnixSeconds(), lastFollow = idleSince;
    for (;;) {
      const std::string key = v_.ui.GetKey(kFollowSeconds, true);
      const double now = clock.UnixSeconds();
      // The second test covers a clock that was set back; without it the list would stand still
      // until the clock passed the old time again. Following comes before the key is handled, so
      // steady typing does not hold it up and the key acts on the fresh table.
      if (now - lastFollow >= kFollowSeconds || now < lastFollow) {
        lastFollow = now;
        Follow();
      }
      // Here an empty key only means that a second went by, so it must not reach Handle, which
      // would start the blanker at once.
      if (key.empty()) {
        const int blank = v_.settings.BLANK_TIME;
        if (blank > 0 && now - idleSince >= blank) {
          v_.host.Blanker();
          Repaint();
          // The clock is read anew because now dates from before the blanker ran; its running time
          // must not count as idle time.
          idleSince = clock.UnixSeconds();
        }
        continue;
      }
      idleSince = now;
      if (const auto chosen = Handle(key)) return *chosen;
      DrawLines();
    }
  }

 private:
  static constexpr int kFollowSeconds = 1;

  // The table read again; the bar stays on the packet it was on (or as near its place as
  // the shorter list allows).
  void Follow() {
    const int was = c_.Highlighted(kPacketListShape);
    std::optional<board::PacketEntry> on;
    // A copy, not a reference: follow may rebuild the table, and the old entry would be gone when
    // it is compared below.
    if (was >= 1 && was <= Count()) on = v_.board.packets[static_cast<size_t>(was - 1)];
    if (!v_.follow()) return;
    // The fallback when the packet has left the list: with the bar on entry 7 and 4 packets
    // remaining, it goes to entry 4. The loop below overrides this when the packet is still there,
    // perhaps under another number.
    int at = std::min(std::max(was, 1), Count());
    for (int k = 1; on && k <= Count(); ++k) {
      const board::PacketEntry& p = v_.board.packets[static_cast<size_t>(k - 1)];
      if (p.network == on->network && p.name == on->name) at = k;
    }
    if (Count() > 0) c_ = CursorOn(at, Count());
    DrawLines();
  }

  int Count() const { return static_cast<int>(v_.board.packets.size()); }

  // Nothing means go on, 0 means leave the program, and any other value is the chosen entry. Moves
  // and clicks draw nothing here, as Run redraws the rows after each call.
  std::optional<int> Handle(const std::string& key) {
    namespace k = screen::keys;
    if (key.empty()) {
      if (v_.settings.BLANK_TIME > 0) {
        v_.host.Blanker();
        Repaint();
      }
      return std::nullopt;
    }
    if (const auto move = k::CursorOrWheel(key); move && k::IsVertical(*move)) {
      v_.ui.HiTone();
      c_ = MoveCursor(c_, *move, Count(), kPacketListShape);
      return std::nullopt;
    }
    if (const auto click = k::ClickOf(key)) {
      // With top 5, a click on row 11 is entry 7. The tests below turn away clicks outside the
      // list and on its empty rows.
      const int entry = c_.top + click->row - 9;
      if (click->row < 9 || click->row > 17 || click->col < 15 || click->col > 63 ||
          entry > Count()) {
        v_.ui.LoTone();
        return std::nullopt;
      }
      // The bar is set before Choose, which takes the entry from the cursor.
      c_.bar = click->row;
      if (click->doubled) return Choose();
      v_.ui.HiTone();
      return std::nullopt;
    }
    if (key == k::kEnter) return Choose();
    if (key == k::kEsc || key == "q" || key == "Q") return Leave();
    if (key == "?" || key == k::kF1) {
      v_.ui.HiTone();
      v_.host.Help("PL");
      Repaint();
      return std::nullopt;
    }
    if (IsGoToKey(key)) {
      GoTo();
      return std::nullopt;
    }
    v_.ui.LoTone();
    return std::nullopt;
  }

  void GoTo() {
    const std::optional<int32_t> n =
        AskNumber(v_.ui, "Go To Packet [1-" + std::to_string(Count()) + "]: ");
    // An abandoned prompt gives no number and changes nothing; in each case the instruction lines
    // are put back.
    if (n && (*n < 1 || *n > Count()))
      v_.ui.ErrorPause("No packet " + std::to_string(*n) + " in this list");
    else if (n)
      c_ = CursorOnEntry(c_, *n, Count(), kPacketListShape);
    Instructions();
  }

  std::optional<int> Choose() {
    v_.ui.HiTone();
    const int entry = c_.Highlighted(kPacketListShape);
    v_.state.networkIndex = v_.board.packets.at(entry - 1).network;
    return entry;
  }

  std::optional<int> Leave() {
    v_.ui.HiTone();
    // The second line is emptied so that the question stands alone. On "no" the instructions
    // return and the picker goes on.
    v_.ui.Message(2, "", false);
    v_.ui.Message(1, "Are you sure you want to exit to DOS?", false);
    if (v_.ui.YesOrNo(true)) return 0;
    Instructions();
    return std::nullopt;
  }

  // The order matters: the panel goes on top of the main screen, and DrawLines comes last because
  // its Note may replace the second line that Instructions writes.
  void Repaint() {
    v_.host.DrawMainScreen();
    v_.state.mainScreenShown = false;
    v_.host.DrawPanel(Panel::PacketList);
    Instructions();
    DrawLines();
  }

  static constexpr const char* kChoose = "Press ENTER when packet is selected, or ESC to exit";

  void Instructions() {
    v_.ui.Message(1, "Use cursor pad keys to select packet", true);
    v_.ui.Message(2, kChoose, true);
    shownNote_.clear();
  }

  // What the board knows of the packet under the bar (the node a WWIV 5 s<N>.net waits
  // for) in place of the second instruction line.
  void Note() {
    if (!v_.note) return;
    const int entry = c_.Highlighted(kPacketListShape);
    std::string note = entry >= 1 && entry <= Count() ? v_.note(entry) : std::string();
    if (note.empty()) note = kChoose;
    // The rows are redrawn after each key and each change of the table; an unchanged note is not
    // written again.
    if (note == shownNote_) return;
    shownNote_ = note;
    v_.ui.Message(2, note, true);
  }

  // On the packet just left, when it is still in the list.
  ListCursor StartCursor() const {
    for (int k = 1; k <= Count(); ++k)
      if (IsLoaded(v_.board, v_.board.packets[static_cast<size_t>(k - 1)], v_.state))
        return CursorOn(k, Count());
    return {};
  }

  void DrawLines() {
    // Marks on the frame say that the list goes on above or below.
    screen::Screen& s = v_.ui.screen();
    s.Put(8, kMarkCol, c_.top > 1 ? kMoreAbove : kRule, kFrame);
    // top + 8 is the entry on row 17: with top 1, nine packets give no mark and ten do.
    s.Put(18, kMarkCol, c_.top + 8 < Count() ? kMoreBelow : kRule, kFrame);
    for (int row = 9; row <= 17; ++row) {
      const int entry = c_.top + row - 9;
      // A row without an entry stays in the list colour even when the bar's row number points at
      // it.
      const bool bar = row == c_.bar && entry <= Count();
      const uint8_t attr = bar ? screen::Attr(v_.settings.CBAR_FORE, v_.settings.CBAR_BACK) : kList;
      const std::string line = PacketLine(v_.board, entry, v_.state);
      // Characters 18 and 33 of the line are left out; they would fall on columns 34 and 49, where
      // the frame has its separators.
      v_.ui.screen().PutText(row, 16, line.substr(0, 18), attr);
      v_.ui.screen().PutText(row, 35, line.substr(19, 14), attr);
      v_.ui.screen().PutText(row, 50, line.substr(34, 15), attr);
    }
    Note();
  }

  PacketPickerView& v_;
  ListCursor c_;
  std::string shownNote_;
};

}  // namespace

// A comma goes in where the digits left are a multiple of three: 1234567 becomes "1,234,567", with
// four blanks before it. Ten digits fill the 13 columns exactly; a larger number comes out wider,
// not cut.
std::string GroupedNumber(uint64_t value) {
  const std::string digits = std::to_string(value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return out.size() >= 13 ? out : std::string(13 - out.size(), ' ') + out;
}

std::string PadField(const std::string& text, size_t width) {
  std::string out = text.substr(0, width);
  out.resize(width, ' ');
  return out;
}

// The first nine entries keep the list at its top. Further down the bar aims for row 13, but top
// stops at n - 8 so that the last page is full: entry 20 of 50 gives top 16 and row 13, entry 20
// of 21 gives top 13 and row 16.
ListCursor CursorOn(int entry, int n) {
  if (entry <= 9) return {1, 8 + entry};
  const int top = std::max(1, std::min(entry - 4, n - 8));
  return {top, 9 + entry - top};
}

std::string PacketLine(const board::Board& board, int k, const common::ViewerState& state) {
  // The blanks have the full 49 characters because DrawLines takes pieces from offsets 19 and 34,
  // and substr throws when the offset is past the end.
  if (k < 1 || k > static_cast<int>(board.packets.size())) return std::string(49, ' ');
  const board::PacketEntry& p = board.packets[k - 1];
  // A network index outside the table leaves the network field blank.
  const std::string network =
      p.network >= 1 && p.network <= board.networks.size() ? board.Network(p.network).name : "";
  // Three fields of 18, 14 and 15 columns, one column apart (the frame's separators).
  const std::string name = (IsLoaded(board, p, state) ? kArrow : ' ') + PadField(p.name, 12) + " ";
  return " " + PadField(network, 17) + " " + name + " " + " " + GroupedNumber(p.size) + " ";
}

void WritePacketRow(screen::Screen& screen, const std::string& networkName,
                    const std::string& packetName, uint32_t size) {
  screen.PutText(7, 18, PadField(networkName, 16), kPanel);
  screen.PutText(7, 37, PadField(packetName, 12), kPanel);
  screen.PutText(7, 52, GroupedNumber(size) + " Bytes", kPanel);
}

void WritePacketSize(screen::Screen& screen, uint32_t size) {
  // The blank at 51 puts the number at column 52, the same cells WritePacketRow uses, so a new
  // size overwrites the old one exactly.
  screen.PutText(7, 51, " " + GroupedNumber(size) + " Bytes", kPanel);
}

void ShowRepairs(screen::Ui& ui, const packet::LoadedPacket& packet) {
  // A load that changed nothing goes on without a pause.
  if (!packet.changedFile()) return;
  ui.ErrorPause(packet.RepairLine());
}

int SelectPacket(PacketPickerView& view) {
  return Picker(view).Run();
}

packet::ScanOptions ViewerScanOptions(const common::ViewerState& state, uint16_t ownNode) {
  packet::ScanOptions options;
  options.ownNode = ownNode;
  options.boardKind = state.boardKind;
  options.dryRun = state.readOnly;
  // The index directory is redirected only in read-only mode; otherwise the option keeps its
  // default. The private directory is set either way.
  if (state.readOnly) options.indexDirectory = state.indexDir;
  options.privateDirectory = state.indexDir;
  return options;
}

}  // namespace torva::views
