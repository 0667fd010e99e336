#include "control/extract_commands.h"

#include <memory>

#include "common/dates.h"
#include "control/app.h"
#include "extract/item_format.h"
#include "search/matching.h"
#include "search/search_form.h"
#include "views/extract_dialog.h"

namespace torva::control {
namespace {

views::ExtractContext ContextOf(App& app) {
  views::ExtractContext c{app.ui, app.io, app.state, app.files, app.packet, {}, {}, {}, {}};
  // The item panel only: the status line's free space would be asked for on every item.
  c.showItem = [&app](int32_t item) { DrawItem(app, item, true); };
  c.blanker = [&app] {
    app.parts.Blanker();
    app.parts.DrawMainScreen();
    app.parts.DrawPanel(Panel::ItemPanel);
  };
  c.countSFlags = [&app] { return search::CountSFlags(app.searchForm); };
  // One matcher for the whole range: the form is read once and the ages seen at one time.
  auto matcher = std::make_shared<search::Matcher>(app.searchForm,
                                                   common::Stamp(app.clock, app.state.boardKind));
  c.isMatch = [&app, matcher](int32_t item) {
    return matcher->IsMatch(app.packet, item) == search::Match::Yes;
  };
  return c;
}

void Report(App& app, int32_t count) {
  app.ui.Message(2, "", false);
  app.ui.Message(1, views::ExtractedText(count), true);
  app.ui.Delay(2, true, true);
}

void Run(App& app, bool range) {
  views::ExtractContext context = ContextOf(app);
  Report(app, views::Extract(context, app.state.itemNumber, range));
}

}  // namespace

void ExtractCurrent(App& app) {
  app.packet.GetItem(app.state.itemNumber);
  const packet::CurrentItem& item = app.packet.current();
  if (!extract::IsExtractable(item.mainType, 0))
    return app.ui.ErrorPause("Can't extract - not a post or e-mail!");
  if (item.method != 0) return app.ui.ErrorPause("Can't extract - text is Method<>0!");
  app.ui.HiTone();
  Run(app, false);
}

void MassExtract(App& app) {
  app.ui.HiTone();
  Run(app, true);
}

}  // namespace torva::control
