/*
 * Assembles one run of the viewer, joins its parts with callbacks and turns errors and exits into
 * an exit code. The constructor links the members and ends with WireHooks, after which the
 * reporter, the Ui and the screen parts can call back into the App. Run calls Main, which goes
 * through RunStartup and then the browse loop, while the views reach the program through
 * App::Host. Until EnterFullScreen sets the real terminal, SwitchTerminal answers for it.
 */
#include "control/app.h"

#include <cstdlib>
#include <cstring>

#include "common/errors.h"
#include "control/browse_loop.h"
#include "control/search_commands.h"
#include "control/startup.h"
#include "screen/text_output.h"
#include "views/node_lists.h"
#include "views/sub_info.h"

namespace torva::control {

void App::SwitchTerminal::Present(const screen::Screen& s) {
  if (real) real->Present(s);
}

// Without a real terminal the wait still takes its full time and ends with an empty key, which
// BrowseLoop::KeyLoop reads as "no key pressed".
std::string App::SwitchTerminal::ReadKey(double seconds) {
  if (real) return real->ReadKey(seconds);
  if (clock) clock->Sleep(seconds);
  return {};
}

int App::SwitchTerminal::Rows() const {
  return real ? real->Rows() : 25;
}

void App::SwitchTerminal::SetPalette(int n, int r, int g, int b) {
  if (real) real->SetPalette(n, r, g, b);
}

void App::SwitchTerminal::Bell() {
  if (real) real->Bell();
}

// The views copy host_ here, so it must be declared above them: its default initialiser has then
// already pointed it at ownHost_.
App::App(common::Clock& clock, screen::Sound& sound, Console& console, FullScreen& fullScreen,
         const CommandLine& commandLine, std::string boardDir, uint32_t seed)
    : clock(clock),
      sound_(sound),
      console_(console),
      fullScreen_(fullScreen),
      commandLine_(commandLine),
      resolver_(std::move(boardDir)),
      screen(25),
      ui(screen, terminal_, clock, sound, settings),
      io(state, ui, console),
      files(io, resolver_),
      reporter(state, files, clock, console),
      parts(ui, state, settings, files, seed,
            [this](std::string_view text) { console_.Write(text); }),
      packet(files, io, clock),
      music_(sound),
      itemScreen{screen, state, settings, packet, nodes, clock, host_},
      nodeView{ui, state, settings, packet, nodes, regions_, files, host_},
      textView{ui, state, settings, packet, music_, host_, host_} {
  // Needed before the first ReadKey, which would otherwise return at once instead of waiting.
  terminal_.clock = &clock;
  state.logErrors = commandLine.logErrors;
  state.lowMemory = commandLine.lowMemory;
  state.noHighRes = commandLine.noHighRes;
  state.noIni = commandLine.noIni;
  const char* readOnly = std::getenv("TORVA_READONLY");
  // The variable can only add read-only mode, not cancel the switch: unset, empty or exactly "0"
  // leaves the choice to the command line, while "1" or "no" turns it on.
  state.readOnly =
      commandLine.readOnly || (readOnly && *readOnly && std::strcmp(readOnly, "0") != 0);
  resolver_.LoadDriveMapFromEnvironment();
  WireHooks();
}

// The callbacks keep this App's address, so it must not move once built. They read the state when
// called, not now, while the packet and the tables are still empty.
void App::WireHooks() {
  io.SetReporter(&reporter);
  ui.showClock = [this](bool date) { parts.ShowClock(date); };
  ui.onBreak = [this] { Exit(); };
  ui.onResize = [this] { screen::FitLineModes(state, terminal_.Rows()); };
  ui.onError = [this](int n, std::string_view source) { reporter.ReportError(n, source); };
  io.onProgress = [this](int percent, int64_t count) {
    screen.PutText(9, 18, std::to_string(count), screen::Attr(11, 1));
    parts.ShowPct(9, 41, percent);
    parts.ShowClock(true);
  };
  reporter.hooks.paintMainScreen = [this] {
    parts.DrawMainScreen();
    parts.DrawPanel(Panel::ItemPanel);
    // A repaint can come with no packet open: itemNumber starts at 0, and PacketGone closes the
    // packet without resetting it, so both tests are needed.
    if (packet.loaded() && state.itemNumber > 0) ShowItem(state.itemNumber, true);
  };
  reporter.hooks.showFatalLines = [this](const std::vector<std::string>& lines) {
    parts.ScrReset();
    for (size_t i = 0; i < lines.size(); ++i)
      screen.PutText(static_cast<int>(i) + 1, 1, lines[i], screen::Attr(7, 0));
    // Line i goes to row i + 1, so three lines fill rows 1 to 3 and the cursor lands on row 4.
    screen.MoveCursor(static_cast<int>(lines.size()) + 1, 1);
  };
  reporter.hooks.drawFinalScreen = [this] { parts.DrawFinalScreen(); };
  reporter.hooks.tell = [this](const std::string& line) {
    if (state.consoleMode)
      console_.Write("\r\n" + line + "\r\n");
    else
      ui.Message(1, line, true);
  };
  reporter.hooks.releaseTables = [this] {
    board = {};
    nodes.Clear();
  };
  parts.main().currentNetworkDir = [this] {
    const int n = state.networkIndex;
    // networkIndex is 1 even before a network is known; with an empty table 1 > 0 gives an empty
    // string instead of a lookup out of range, also after releaseTables.
    return n >= 1 && n <= static_cast<int>(board.networks.size()) ? board.Network(n).directory
                                                                  : std::string();
  };
}

// The views hold their own copies of the pointer, textView two of them, so changing host_ alone
// would leave them on the old host. The caller keeps ownership.
void App::UseHost(Host& host) {
  host_ = &host;
  itemScreen.host = nodeView.host = textView.host = &host;
  textView.search = &host;
}

void App::Host::DrawMainScreen() {
  app_.parts.DrawMainScreen();
}

void App::Host::DrawPanel(views::Panel panel) {
  app_.parts.DrawPanel(panel);
}

void App::Host::DrawImage(screen::ImageId id, int row, int col) {
  app_.parts.DrawImage(id, row, col);
}

void App::Host::ShowStat() {
  app_.parts.ShowStat();
}

void App::Host::ShowPct(int row, int col, int percent, bool graphicsAware) {
  app_.parts.ShowPct(row, col, percent, graphicsAware);
}

void App::Host::Help(const char* topic) {
  app_.parts.ExtHelp(topic);
}

void App::Host::Blanker() {
  app_.parts.Blanker();
}

void App::Host::LowMemoryNotice() {
  app_.parts.Disabled(Notice::LowMemory);
}

views::ItemNaming App::Host::NameItem(packet::CurrentItem& item) {
  return control::NameItem(app_, item);
}

void App::Host::ListDest(int32_t item) {
  if (app_.packet.GetItem(item) && app_.packet.current().mainType != packet::kDeletedType)
    views::ListDest(app_.nodeView, item);
}

void App::Host::ShowNode(uint16_t node, int32_t item) {
  views::ShowNode(app_.nodeView, node, item, true, 0, app_.packet.itemCount() > 1);
}

void App::Host::ShowSub(int32_t item, const std::string& subtype) {
  views::ShowSub(app_.itemScreen, app_.ui, *this, item, subtype);
}

void App::Host::ListNet() {
  // An empty table is normal for an FTN network, whose packets NetworkData opens after clearing
  // the nodes.
  if (app_.nodes.Empty()) return app_.ui.ErrorPause("This network has no node list (BBSDATA.NET)");
  views::ListNet(app_.nodeView);
}

bool App::Host::ShowText(int32_t item) {
  return views::ShowText(app_.textView, item);
}

bool App::Host::ReopenPacket() {
  return app_.packet.Reopen();
}

// Differs from ShowNode in the last argument, which is false here however many items the packet
// has.
void App::Host::ShowHostNode(uint16_t node, int32_t item) {
  views::ShowNode(app_.nodeView, node, item, true, 0, false);
}

int32_t App::Host::DoSearch(bool forward) {
  return ViewerSearch(app_, app_.state.itemNumber,
                      forward ? search::Direction::Forward : search::Direction::Backward);
}

void App::EnterFullScreen() {
  // The Ui was built on terminal_, so setting this pointer redirects it without rebuilding
  // anything.
  terminal_.real = &fullScreen_.Start();
}

void App::Main() {
  try {
    if (!RunStartup(*this)) return;
    BrowseLoop(*this).Run();
  } catch (const common::RunError& e) {
    // If the reporter returns, the browse loop has already been left, so Main returns too and Run
    // ends the program.
    reporter.ReportError(e.number(), "Main");
  } catch (const std::exception& e) {
    // Allocation and library failures too: through the reporter they end with its
    // message and clean-up instead of a crash that leaves the terminal raw.
    reporter.ReportError(common::ErrorNumberOf(e), "Main");
  }
}

int App::Run() {
  try {
    Main();
    // ExitProg does not return; it ends in a ProgramExit whose code is returned below, as for an
    // exit from deep inside Main. The final screen is asked for only once console mode is over.
    reporter.ExitProg(!state.consoleMode);
  } catch (const common::ProgramExit& exit) {
    return exit.code();
  }
}

}  // namespace torva::control
