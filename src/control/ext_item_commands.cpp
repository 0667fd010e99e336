#include "control/ext_item_commands.h"

#include "board/subs.h"
#include "control/app.h"
#include "items/ext_records.h"
#include "views/ext_item.h"
#include "views/node_display.h"
#include "views/node_lists.h"
#include "views/sub_info.h"
#include "views/text_viewer.h"

namespace torva::control {

void SubInfo(App& app) {
  const int32_t n = app.state.itemNumber;
  if (app.packet.GetItem(n) && board::BelongsToSub(app.packet.current().mainType)) {
    views::ShowSub(app.itemScreen, app.ui, app.extHooks, n, app.packet.current().subtype);
    app.parts.DrawPanel(Panel::ItemPanel);
    return;
  }
  app.ui.ErrorPause("Error: This item does not belong to a sub!");
}

void WireExtHooks(App& app) {
  views::ExtHooks& h = app.extHooks;
  h.drawFrame = [&app](screen::ImageId id) { app.parts.DrawImage(id, 6, 1); };
  h.drawItemFrame = [&app] { app.parts.DrawPanel(Panel::ItemPanel); };
  h.drawMainScreen = [&app] { app.parts.DrawMainScreen(); };
  h.help = [&app](const char* topic) { app.parts.ExtHelp(topic); };
  h.blanker = [&app] { app.parts.Blanker(); };
  h.lowMemoryNotice = [&app] { app.parts.Disabled(Notice::LowMemory); };
  h.reopenPacket = [&app] { return app.packet.Reopen(); };
  h.showHostNode = [&app](uint16_t node, int32_t item) {
    views::ShowNode(app.nodeView, node, item, true, 0, false);
  };
  h.listNet = [&app] { views::ListNet(app.nodeView); };
  h.showText = [&app](int32_t item) { return views::ShowText(app.textView, item); };
  app.showExtItem = [&app](int32_t item, std::string_view kind) {
    return views::ShowExtItem(app.itemScreen, app.ui, app.extHooks, item, kind);
  };
  app.itemPickerHooks.showSub = [&app](int32_t item, const std::string& subtype) {
    views::ShowSub(app.itemScreen, app.ui, app.extHooks, item, subtype);
  };
}

}  // namespace torva::control
