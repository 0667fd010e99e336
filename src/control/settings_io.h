/*
 * The viewer's use of the settings file: read at start-up, written on the first run
 * and with ALT+W.
 */
#pragma once

namespace torva::control {

class App;

void LoadSettings(App& app);
void SaveSettings(App& app);

}  // namespace torva::control
