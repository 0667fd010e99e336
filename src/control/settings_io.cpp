/*
 * Hands the app's settings to the board layer's INI reader and writer with the current buffer
 * size, so bufferSize must be set before either runs.
 */
#include "control/settings_io.h"

#include "board/settings_file.h"
#include "control/app.h"

namespace torva::control {

void LoadSettings(App& app) {
  board::ReadIni("TORVA.INI", app.commandLine().text, app.settings,
                 {app.files, app.io, app.state.bufferSize});
}

void SaveSettings(App& app) {
  board::WriteIni(app.settings, app.state.screenLines, {app.files, app.io, app.state.bufferSize});
}

}  // namespace torva::control
