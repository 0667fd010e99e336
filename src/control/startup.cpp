/*
 * Every step writes its console line before the work, so a sysop whose board hangs on a
 * locked file sees where.  The full screen starts only after the last console step.
 */
#include "control/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "board/regions.h"
#include "common/cp437.h"
#include "common/errors.h"
#include "control/app.h"
#include "control/settings_io.h"

namespace torva::control {

// The steps of start-up, which fill what App keeps to itself (the board's configuration,
// the regions, the private directory) and start the full screen.
class Startup {
 public:
  static bool Run(App& app) {
    common::ViewerState& s = app.state;
    s.networkIndex = 1;
    s.networkName = std::string(1, '\0');
    s.consoleMode = true;
    app.parts.ReadColors();
    ReadBoard(app);
    PrepareReadOnly(app);
    if (!FindWork(app)) return false;
    s.consoleMode = false;
    app.console_.Close();
    app.EnterFullScreen();
    const int rows = app.ui.terminal().Rows();
    ChooseLineModes(s, app.settings, [rows](int n) { return TryLineMode(rows, n); });
    app.parts.ScrReset();
    app.parts.ShowLogo();
    app.parts.DrawMainScreen();
    if (!app.files.Exists("TORVA.INI")) FirstSettings(app);
    return true;
  }

 private:
  // A board without TORVA.INI gets one, unless the run may write nothing in the board or
  // the board directory cannot be written; then the defaults are used, and told.
  static void FirstSettings(App& app) {
    std::error_code ec;
    std::string dir =
        std::filesystem::absolute(app.resolver_.boardDir(), ec).lexically_normal().string();
    if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
    std::string why;
    if (app.state.readOnly)
      why = "read-only run";
    else if (::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) != 0)
      why = dir + ": " + std::strerror(errno);
    if (why.empty()) {
      SaveSettings(app);
      return;
    }
    app.io.Message(1, "TORVA.INI not written (" + why + ")", true);
    app.io.Message(2, "The settings in use are the defaults.  Press any key...", true);
    app.io.WaitForKey(5);
  }

  static void ConsoleLine(App& app, const std::string& text) {
    app.console_.Write(common::Cp("■ ") + text + "\r\n");
  }

  // Ends start-up as a missing CONFIG.DAT does: exit code 1, before the screen exists.
  [[noreturn]] static void EndStartup(App& app) {
    app.console_.Close();
    throw common::ProgramExit(1);
  }

  static void ReadBoard(App& app) {
    // Only for the block size of the board's file system, which sizes the file buffers.
    app.files.DFree("");
    app.state.bufferSize = app.files.bufferSize();
    app.state.shareLoaded = app.files.CheckShare();
    app.files.options().shareLoaded = app.state.shareLoaded;
    ConsoleLine(app, app.state.shareLoaded ? "File sharing/locking detected"
                                           : "File sharing/locking NOT detected");
    // The settings come first: their BOARD_KIND says which configuration the board has.
    LoadSettings(app);
    const std::string variable(board::kBoardKindVariable);
    if (!board::ChooseBoardKind(app.files, app.settings.BOARD_KIND, std::getenv(variable.c_str()),
                                app.config_)) {
      app.console_.Write("\r\nError: " + variable + " must be AUTO, DOS or WWIV5!\r\n");
      EndStartup(app);
    }
    app.state.boardKind = app.config_.kind;
    if (board::ReadConfig(app.files, app.io, app.resolver_.boardDir(), app.config_) !=
        board::ConfigOutcome::Read)
      EndStartup(app);
    app.state.dataDir = app.config_.dataDir;
    app.state.gfilesDir = app.config_.gfilesDir;
    app.state.systemNode = app.config_.systemNode;
  }

  // The private directory holds the index of a packet that cannot have it beside it (a
  // read-only board, a full disk); read-only, every index goes there, so not even one
  // lands beside a packet.
  static void PrepareReadOnly(App& app) {
    app.privateIndexDir_ = std::make_unique<files::PrivateDirectory>();
    app.state.indexDir = app.privateIndexDir_->path();
    if (!app.state.readOnly) return;
    if (app.privateIndexDir_->path().empty()) {
      app.console_.Write("\r\nError: Unable to create a private directory for the index!\r\n");
      app.console_.Close();
      throw common::ProgramExit(1);
    }
    ConsoleLine(app, "Read-only: no packet will be written");
  }

  static bool FindWork(App& app) {
    app.files.options().maxRetry = app.settings.MAX_RETRY;
    const auto found = board::FindPacks(app.files, app.io, app.config_, false, app.board);
    if (found == board::FindPacksOutcome::NetworksBroken) EndStartup(app);
    if (found != board::FindPacksOutcome::Found) app.reporter.ExitProg(!app.state.consoleMode);
    if (app.board.packets.empty()) return false;
    if (!app.state.lowMemory)
      board::ReadRegions(app.files, app.io, app.state.dataDir, app.regions_);
    else
      ConsoleLine(app, "/LOMEM used - not loading REGIONS.DAT");
    return true;
  }
};

bool TryLineMode(int terminalRows, int lines) {
  return terminalRows >= lines;
}

void ChooseLineModes(common::ViewerState& state, common::ProgramSettings& settings,
                     const std::function<bool(int)>& tryLineMode) {
  state.lineModes = {25, 0, 0, 0, 0};
  state.screenLines = 25;
  if (state.noHighRes) {
    state.highResAvailable = false;
    settings.SCR_MAX_REZ = false;
    settings.VID_DEFAULT = 25;
    return;
  }
  for (size_t k = 1; k < kLineCounts.size(); ++k) {
    if (!tryLineMode(kLineCounts[k])) continue;
    state.screenLines = kLineCounts[k];
    state.lineModes[k] = static_cast<uint8_t>(kLineCounts[k]);
  }
  state.highResAvailable = std::any_of(state.lineModes.begin() + 1, state.lineModes.end(),
                                       [](uint8_t v) { return v != 0; });
  if (settings.VID_DEFAULT <= 0) return;
  const bool usable = std::find(state.lineModes.begin(), state.lineModes.end(),
                                settings.VID_DEFAULT) != state.lineModes.end();
  if (!usable) {
    settings.SCR_MAX_REZ = false;
    settings.VID_DEFAULT = 25;
    state.screenLines = 25;
  } else {
    state.screenLines = settings.VID_DEFAULT;
    settings.SCR_MAX_REZ = state.screenLines > 25;
  }
}

bool RunStartup(App& app) {
  return Startup::Run(app);
}

}  // namespace torva::control
