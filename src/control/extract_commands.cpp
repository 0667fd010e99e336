#include "control/extract_commands.h"

#include "common/dates.h"
#include "control/app.h"
#include "extract/item_format.h"
#include "search/matching.h"
#include "search/search_form.h"
#include "views/extract_dialog.h"

namespace torva::control {
namespace {

// The item panel and the search form for one extraction.
class Links final : public views::ExtractLinks {
 public:
  explicit Links(App& app)
      : app_(app),
        // One matcher for the whole range: the form is read once and the ages seen at one
        // time.
        matcher_(app.searchForm, common::Stamp(app.clock, app.state.boardKind)) {}

  // The item panel only: the status line's free space would be asked for on every item.
  void ShowItem(int32_t item) override { DrawItem(app_, item, true); }
  int CountSFlags() override { return search::CountSFlags(app_.searchForm); }
  bool IsMatch(int32_t item) override {
    return matcher_.IsMatch(app_.packet, item) == search::Match::Yes;
  }

 private:
  App& app_;
  search::Matcher matcher_;
};

void Report(App& app, int32_t count) {
  app.ui.Message(2, "", false);
  app.ui.Message(1, views::ExtractedText(count), true);
  app.ui.Delay(2, true, true);
}

void Run(App& app, bool range) {
  Links links(app);
  views::ExtractContext context{app.ui,     app.io,     app.state, app.files,
                                app.packet, app.host(), links};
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
