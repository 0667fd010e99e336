/*
 * Runs item searches with the criteria in app.searchForm, which SearchFormKey lets the user edit
 * and both search functions read. DoSearch does the searching and reports through hooks that draw
 * on whichever screen is up. SearchStep moves the current item itself, while ViewerSearch leaves
 * that to its caller.
 */
#include "control/search_commands.h"

#include "common/dates.h"
#include "control/app.h"
#include "screen/text_output.h"
#include "views/search_form.h"

namespace torva::control {
namespace {

std::string SearchingText(int32_t item) {
  return "Searching #" + std::to_string(item);
}

}  // namespace

void SearchFormKey(App& app) {
  app.ui.HiTone();
  views::SetSearch(app.ui, app.state, app.searchForm, app.host());
  app.parts.DrawMainScreen();
  app.parts.DrawPanel(Panel::ItemPanel);
}

Flow SearchStep(App& app, BrowseLoop& loop, search::Direction direction) {
  search::SearchHooks hooks;
  hooks.progress = [&app](int32_t item, int percent) {
    app.ui.Message(1, SearchingText(item), true);
    app.parts.ShowPct(9, 41, percent);
  };
  hooks.showItem = [&app](int32_t item) { app.ShowItem(item, true); };
  const int32_t r =
      search::DoSearch(app.searchForm, app.packet, app.state.itemNumber, direction, true, hooks);
  // An unreadable item ends the step here, with itemNumber unchanged and no refresh.
  if (r == search::kUnreadable) return Flow::CycleStart;
  if (r == search::kNoMatch) {
    app.ui.Message(1, "No matching items found!", true);
    app.ui.Message(2, "Press any key...", true);
    app.ui.Delay(5, true, true);
  }
  // Without a match the current item stays, and the refresh below still runs after the pause.
  if (r > 0) app.state.itemNumber = r;
  loop.Refresh();
  return Flow::Keys;
}

int32_t ViewerSearch(App& app, int32_t item, search::Direction direction) {
  search::SearchHooks hooks;
  hooks.progress = [&app](int32_t n, int percent) {
    screen::Screen& s = app.screen;
    const int row = app.state.linesInEffect;
    screen::ApplyColors(s, app.state, 11, 1);
    std::string text = SearchingText(n);
    // Padded to columns 27 to 45, so a shorter number leaves no digits of a longer one behind.
    text.resize(19, ' ');
    s.PutText(row, 27, text, s.attr());
    app.parts.ShowPct(row, 49, percent, true);
  };
  hooks.showMainScreen = [&app] {
    app.parts.DrawMainScreen();
    app.parts.DrawPanel(Panel::ItemPanel);
    app.ShowItem(app.state.itemNumber, true);
  };
  return search::DoSearch(app.searchForm, app.packet, item, direction, false, hooks);
}

}  // namespace torva::control
