/*
 * Finds the SUBS line of a post's subtype and runs the screen that shows it. ShowSub builds a
 * SubScreen for one call inside Ui::Guarded; Find has to succeed before anything is drawn, because
 * Show reads the line it stored. The key loop then redraws after each command until ESC. SubFields
 * and SubscriberRows only compute texts and positions, while the class does the drawing.
 */
#include "views/sub_info.h"

#include <array>

#include "board/network_files.h"
#include "common/text.h"
#include "screen/keys.h"
#include "views/packet_picker.h"
#include "views/screen_menus.h"

namespace torva::views {

namespace {

namespace k = screen::keys;

constexpr uint8_t kWhite = screen::Attr(15, 1);
constexpr uint8_t kCyan = screen::Attr(11, 1);
constexpr char kMark = '\xFE';
constexpr std::string_view kSubsName = "SUBS.*";
constexpr int kSubscriberCol = 5;
// From column 5, a width of 72 reaches column 76.
constexpr size_t kSubscriberWidth = 72;

// Right-aligned in `width`, cut to it when longer, so the frame stays whole.
std::string RightCut(const std::string& text, size_t width) {
  // The leading characters are kept, so a value that is too long loses its right end.
  return RightField(text.substr(0, width), width);
}

// Holds references to the caller's view, ui and links, so it must not outlive the ShowSub call.
// found_ stays empty until Find fills it.
class SubScreen {
 public:
  SubScreen(ItemScreen& v, screen::Ui& ui, ExtLinks& links, int32_t item,
            const std::string& subtype)
      : v_(v), ui_(ui), links_(links), item_(item), sub_(common::Upper(subtype)) {}

  void Run() {
    if (!Find()) return;
    Show();
    for (;;) {
      const std::string typed = ui_.GetKey(v_.settings.BLANK_TIME, true);
      const auto chosen = ScreenKey(ui_, *v_.host, typed, SubInfoMenu(), kSubInfoLetters);
      // The menu closed without a choice and left the screen as it was, so nothing is redrawn.
      if (!chosen) continue;
      const std::string& key = *chosen;
      if (key.empty()) {
        // An empty key means that the wait ran out. With no positive BLANK_TIME the loop just
        // waits again; otherwise the blanker runs and the whole screen is rebuilt.
        if (v_.settings.BLANK_TIME <= 0) continue;
        v_.host->Blanker();
        Repaint();
      } else if (key == k::kEsc) {
        ui_.HiTone();
        return;
      } else if (key == k::Alt('H')) {
        HostNode();
      } else if (key == k::Alt('N')) {
        NodeList();
      } else if (key == k::kEnter && Hosted()) {
        // ENTER only switches the node list on or off for a hosted sub; elsewhere it falls through
        // to the low tone.
        ui_.HiTone();
        listShown_ = !listShown_;
        Show();
      } else if (key == "?" || key == k::kF1) {
        v_.host->Help("SI");
        Repaint();
      } else {
        ui_.LoTone();
      }
    }
  }

 private:
  bool Nodes() const { return !v_.state.lowMemory; }

  // The search with its messages; false (after the pause) when nothing was found.
  bool Find() {
    // Through the program's io, which shows them at once: no key wait comes before the
    // search ends.
    common::UserIo& io = v_.packet.io();
    io.Message(1, "Searching for " + std::string(kSubsName) + " files", true);
    io.Message(2, "", false);
    const std::string dir = v_.state.networkDir;
    const std::vector<std::string> names = board::ListSubsFiles(v_.packet.files(), dir);
    if (names.empty())
      return Pause("Error: Unable to locate any " + std::string(kSubsName) + " files!");
    io.Message(1, "Searching for data - subtype " + sub_, true);
    io.Message(2, "", false);
    // This has to come before c is used: the query takes its main type and systems from the
    // current item, which may be another one by now.
    if (v_.packet.current().number != item_) v_.packet.GetItem(item_);
    const packet::CurrentItem& c = v_.packet.current();
    const board::SubQuery query{sub_, c.mainType, c.toSystem, c.fromSystem, v_.packet.boardKind()};
    bool escaped = false;
    std::string cut;
    found_ = board::FindSubLine(v_.packet.files(), v_.packet.io(), dir, names, query, "ShowSub",
                                SearchHooks(escaped, cut));
    // ESC is tested before found_, so a search given up is not reported as one that found nothing.
    if (escaped) {
      ui_.HiTone();
      return false;
    }
    // A cut file is only announced; a line that was found is still shown afterwards.
    if (!cut.empty()) ui_.ErrorPause(board::CutSubsText(cut));
    if (!found_) return Pause("No data found for subtype " + sub_ + "!");
    if (v_.state.boardKind == common::BoardKind::Wwiv5)
      subscribers_ = board::ReadSubscribers(v_.packet.files(), dir, sub_);
    return true;
  }

