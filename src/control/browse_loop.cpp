#include "control/browse_loop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "board/network_files.h"
#include "common/cp437.h"
#include "common/errors.h"
#include "common/text.h"
#include "control/app.h"
#include "control/command_menu.h"
#include "control/commands.h"
#include "control/ext_item_commands.h"
#include "control/extract_commands.h"
#include "control/search_commands.h"
#include "control/view_command.h"
#include "packet/packet_format.h"
#include "screen/keys.h"
#include "views/packet_picker.h"

namespace torva::control {

namespace {

namespace k = screen::keys;

// Picks and loads a packet; 0 when the chosen packet could not be loaded.  Leaving the
// picker ends the program.
int LoadChosenPacket(App& app, views::PacketPickerView& view) {
  view.state.packetReadOnly = false;  // the packet list is no packet's
  const int chosen = views::SelectPacket(view);
  if (chosen == 0) app.Exit();
  files::FileAccess& files = app.files;
  packet::LoadedPacket& packet = app.packet;
  common::ViewerState& s = view.state;
  const board::PacketEntry& entry = view.board.packets.at(chosen - 1);
  const board::NetworkEntry& network = view.board.Network(entry.network);
  s.packetIndex = chosen;
  s.networkIndex = entry.network;
  if (!files.Exists(network.directory + entry.name)) return 0;
  s.networkName = network.name;
  s.networkDir = network.directory;
  s.packetName = entry.name;
  view.host.DrawPanel(Panel::ItemPanel);
  views::WritePacketRow(view.ui.screen(), s.networkName, s.packetName, entry.size);
  if (!packet.Scan(s.networkDir, s.packetName, views::ViewerScanOptions(s, network.node))) return 0;
  if (packet.changedFile()) views::ShowRepairs(view.ui, packet);
  if (packet.incompleteItem() > 0) view.ui.ErrorPause(packet.IncompleteLine());
  s.packetReadOnly = !packet.readOnlyLine().empty();
  s.packetEdited = false;
  s.itemNumber = 1;
  app.ShowItem(1, false);  // without node names
  s.loadNotice = packet.readOnlyLine();
  return chosen;
}

using Action = std::function<Flow(App&, BrowseLoop&)>;

constexpr int kFollowSeconds = 1;  // between checks of the packet file, and key waits

// One row can give several keys the same action, as Alt+K and Esc do.
struct KeyRow {
  std::vector<std::string> keys;
  Action action;
};

// Runs a command and then the refresh step.  A packet that a write found removed by
// another program is gone: back to the packet list.
Action Refreshed(std::function<void(App&)> command) {
  // The command is moved into the closure because the table keeps the action long after this call
  // has returned. The loaded test comes first, as the item count and the redraw need a packet. If
  // item 12 was shown and 9 items are left, the place goes back to 1, not to 9.
  return [command = std::move(command)](App& app, BrowseLoop& loop) {
    command(app);
    if (!app.packet.loaded()) return Flow::Load;
    if (app.state.itemNumber > app.packet.itemCount()) app.state.itemNumber = 1;  // loaded again
    loop.Refresh();
    return Flow::Keys;
  };
}

// The option is a reference into the run's settings, so the flip is in force before ToggledStat is
// called. The rows using this bypass Refreshed, so the item is not drawn again.
void Toggle(App& app, bool& option) {
  app.ui.HiTone();
  option = !option;
  app.parts.ToggledStat();
}

// Built on the first call and kept, since Dispatch walks it for each key. Rows wrapped in
// Refreshed redraw and stay in the key loop unless the packet is gone. Rows that return the
// command's own Flow leave the choice to the command, and those ending in Flow::Keys after a comma
// drop the call's result and stay.
const std::vector<KeyRow>& KeyTable() {
  static const std::vector<KeyRow> table = {
      {{k::Ctrl('D')}, Refreshed(MassDelete)},
      {{k::Ctrl('E')}, Refreshed(MassExtract)},
      {{k::kEnter}, ViewItem},
      {{k::Ctrl('O')}, Refreshed(OptionalLineLevel)},
      {{k::Ctrl('R')}, Refreshed(MassRestore)},
      {{k::Ctrl('V')}, [](App& a, BrowseLoop&) { return LineKey(a, true), Flow::Keys; }},
      {{k::Alt('C')}, [](App& a, BrowseLoop& l) { return RewriteCommand(a, l); }},
      {{k::Alt('D')}, Refreshed(DeleteCurrent)},
      {{k::Alt('E')}, Refreshed(ExtractCurrent)},
      {{k::Alt('F')}, Refreshed(OriginNode)},
      {{k::Alt('G')}, [](App& a, BrowseLoop& l) { return GoToItem(a, l); }},
      {{k::Alt('I')}, Refreshed(PickItem)},
      {{k::Alt('K'), k::kEsc}, [](App& a, BrowseLoop& l) { return LeavePacket(a, l); }},
      {{k::Alt('L')}, Refreshed(DestList)},
      {{k::Alt('N')}, Refreshed(NodeList)},
      {{k::Alt('O')},
       [](App& a, BrowseLoop&) { return Toggle(a, a.settings.OPT_LINES), Flow::Keys; }},
      {{k::Alt('P')}, [](App& a, BrowseLoop&) { return Toggle(a, a.settings.PAUSE), Flow::Keys; }},
      {{k::Alt('R')}, Refreshed(RestoreCurrent)},
      {{k::Alt('S')}, [](App& a, BrowseLoop&) { return SoundKey(a), Flow::Keys; }},
      {{k::Alt('T')}, Refreshed(Truncate)},
      {{k::Alt('U')}, Refreshed(SubInfo)},
      {{k::Alt('V')}, [](App& a, BrowseLoop&) { return LineKey(a, false), Flow::Keys; }},
      {{k::Alt('W')}, Refreshed(WriteSettings)},
      {{k::Alt('X'), "q", "Q"}, [](App& a, BrowseLoop& l) { return LeaveProgram(a, l); }},
      {{"?", k::kF1}, Refreshed(KeyHelp)},
      {{k::kF10}, Refreshed(SearchFormKey)},
      {{k::kF2, ":"}, [](App& a, BrowseLoop& l) { return MenuCommand(a, l); }},
      {{k::kCtrlLeft},
       [](App& a, BrowseLoop& l) { return SearchStep(a, l, search::Direction::Backward); }},
      {{k::kCtrlRight},
       [](App& a, BrowseLoop& l) { return SearchStep(a, l, search::Direction::Forward); }},
  };
  return table;
}

}  // namespace

std::string NewItemsText(int32_t count) {
  return std::to_string(count) + (count == 1 ? " new item arrived" : " new items arrived");
}

std::string MarkedItemsText(int32_t count) {
  return std::to_string(count) + (count == 1 ? " item was" : " items were") +
         " marked handled by another program";
}

// Single steps wrap, while the jumps of 10 and 100 stop at the ends and refuse only when already
// there. With 25 items, Up from 25 gives 1, Right from 20 gives 25, and Right once more gives
// nothing.
std::optional<int32_t> StepTo(Step step, int32_t n, int32_t count) {
  switch (step) {
    case Step::Up:
      return n + 1 > count ? 1 : n + 1;
    case Step::Down:
      return n - 1 < 1 ? count : n - 1;
    case Step::Right:
      if (n >= count) return std::nullopt;
      return std::min(n + 10, count);
    case Step::Left:
      if (n <= 1) return std::nullopt;
      return std::max(n - 10, 1);
    case Step::PgUp:
      if (n >= count) return std::nullopt;
      return std::min(n + 100, count);
    case Step::PgDn:
      if (n <= 1) return std::nullopt;
      return std::max(n - 100, 1);
    case Step::Home:
      if (n == 1) return std::nullopt;
      return 1;
    case Step::End:
      if (n == count) return std::nullopt;
      return count;
  }
  return std::nullopt;
}

// With modes 25, 43, 50, 0, 0 and 50 lines shown, the search starts at index 2, skips both zeros
// and wraps to 25. A line count that is not in the table is treated as if it stood at index 0, so
// the entries after the first are tried first.
int NextLineCount(const std::array<uint8_t, 5>& modes, int screenLines) {
  size_t at = 0;
  for (size_t i = 0; i < modes.size(); ++i)
    if (modes[i] == screenLines) at = i;
  // j goes up to the size itself, so the starting entry is tried last: with 25 as the only
  // non-zero mode the answer is 25 again.
  for (size_t j = 1; j <= modes.size(); ++j) {
    const uint8_t next = modes[(at + j) % modes.size()];
    if (next != 0) return next;
  }
  return screenLines;
}

// The tests stand in cycle order, so one pass can run from CycleStart through Load to the keys. A
// step that answers with an earlier stage, such as CycleStart from Load, is taken up by the next
// pass.
void BrowseLoop::Run() {
  Flow flow = Flow::CycleStart;
  while (flow != Flow::Leave) {
    if (flow == Flow::CycleStart) flow = CycleStart();
    if (flow == Flow::Load) flow = Load();
    if (flow == Flow::Keys) flow = KeyLoop();
  }
}

Flow BrowseLoop::CycleStart() {
  App& a = app_;
  // A rewrite needs both an edit and items marked deleted, and it has to happen here because Load
  // closes the packet. The flag is cleared either way.
  if (a.packet.loaded() && a.state.packetEdited && a.packet.TotalDeleted() > 0) RewriteLoaded(a);
  a.state.packetEdited = false;
  return Flow::Load;
}

// The packet table as the network directories hold it now; true when it changed.  The
// directories are read again only when their times or the packets' sizes moved.
bool BrowseLoop::RelistPackets(bool always) {
  App& a = app_;
  std::vector<int64_t> stamp = board::PacketsStamp(a.files, a.board);
  if (!always && stamp == packetsStamp_) return false;
  const auto same = [](const board::PacketEntry& x, const board::PacketEntry& y) {
    return x.network == y.network && x.name == y.name && x.size == y.size;
  };
  const std::vector<board::PacketEntry> before = a.board.packets;
  if (!board::RelistPackets(a.files, a.board)) return false;
  packetsStamp_ = board::PacketsStamp(a.files, a.board);
  return !std::equal(before.begin(), before.end(), a.board.packets.begin(), a.board.packets.end(),
                     same);
}

// On a WWIV 5 board an s<N>.net is what waits for node N: the node, and what contact.net
// knows of the calls to it.
std::string BrowseLoop::PacketNote(int k) {
  App& a = app_;
  if (a.state.boardKind != common::BoardKind::Wwiv5) return {};
  const board::PacketEntry& p = a.board.packets.at(static_cast<size_t>(k - 1));
  const int64_t node = packet::SNameNumber(p.name);
  if (node < 1 || node > 65535 || !common::Upper(p.name).ends_with(".NET")) return {};
  // WWIV's FTN program exports what waits in s32765.net ("the FTN side").
  if (a.board.Network(p.network).Ftn() && node == 32765) return "Waits for export to the FTN side";
  const std::string at = "@" + std::to_string(node);
  const auto contacts = board::ReadContacts(a.files, a.board.Network(p.network).directory);
  const board::Contact* c = board::ForNode(contacts, static_cast<uint16_t>(node));
  if (!c) return "Waits for " + at;
  return "Waits for " + at + ": last contact " +
         board::ContactTimeText(c->lastContact).substr(0, 16) + ", " + std::to_string(c->failures) +
         (c->failures == 1 ? " failed call" : " failed calls");
}

Flow BrowseLoop::Load() {
  App& a = app_;
  // On a WWIV 5 board the list follows the board: packets come and go as its network
  // programs run.  A DOS board's list is the one read at start-up.
  const bool wwiv5 = a.state.boardKind == common::BoardKind::Wwiv5;
  views::PacketPickerView view{a.ui, a.state, a.settings, a.board, a.host()};
  if (wwiv5) {
    view.follow = [this] { return RelistPackets(false); };
    view.note = [this](int k) { return PacketNote(k); };
  }
  // Also when a failed reopen left the packet unusable: its index goes with it.
  a.packet.Close();
  // A WWIV 5 list is read again whenever it is shown.
  if (wwiv5) RelistPackets(true);
  // A rewrite that emptied the last packet took it off the list: look again first.
  if (a.board.packets.empty() && !FindPacksAgain()) return Flow::Leave;
  int k = 0;
  while ((k = LoadChosenPacket(a, view)) == 0) {
    a.packet.Close();
    if (!FindPacksAgain()) return Flow::Leave;
  }
  a.state.itemNumber = 1;
  SyncPacketSize();
  a.state.networkName = common::CFix(a.board.Network(a.state.networkIndex).name);
  if (!NetworkData()) return Flow::CycleStart;
  RecountDeleted();
  LeadingJunk();
  Refresh();
  return Flow::Keys;
}

bool BrowseLoop::NetworkData() {
  App& a = app_;
  if (a.state.lowMemory) {
    a.ui.Message(1, "/LOMEM used - not loading BBSDATA.NET", true);
    a.ui.Delay(5, true, true);
    return true;
  }
  // An FTN network has no WWIV node list: its packets are shown without node names.
  if (a.board.Network(a.state.networkIndex).Ftn()) {
    a.nodes.Clear();
    return true;
  }
  board::ReadNetHooks hooks;
  hooks.beforeReading = [&a] { a.ShowItem(1, false); };
  const std::string dir = common::CFix(a.state.networkDir);
  if (board::ReadNet(a.files, a.io, dir, a.nodes, hooks) && !a.nodes.Empty()) return true;
  // Giving the packet up without a rewrite: with no node list a rewrite would drop
  // every destination, and the user asked for nothing.
  a.packet.Close();
  a.ui.ErrorPause("Error: Unable to read " + a.state.networkName + " network data!");
  FindPacksAgain();
  return false;
}

bool BrowseLoop::FindPacksAgain() {
  App& a = app_;
  // Exit does not return, so callers get an answer only after a search that reported Found.
  if (board::FindPacks(a.files, a.io, a.config(), true, a.board) != board::FindPacksOutcome::Found)
    a.Exit();
  return !a.board.packets.empty();
}

void BrowseLoop::RecountDeleted() {
  App& a = app_;
  if (a.packet.deletedFound() == 0) return;
  a.ui.Message(1, "Re-scanning packet...", true);
  a.ui.Message(2, "", false);
  // The scan counted the headers it left marked deleted, and nothing has written to the
  // packet since: that count is the one reading every header again would give.
  a.parts.ShowPct(9, 41, 100);
  a.io.Tick();
}

void BrowseLoop::LeadingJunk() {
  App& a = app_;
  if (a.packet.itemCount() < 1) return;
  // Positions count from 1: a first item at position 1 has nothing before it, one at position 129
  // has 128 stray bytes. The count test above is needed because Entry(1) must exist.
  const int64_t first = a.packet.Entry(1).position - 1;
  if (first < 1) return;
  a.ShowItem(1, true);
  a.ui.Message(1,
               first == 1
                   ? std::string("NOTICE: First byte of packet is invalid!")
                   : "NOTICE: First " + std::to_string(first) + " bytes of packet are invalid!",
               true);
  a.ui.Message(2, "Use ALT+C to rewrite packet.  Press any key...", true);
  a.ui.Delay(15, true, true);
}

// The panel and the list show the file's size as it is after every load, a reload onto
// a replaced packet included.
void BrowseLoop::SyncPacketSize() {
  App& a = app_;
  const int k = a.state.packetIndex;
  if (!a.packet.loaded() || k < 1 || k > static_cast<int>(a.board.packets.size())) return;
  board::PacketEntry& entry = a.board.packets[static_cast<size_t>(k - 1)];
  const auto length = static_cast<uint32_t>(a.packet.FileSize());
  if (length == entry.size) return;
  entry.size = length;
  views::WritePacketSize(a.screen, entry.size);
}

void BrowseLoop::Refresh() {
  App& a = app_;
  SyncPacketSize();
  DrawItem(a, a.state.itemNumber, true);
  a.parts.ShowStat();
  a.ui.Message(1, common::Cp("■ Use cursor keys to step through packet ■"), true);
  // Why a packet is read-only is told once, until the next key.
  a.ui.Message(2,
               a.state.loadNotice.empty() ? common::Cp("■ F1 for help ■ ALT+X to exit ■")
                                          : a.state.loadNotice,
               true);
  a.state.loadNotice.clear();
}

Flow BrowseLoop::KeyLoop() {
  App& a = app_;
  // Keys are awaited a second at a time, so the packet is followed while the user reads.
  double idleSince = a.clock.UnixSeconds();
  for (;;) {
    // Runs before every wait, so a loss noticed here leaves the loop before another key can reach
    // a command.
    const Flow followed = FollowPacket();
    if (followed != Flow::Keys) return followed;
    const std::string key = a.ui.GetKey(kFollowSeconds, true);
    const double now = a.clock.UnixSeconds();
    if (key.empty()) {
      // Idle time is added up here because a single wait lasts only a second. A BLANK_TIME of 300
      // blanks after 300 seconds without a key, and 0 turns blanking off.
      const int blank = a.settings.BLANK_TIME;
      if (blank > 0 && now - idleSince >= blank) {
        a.parts.Blanker();
        a.parts.DrawMainScreen();
        a.parts.DrawPanel(Panel::ItemPanel);
        Refresh();
        idleSince = a.clock.UnixSeconds();
      }
      continue;
    }
    const Flow flow = Dispatch(key);
    if (flow != Flow::Keys) return flow;
    // Read again instead of reusing now, so the time a long command took does not count as idle.
    idleSince = a.clock.UnixSeconds();
  }
}

Flow BrowseLoop::FollowPacket() {
  App& a = app_;
  if (!a.packet.loaded()) return Flow::Keys;
  const double now = a.clock.UnixSeconds();
  if (std::abs(now - lastFollow_) < kFollowSeconds) return Flow::Keys;
  lastFollow_ = now;
  using Change = packet::LoadedPacket::FileChange;
  try {
    switch (a.packet.CheckFile()) {
      case Change::Same:
        if (a.packet.WrittenSinceLook()) MarkedItems();
        break;
      case Change::Grew:
        a.packet.WrittenSinceLook();
        NewItems();
        MarkedItems();
        break;
      case Change::Removed:
        return PacketGone("removed");
      case Change::Replaced:
        return PacketGone("replaced");
      case Change::Shortened:
        return PacketGone("shortened");
    }
  } catch (const common::RunError& e) {
    a.reporter.ReportError(e.number(), "FollowPacket");
  }
  return Flow::Keys;
}

void BrowseLoop::NewItems() {
  App& a = app_;
  const packet::LoadedPacket::Growth growth = a.packet.IndexGrowth();
  if (growth.added > 0) {
    const int k = a.state.packetIndex;
    const auto size = static_cast<uint32_t>(a.packet.scannedSize());
    // packetIndex counts from 1, and the range test keeps a number that no longer fits the list
    // from writing outside it.
    if (k >= 1 && k <= static_cast<int>(a.board.packets.size())) a.board.packets[k - 1].size = size;
    views::WritePacketSize(a.screen, size);
    DrawItem(a, a.state.itemNumber, true);
    a.ui.Message(1, NewItemsText(growth.added), true);
  }
  // Tested apart from the count, since one check can find good items followed by bad bytes; the
  // two notices use different lines.
  if (growth.damaged)
    a.ui.Message(2,
                 "Bytes added to " + a.state.packetName + " after item #" +
                     std::to_string(a.packet.itemCount()) + " are not a valid item",
                 true);
}

void BrowseLoop::MarkedItems() {
  App& a = app_;
  const int32_t marked = a.packet.FindMarksByOthers();
  if (marked == 0) return;
  DrawItem(a, a.state.itemNumber, true);
  a.ui.Message(2, MarkedItemsText(marked), true);
}

Flow BrowseLoop::PacketGone(const std::string& how) {
  App& a = app_;
  // Nothing is written: a rewrite or a mark now would bring back or damage what the
  // other program made of the packet.
  a.packet.Close();
  a.state.packetEdited = false;
  // Short enough for the message line with WWIV 5's long packet names.
  a.ui.ErrorPause(a.state.packetName + " was " + how + " by another program: back to the list");
  FindPacksAgain();
  return Flow::Load;
}

// The command menu sends its chosen key through here as well, so a command acts the same from
// either place.
Flow BrowseLoop::Dispatch(const std::string& key) {
  for (const KeyRow& row : KeyTable())
    for (const std::string& k : row.keys)
      if (key == k) return row.action(app_, *this);
  // Tried only after the table, so a row can claim a key before it is taken as a step.
  if (const auto step = k::CursorOf(key)) {
    StepKey(*step);
    return Flow::Keys;
  }
  app_.ui.LoTone();
  return Flow::Keys;
}

void BrowseLoop::StepKey(Step step) {
  App& a = app_;
  const std::optional<int32_t> next = StepTo(step, a.state.itemNumber, a.packet.itemCount());
  if (!next) {
    a.ui.LoTone();
    return;
  }
  a.ui.HiTone();
  a.state.itemNumber = *next;
  // Nothing the status line shows moves with the item, and refreshing it would ask the
  // file system for the free space on every step.
  DrawItem(a, a.state.itemNumber, true);
}

}  // namespace torva::control
