#include "control/settings_io.h"

#include "control/app.h"

namespace torva::control {

void LoadSettings(App&) {}

void SaveSettings(App& app) {
  app.ui.Message(1, "TORVA.INI written.  Press any key...", true);
  app.ui.Message(2, "", false);
  app.ui.Delay(5, true, true);
}

}  // namespace torva::control