  // A sub this system hosts has its subscriber list (n<SUBTYPE>.net) beside the packets.
  bool Hosted() const { return subscribers_.state != board::NetFileState::Missing; }

  // Rows 17 to 19, under the frame: how many subscribe, and with ENTER which nodes.
  void Subscribers() {
    // A damaged list counts as hosted too, so its problem text appears here.
    if (!Hosted()) return;
    screen::Screen& s = v_.screen;
    // The colour is taken from the screen, so the frame image has to be drawn first, as Show does.
    const uint8_t attr = s.At(18, kSubscriberCol).attr;
    // All three rows are blanked first, so going from three rows back to one leaves no old text.
    for (int row = 17; row <= 19; ++row)
      s.PutText(row, kSubscriberCol, PadField("", kSubscriberWidth), attr);
    std::vector<std::string> rows = SubscriberRows(subscribers_, sub_, listShown_);
    for (size_t i = 0; i < rows.size() && i < 3; ++i)
      s.PutText(17 + static_cast<int>(i), kSubscriberCol, PadField(rows[i], kSubscriberWidth),
                attr);
  }

  // ESC gives up a search that takes long; CTRL+BREAK (and the ending signals, which
  // arrive as it) ends the run as everywhere.  Keys are read only once a megabyte has
  // been searched, so a short search never swallows keys typed ahead.
  board::SubSearchHooks SearchHooks(bool& escaped, std::string& cut) {
    board::SubSearchHooks hooks;
    // The counter lives in the closure, hence mutable. Keys are polled on calls 16, 32 and so on,
    // and a key other than ESC or a break is dropped. Both hooks write to locals of Find through
    // references, so they are valid only during that search.
    hooks.stop = [this, &escaped, pieces = 0]() mutable {
      if (++pieces % 16 != 0) return false;
      const std::string key = ui_.PollKey(0);
      if (!key.empty()) ui_.CheckBreak(key);
      escaped = key == k::kEsc;
      return escaped;
    };
    hooks.cut = [&cut](const std::string& name) {
      // Only the first cut file is remembered, so the user gets one notice however many there are.
      if (cut.empty()) cut = name;
    };
    return hooks;
  }

  bool Pause(const std::string& text) {
    // The constant false lets Find show its message and fail in one return statement.
    ui_.ErrorPause(text);
    return false;
  }

  void Show() {
    v_.host->DrawImage(screen::ImageId::kSubInfo, 6, 1);
    for (const InfoField& f :
         SubFields(*found_, sub_, item_, v_.packet.itemCount(), v_.packet.ownNode()))
      v_.screen.PutText(f.row, f.col, PadField(f.text, f.width), f.attr);
    Subscribers();
    if (Nodes()) {
      ui_.Message(1, "Press ALT+H to view host node data", true);
      ui_.Message(2, "Press ESC to exit", true);
    } else {
      ui_.Message(1, "Press ESC to exit", true);
      ui_.Message(2, "", false);
    }
  }

  void Repaint() {
    // Show alone draws from row 6 down, so whatever covered the rows above needs the main screen
    // first.
    v_.host->DrawMainScreen();
    Show();
  }

  void HostNode() {
    if (!Nodes()) return Notice();
    ui_.HiTone();
    links_.ShowHostNode(static_cast<uint16_t>(found_->host), item_);
    Show();
  }

