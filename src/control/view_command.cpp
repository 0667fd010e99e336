/*
 * Decides how the current item is shown and runs that display. ViewItem loads the item, takes the
 * View of the first matching row in an ordered table, adjusts two of the results by length and
 * board kind, and then switches on it. The display helpers return Flow::Load when the item cannot
 * be shown or the packet cannot be reopened. Otherwise they go through Back, which settles the
 * item number and refreshes the loop.
 */
#include "control/view_command.h"

#include <array>
#include <functional>
#include <string>

#include "control/app.h"
#include "items/item_names.h"
#include "views/ext_item.h"
#include "views/text_viewer.h"

namespace torva::control {

namespace {

// PlainText is provisional: ViewItem turns it into Text or NoText before the switch, so it has no
// case there.
enum class View { CantDisplay, Text, Linker, Flink, PackScan, TryAnyway, PlainText, NoText, None };

struct ViewRow {
  std::function<bool(const packet::CurrentItem&)> when;
  View view;
};

bool Deleted(const packet::CurrentItem& c) {
  return c.mainType == packet::kDeletedType;
}

// The first matching row decides.
const std::array<ViewRow, 10>& ViewRows() {
  // Order matters, since later rows are wider. Type 27 with minor type 398 must come before the 1
  // to 64 row, or with method 0 it would lose its warning question. A type 10 item of 96 bytes
  // misses the Linker row and, with method 0, falls through to PlainText. The last row matches
  // everything, so a lookup always ends with a View.
  static const std::array<ViewRow, 10> rows = {{
      {[](const auto& c) { return Deleted(c) && c.length > packet::kLongestDosText; },
       View::CantDisplay},
      {[](const auto& c) { return Deleted(c); }, View::Text},
      {[](const auto& c) { return c.mainType == 10 && c.length >= 97; }, View::Linker},
      {[](const auto& c) { return c.mainType == 15 && c.method == 555 && c.length >= 44; },
       View::Flink},
      {[](const auto& c) { return c.mainType == 27 && c.minorType == 69 && c.length >= 232; },
       View::PackScan},
      {[](const auto& c) { return c.mainType == 27 && c.minorType == 398; }, View::TryAnyway},
      {[](const auto& c) { return c.mainType >= 1 && c.mainType <= 64 && c.method == 0; },
       View::PlainText},
      {[](const auto& c) { return c.method != 0 && c.length > 0; }, View::TryAnyway},
      {[](const auto& c) { return c.method != 0; }, View::NoText},
      {[](const auto&) { return true; }, View::None},
  }};
  return rows;
}

// The error pause without the key tone.
void NoTextPause(App& app) {
  app.ui.LoTone();
  app.ui.Message(1, "This item has no text segment!", true);
  app.ui.Message(2, "Press any key...", true);
  app.ui.GetKey(15, true);
}

bool TryAnyway(App& app) {
  app.ui.Message(2, "", false);
  app.ui.Message(1, "Item may not display properly!  Try anyway?", false);
  return app.ui.YesOrNo(true);
}

// A plain item has text to show: the subtype name or the NetUp record alone is none.
bool HasText(App& app, const packet::CurrentItem& c) {
  // Exactly 8 bytes count as no text; 9 are enough.
  if (c.mainType >= 16 && c.mainType <= 19) return c.length > 8;
  if (c.mainType == items::kNewExternalType && items::IsZEBNetUp(app.packet, c.number))
    return c.length > 20;
  return c.length > 0;
}

// Steps 3 and 4 after a display: STICKY_LIST keeps the item the display ended on.
Flow Back(App& app, BrowseLoop& loop, int32_t started) {
  // The display may have moved state.itemNumber, so without STICKY_LIST the number held before it
  // opened is put back.
  if (!app.settings.STICKY_LIST) app.state.itemNumber = started;
  loop.Refresh();
  return Flow::Keys;
}

Flow TextViewer(App& app, BrowseLoop& loop, int32_t started) {
  if (!views::ShowText(app.textView, app.state.itemNumber)) return Flow::Load;
  app.parts.DrawMainScreen();
  app.parts.DrawPanel(Panel::ItemPanel);
  // The main screen is drawn again before this, so a failure message appears over it and not over
  // the viewer's screen.
  if (!app.packet.Reopen()) {
    // On a WWIV 5 board network1 removes the packets it has read: that is said as such.
    const bool removed = app.state.boardKind == common::BoardKind::Wwiv5 &&
                         !app.files.Exists(app.state.networkDir + app.state.packetName);
    app.ui.ErrorPause(removed ? app.state.packetName +
                                    " was removed by another program: back to the list"
                              : "Error: Unable to reopen packet!");
    return Flow::Load;  // which lists the packets again
  }
  return Back(app, loop, started);
}

// On failure itemNumber stays as the screen left it; only the successful path goes through Back.
Flow Extended(App& app, BrowseLoop& loop, int32_t started, const char* kind) {
  if (!views::ShowExtItem(app.itemScreen, app.ui, app.host(), app.state.itemNumber, kind))
    return Flow::Load;
  return Back(app, loop, started);
}

}  // namespace

Flow ViewItem(App& app, BrowseLoop& loop) {
  const int32_t started = app.state.itemNumber;
  if (!app.packet.GetItem(started)) return Flow::Load;
  const packet::CurrentItem& c = app.packet.current();
  View view = View::None;
  for (const ViewRow& row : ViewRows()) {
    if (row.when(c)) {
      view = row.view;
      break;
    }
  }
  // A type 17 item with method 0 and length 8 matches the PlainText row, fails HasText and ends as
  // NoText.
  if (view == View::PlainText) view = HasText(app, c) ? View::Text : View::NoText;
  // DOS WWIV never wrote a longer text; WWIV 5 does, and the viewer reads any length.
  if (view == View::CantDisplay && app.packet.boardKind() == common::BoardKind::Wwiv5)
    view = View::Text;
  switch (view) {
    case View::CantDisplay:
      app.ui.ErrorPause("Error: Can't display this item!");
      break;
    case View::Text:
      return TextViewer(app, loop, started);
    case View::Linker:
      return Extended(app, loop, started, "LR");
    case View::Flink:
      return Extended(app, loop, started, "FL");
    case View::PackScan:
      return Extended(app, loop, started, "PS");
    case View::TryAnyway:
      if (TryAnyway(app)) return TextViewer(app, loop, started);
      break;
    case View::NoText:
      NoTextPause(app);
      break;
    default:
      // Nothing was drawn for View::None, so no refresh is needed.
      return Flow::Keys;
  }
  // Reached after a pause or a declined question, whose messages the refresh follows; itemNumber
  // has not changed here.
  loop.Refresh();
  return Flow::Keys;
}

}  // namespace torva::control
