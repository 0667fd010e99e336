/*
 * Every refusal is audible: a command that cannot act sounds the low tone, with an
 * error pause where the program has words for it.
 */
#include "control/commands.h"

#include "common/dates.h"
#include "control/app.h"
#include "control/settings_io.h"
#include "packet/editing.h"
#include "screen/field_editor.h"
#include "screen/text_output.h"
#include "search/matching.h"
#include "views/node_display.h"
#include "views/node_lists.h"
#include "views/packet_picker.h"
#include "views/unknown_nodes.h"

namespace torva::control {

namespace {

void Question(App& app, const std::string& text) {
  app.ui.Message(2, "", false);
  app.ui.Message(1, text, false);
}

bool Ask(App& app, const std::string& text) {
  Question(app, text);
  return app.ui.YesOrNo(true);
}

std::string Range(App& app) {
  return " [1-" + std::to_string(app.packet.itemCount()) + "]: ";
}

// A prompt on line 1 and the number typed after it: 0 unless 0 < v <= itemCount.
int32_t ItemInput(App& app, const std::string& prompt, bool* typed = nullptr) {
  // The field is as wide as itemCount has digits. With 250 items it takes three, so the text is at
  // most 999 and std::stoll cannot overflow; 999 is then above 250 and gives 0.
  app.ui.Message(1, prompt + Range(app), false);
  const std::string text =
      NumberInput(app, static_cast<int>(std::to_string(app.packet.itemCount()).size()));
  // An empty field and a number out of range both return 0; typed is how a caller tells them
  // apart.
  if (typed) *typed = !text.empty();
  if (text.empty()) return 0;
  const long long v = std::stoll(text);
  return v > 0 && v <= app.packet.itemCount() ? static_cast<int32_t>(v) : 0;
}

// Reads the item at itemNumber before asking, because current() describes the item read last.
bool CurrentDeleted(App& app) {
  app.packet.GetItem(app.state.itemNumber);
  return app.packet.current().mainType == packet::kDeletedType;
}

// Looks at the main type in the index entry, not in the header, which reads kDeletedType once the
// item is deleted. Both ends count: 1 and 64 can be restored, 0 and 65 cannot.
bool CurrentRestorable(App& app) {
  const uint16_t saved = app.packet.Entry(app.state.itemNumber).mainType;
  return saved >= 1 && saved <= 64;
}

void ItemFrame(App& app) {
  app.parts.DrawPanel(Panel::ItemPanel);
}

// The warning's count and the rewrite itself both take their options from here, so they judge
// unknown nodes by the same rules. The nodeKnown callback holds a reference to app, so the options
// must not outlive it.
packet::RewriteOptions RewriteOptionsOf(App& app) {
  packet::RewriteOptions options;
  options.dropBadNode = app.settings.DROP_BAD_NODE;
  options.ownNode = app.packet.ownNode();
  // Without a node list to search, nodeKnown stays unset; a lookup in an empty list would make
  // every destination look unknown.
  if (!app.state.lowMemory && !app.nodes.Empty())
    options.nodeKnown = [&app](uint16_t node) { return board::FindNode(app.nodes, node) > 0; };
  return options;
}

// Live items from which the rewrite takes destinations that the node list lacks: those
// left out, and those whose lists it shortens.
struct UnknownNodes {
  std::vector<packet::UnknownNodeItem> items;
  int32_t whole = 0, lists = 0;
};
UnknownNodes FindUnknownNodes(App& app) {
  UnknownNodes u;
  u.items = packet::FindUnknownNodes(app.packet, RewriteOptionsOf(app));
  for (const auto& i : u.items) ++(i.whole ? u.whole : u.lists);
  return u;
}

// F1 at the question lists them; the question waits on.
std::function<void()> ShowsUnknownNodes(App& app, const UnknownNodes& u) {
  if (u.items.empty()) return {};
  return [&app, &u] {
    const screen::Screen saved = app.screen;
    views::ShowUnknownNodes(app.ui, u.items);
    app.screen.Restore(saved);
  };
}

bool ConfirmPermanent(App& app, const std::string& question) {
  const UnknownNodes u = FindUnknownNodes(app);
  app.ui.Message(1, PermanentlyDeletedText(app.packet.TotalDeleted(), u.whole, u.lists), false);
  app.ui.Message(2, question, false);
  return app.ui.YesOrNo(true, ShowsUnknownNodes(app, u));
}

bool Rescan(App& app) {
  const bool ok = app.packet.Scan(app.state.networkDir, app.state.packetName,
                                  views::ViewerScanOptions(app.state, app.packet.ownNode()));
  app.state.packetReadOnly = !app.packet.readOnlyLine().empty();
  app.state.itemNumber = 1;
  app.state.packetEdited = false;
  return ok;
}

// Every command that would write the packet asks this first, whichever key or menu
// runs it.
bool RefusedReadOnly(App& app) {
  if (app.state.readOnly) {
    app.ui.ErrorPause(kReadOnlyText);
    return true;
  }
  // A packet this account cannot write was loaded as a dry run: its line says why.
  if (!app.packet.readOnlyLine().empty()) {
    app.ui.ErrorPause(app.packet.readOnlyLine());
    return true;
  }
  return false;
}

// Any deletion, restoration or truncation marks the packet edited, also a deletion that
// a restoration undid: the user changed its headers since the load.
void Edited(App& app, int32_t changed) {
  // A count of 0 leaves the flag alone instead of clearing it, so an earlier edit is not
  // forgotten.
  if (changed > 0) app.state.packetEdited = true;
}

// Leaving rewrites only what the user changed: items deleted before the load (by WWIV's
// own programs, say) are left to the software that deleted them.
bool LeaveRewrites(const App& app) {
  // Both conditions are needed. Deleting item 5 and restoring it leaves packetEdited true but no
  // deleted items, so nothing is rewritten; four items deleted before the load with no edit since
  // give false as well.
  return app.state.packetEdited && app.packet.TotalDeleted() > 0;
}

}  // namespace

namespace {

std::string Shortened(int32_t lists) {
  return std::to_string(lists) + (lists == 1 ? " list" : " lists") + " shortened";
}

// The warning's end, shorter where the whole would not fit on a message line.
std::string Permanently(const std::string& what) {
  constexpr size_t kMessageWidth = 69;
  const std::string whole = what + " will be PERMANENTLY deleted!";
  return whole.size() <= kMessageWidth ? whole : what + ": PERMANENTLY deleted!";
}

}  // namespace

std::string PermanentlyDeletedText(int32_t total, int32_t unknownOnly, int32_t shortened) {
  const std::string unknown =
      unknownOnly > 0 ? " + " + std::to_string(unknownOnly) + " to unknown nodes" : "";
  const std::string lists = shortened > 0 ? " + " + Shortened(shortened) : "";
  return Permanently(std::to_string(total) + " item" + (total == 1 ? "" : "s") + unknown + lists);
}

std::string UnknownNodesText(int32_t unknownOnly, int32_t shortened) {
  if (unknownOnly == 0) return Shortened(shortened) + ": unknown nodes will be PERMANENTLY deleted!";
  return Permanently(std::to_string(unknownOnly) + " item" + (unknownOnly == 1 ? "" : "s") +
                     " to unknown nodes" + (shortened > 0 ? " + " + Shortened(shortened) : ""));
}

// The field starts where the cursor stands, so the prompt has to be the last thing written before
// this call.
std::string NumberInput(App& app, int width) {
  const screen::Screen& s = app.screen;
  return screen::Build(app.ui, s.cursorRow(), s.cursorCol(), width, "0123456789", "");
}

bool RewriteLoaded(App& app, bool* reloaded) {
  if (app.state.readOnly || app.packet.dryRun()) return false;
  const packet::RewriteOptions options = RewriteOptionsOf(app);
  const int k = app.state.packetIndex;
  const packet::RewriteResult result = packet::Rewrite(app.packet, options);
  const bool inTable = k >= 1 && k <= static_cast<int>(app.board.packets.size());
  if (result.outcome == packet::RewriteOutcome::Rewritten && inTable)
    app.board.packets[k - 1].size = static_cast<uint32_t>(result.size);
  if (result.outcome == packet::RewriteOutcome::Removed && inTable) {
    app.board.packets.erase(app.board.packets.begin() + (k - 1));
    app.state.packetIndex = 0;
  }
  // Changed by another program since it was loaded: nothing was written, and the packet
  // is loaded again as it is now.
  if (result.outcome == packet::RewriteOutcome::Changed) {
    app.packet.Reload();
    app.state.itemNumber = 1;
    if (reloaded) *reloaded = app.packet.loaded();
  }
  return result.outcome == packet::RewriteOutcome::Rewritten ||
         result.outcome == packet::RewriteOutcome::Removed;
}

// Nothing is changed until the last question is answered. Both numbers are always asked for, and
// one that is empty or out of range ends the command with the low tone after the prompts.
void MassDelete(App& app) {
  if (RefusedReadOnly(app)) return;
  if (app.packet.deletedPending() == app.packet.itemCount())
    return app.ui.ErrorPause("Error: All items are already deleted!");
  if (!Ask(app, "Perform mass-delete?")) return;
  const int32_t from = ItemInput(app, "Delete from item");
  const int32_t to = ItemInput(app, "Delete to item");
  // Asked only when the search form has something set. Answering no here does not cancel: the
  // whole range is then deleted.
  const bool onlyMatching = search::CountSFlags(app.searchForm) > 0 &&
                            Ask(app, "Delete only items matching defined search form?");
  if (from == 0 || to == 0) return app.ui.LoTone();
  if (!Ask(app, "ARE YOU SURE?")) return;
  // One matcher serves the whole range, so every item is compared against the same time stamp.
  search::Matcher matcher(app.searchForm, common::Stamp(app.clock, app.state.boardKind));
  packet::ItemFilter filter;
  if (onlyMatching)
    filter = [&](int32_t i) { return matcher.IsMatch(app.packet, i) == search::Match::Yes; };
  Edited(app, packet::DeleteItem(app.packet, from, to, filter));
}

// Takes its range as MassDelete does, but with no search filter and no second confirmation.
void MassRestore(App& app) {
  if (RefusedReadOnly(app)) return;
  if (app.packet.deletedPending() == 0)
    return app.ui.ErrorPause("Error: There are no deleted items to recover!");
  if (!Ask(app, "Perform mass-restore?")) return;
  const int32_t from = ItemInput(app, "Restore from item");
  const int32_t to = ItemInput(app, "Restore to item");
  if (from == 0 || to == 0) return app.ui.LoTone();
  Edited(app, packet::RestoreItem(app.packet, from, to));
}

void Truncate(App& app) {
  if (RefusedReadOnly(app)) return;
  if (app.packet.deletedPending() == app.packet.itemCount())
    return app.ui.ErrorPause("Error: All items are already deleted!");
  // A no to the first question skips the second.
  if (!Ask(app, "Truncate packet here?") || !Ask(app, "ARE YOU SURE?")) return;
  Edited(app, packet::TruncateAt(app.packet, app.state.itemNumber));
}

void DeleteCurrent(App& app) {
  if (RefusedReadOnly(app)) return;
  if (CurrentDeleted(app)) return app.ui.LoTone();
  app.ui.HiTone();
  // The same number at both ends makes a range of one item.
  Edited(app, packet::DeleteItem(app.packet, app.state.itemNumber, app.state.itemNumber));
}

void RestoreCurrent(App& app) {
  if (RefusedReadOnly(app)) return;
  // A deleted item is still refused when its index entry holds no main type from 1 to 64.
  if (!CurrentDeleted(app) || !CurrentRestorable(app)) return app.ui.LoTone();
  app.ui.HiTone();
  Edited(app, packet::RestoreItem(app.packet, app.state.itemNumber, app.state.itemNumber));
}

void OptionalLineLevel(App& app) {
  app.ui.HiTone();
  app.ui.Message(2, "", false);
  app.ui.Message(1, "OptLines Value [0=All]: ", false);
  const std::string text = NumberInput(app, 1);
  // One digit at most, so the value is 0 to 9: '7' - '0' is 7. An empty field keeps the old value.
  if (!text.empty()) app.settings.OPT_VAL = text[0] - '0';
}

void WriteSettings(App& app) {
  if (Ask(app, "Write current program settings to TORVA.INI?")) SaveSettings(app);
}

void PickItem(App& app) {
  app.ui.HiTone();
  const int32_t chosen = views::SelectItem(app.itemScreen, app.ui, app.host());
  // Leaving the list without a choice keeps the current item; the panel frame is drawn again
  // either way.
  if (chosen > 0) app.state.itemNumber = chosen;
  ItemFrame(app);
}

void NodeList(App& app) {
  if (app.state.lowMemory) return app.parts.Disabled(Notice::LowMemory);
  // An FTN network's directory holds no node list to browse.
  if (app.nodes.Empty()) return app.ui.ErrorPause("This network has no node list (BBSDATA.NET)");
  app.ui.HiTone();
  views::ListNet(app.nodeView);
  app.parts.DrawMainScreen();
  ItemFrame(app);
}

void OriginNode(App& app) {
  if (app.state.lowMemory) return app.parts.Disabled(Notice::LowMemory);
  if (!app.packet.GetItem(app.state.itemNumber)) return;
  const uint16_t from = app.packet.current().fromSystem;
  // Looked up before the high tone, so a node missing from the list gets the error pause alone.
  if (board::FindNode(app.nodes, from) == 0)
    return app.ui.ErrorPause("Originating node @" + std::to_string(from) + " does not exist!");
  app.ui.HiTone();
  views::ShowNode(app.nodeView, from, app.state.itemNumber, true, 0, app.packet.itemCount() > 1);
  ItemFrame(app);
}

void DestList(App& app) {
  app.ui.HiTone();
  views::ListDest(app.nodeView, app.state.itemNumber);
  ItemFrame(app);
}

void KeyHelp(App& app) {
  app.ui.HiTone();
  app.parts.Help();
  app.parts.DrawMainScreen();
  ItemFrame(app);
}

void SoundKey(App& app) {
  app.settings.SOUND = !app.settings.SOUND;
  app.ui.HiTone();
  app.parts.ToggledStat();
}

// Both keys share the same checks and the status redraw; one changes the run's state, the other a
// setting.
void LineKey(App& app, bool nextLineCount) {
  common::ViewerState& s = app.state;
  // The window may have changed its size since the counts were last looked at.
  screen::FitLineModes(s, app.ui.terminal().Rows());
  if (s.noHighRes) return app.parts.Disabled(Notice::NoHighRes);
  if (!s.highResAvailable) return app.parts.Disabled(Notice::NoHighResModes);
  app.ui.HiTone();
  if (nextLineCount) {
    // Only the full-screen displays use the new count; the main screen stays at 25 rows,
    // so the screen's line count (linesInEffect) does not change here.
    s.screenLines = NextLineCount(s.lineModes, s.screenLines);
  } else {
    app.settings.SCR_MAX_REZ = !app.settings.SCR_MAX_REZ;
  }
  app.parts.ToggledStat();
}

Flow GoToItem(App& app, BrowseLoop& loop) {
  // With one item or none there is nowhere to go, so neither a prompt nor a refresh follows.
  if (app.packet.itemCount() <= 1) return Flow::Keys;
  app.ui.HiTone();
  app.ui.Message(2, "", false);
  bool typed = false;
  const int32_t v = ItemInput(app, "Go To Item", &typed);
  if (v > 0)
    app.state.itemNumber = v;
  else if (typed)
    app.ui.LoTone();
  loop.Refresh();
  return Flow::Keys;
}

Flow RewriteCommand(App& app, BrowseLoop& loop) {
  if (RefusedReadOnly(app)) return loop.Refresh(), Flow::Keys;
  const int32_t total = app.packet.TotalDeleted();
  // With nothing deleted, the question is the only warning: it names what the node list drops.
  const UnknownNodes unknown = total == 0 ? FindUnknownNodes(app) : UnknownNodes{};
  if (!unknown.items.empty()) {
    app.ui.Message(2, UnknownNodesText(unknown.whole, unknown.lists), false);
    app.ui.Message(1, "Rewrite the current packet?", false);
    if (!app.ui.YesOrNo(true, ShowsUnknownNodes(app, unknown))) return loop.Refresh(), Flow::Keys;
  } else if (!Ask(app, "Rewrite the current packet?")) {
    return loop.Refresh(), Flow::Keys;
  }
  bool reloaded = false;
  if (total == 0) {
    RewriteLoaded(app, &reloaded);
    if (reloaded) return loop.Refresh(), Flow::Keys;
    return Flow::Load;
  }
  if (!ConfirmPermanent(app, "Are you sure you want to rewrite this packet?"))
    return loop.Refresh(), Flow::Keys;
  const bool nothingLeft = total == app.packet.itemCount();
  if (!RewriteLoaded(app, &reloaded) || nothingLeft)
    return reloaded ? (loop.Refresh(), Flow::Keys) : Flow::Load;
  if (!Rescan(app)) return Flow::Load;
  loop.Refresh();
  return Flow::Keys;
}

Flow LeavePacket(App& app, BrowseLoop& loop) {
  if (!LeaveRewrites(app)) {
    app.ui.HiTone();
    app.packet.Close();
    return Flow::CycleStart;
  }
  // With a single packet in the table there is no other to change to, so the question speaks of
  // leaving to DOS.
  const bool last = app.board.packets.size() == 1;
  if (!ConfirmPermanent(app, last ? "Are you sure you want to exit to DOS?"
                                  : "Are you sure you want to change packets?"))
    return loop.Refresh(), Flow::Keys;
  bool reloaded = false;
  RewriteLoaded(app, &reloaded);
  if (reloaded) return loop.Refresh(), Flow::Keys;  // the user sees the packet as it is now
  app.packet.Close();
  return Flow::CycleStart;
}

// With a rewrite due, the warning's question takes the place of the plain one, so the user
// confirms leaving once.
Flow LeaveProgram(App& app, BrowseLoop& loop) {
  if (LeaveRewrites(app)) {
    if (!ConfirmPermanent(app, "Are you sure you want to exit TORVA?"))
      return loop.Refresh(), Flow::Keys;
    bool reloaded = false;
    RewriteLoaded(app, &reloaded);
    if (reloaded) return loop.Refresh(), Flow::Keys;
    return Flow::Leave;
  }
  if (!Ask(app, "Are you sure you want to exit TORVA?")) return loop.Refresh(), Flow::Keys;
  return Flow::Leave;
}

}  // namespace torva::control