  void NodeList() {
    if (!Nodes()) return Notice();
    ui_.HiTone();
    links_.ListNet();
    // The node list covers more than the panel rows.
    Repaint();
  }

  void Notice() {
    v_.host->LowMemoryNotice();
    Show();
  }

  ItemScreen& v_;
  screen::Ui& ui_;
  ExtLinks& links_;
  int32_t item_;
  std::string sub_;
  std::optional<board::SubLine> found_;
  board::NetFile<uint16_t> subscribers_;
  bool listShown_ = false;
};

}  // namespace

std::vector<InfoField> SubFields(const board::SubLine& sub, const std::string& subtype,
                                 int32_t item, int32_t itemCount, uint32_t ownNode) {
  // "[Here]" is six characters, exactly the width of the host field.
  const std::string host = sub.host == ownNode ? "[Here]" : "@" + std::to_string(sub.host);
  const auto mark = [](bool on) { return std::string(1, on ? kMark : ' '); };
  return {
      {10, 16, 26,
       RightCut("Item #" + std::to_string(item) + " of " + std::to_string(itemCount), 26), kWhite},
      {10, 53, 7, RightCut(subtype, 7), kCyan},
      {10, 68, 6, RightCut(host, 6), kCyan},
      {12, 16, 1, mark(sub.flags.gated), kCyan},
      {12, 28, 1, mark(sub.flags.autoReq), kCyan},
      {12, 42, 1, mark(sub.flags.noTag), kCyan},
      {12, 54, 1, mark(sub.flags.ansi), kCyan},
      {12, 65, 1, mark(sub.flags.netVal), kCyan},
      {14, 7, 67, sub.topic, kWhite},
  };
}

std::vector<std::string> SubscriberRows(const board::NetFile<uint16_t>& file,
                                        const std::string& subtype, bool listed) {
  const std::string name = board::SubscriberFileName(subtype);
  if (file.state == board::NetFileState::Missing) return {};
  // A damaged file gives this one row whether or not the list is asked for.
  if (file.state == board::NetFileState::Damaged) return {board::DamagedText(name, file.problem)};
  const size_t n = file.records.size();
  std::vector<std::string> rows = {"Hosted here: " + std::to_string(n) +
                                   (n == 1 ? " subscriber" : " subscribers") + " in " + name +
                                   (n > 0 && !listed ? "  (ENTER lists them)" : "")};
  if (!listed || n == 0) return rows;
  // Two rows of nodes; what does not fit is counted.
  std::string row;
  size_t shown = 0;
  for (const uint16_t node : file.records) {
    const std::string item = "@" + std::to_string(node);
    // The extra 1 is the separating space. Ten nodes like @12345 take 69 characters, and an
    // eleventh would need 76, so it starts the next row.
    if (row.size() + item.size() + 1 > kSubscriberWidth) {
      // Two entries are the heading and the first node row, so the row being filled is the last
      // one allowed.
      if (rows.size() == 2) break;
      rows.push_back(row);
      row.clear();
    }
    row += (row.empty() ? "" : " ") + item;
    ++shown;
  }
  if (shown < n) {
    const std::string more = " and " + std::to_string(n - shown) + " more";
    // Whole nodes are dropped to make room for the count. With 25 five-digit nodes, 20 are placed
    // and the last row has 69 characters; " and 5 more" needs 11, so two nodes go, leaving 55
    // characters and the text " and 7 more".
    while (!row.empty() && row.size() + more.size() > kSubscriberWidth) {
      const size_t cut = row.rfind(' ');
      row.erase(cut == std::string::npos ? 0 : cut);
      --shown;
    }
    row += " and " + std::to_string(n - shown) + " more";
  }
  // The loop stores a row only when it wraps, so the last one is added here.
  rows.push_back(row);
  return rows;
}

void ShowSub(ItemScreen& view, screen::Ui& ui, ExtLinks& links, int32_t item,
             const std::string& subtype) {
  ui.Guarded("ShowSub", [&] { SubScreen(view, ui, links, item, subtype).Run(); });
}

}  // namespace torva::views
