/*
 * Shows the sub information of the current item and then redraws the item panel; an item that
 * cannot be read or belongs to no sub gets the error pause.
 */
#include "control/ext_item_commands.h"

#include "board/subs.h"
#include "control/app.h"
#include "views/sub_info.h"

namespace torva::control {

void SubInfo(App& app) {
  const int32_t n = app.state.itemNumber;
  if (app.packet.GetItem(n) && board::BelongsToSub(app.packet.current().mainType)) {
    views::ShowSub(app.itemScreen, app.ui, app.host(), n, app.packet.current().subtype);
    app.parts.DrawPanel(Panel::ItemPanel);
    return;
  }
  app.ui.ErrorPause("Error: This item does not belong to a sub!");
}

}  // namespace torva::control
