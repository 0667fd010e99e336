#include "control/app.h"

#include <cstdlib>
#include <cstring>

#include "common/dates.h"
#include "common/errors.h"
#include "control/browse_loop.h"
#include "control/ext_item_commands.h"
#include "control/search_commands.h"
#include "control/startup.h"
#include "items/item_names.h"
#include "screen/text_output.h"
#include "views/node_lists.h"

namespace torva::control {

void App::SwitchTerminal::Present(const screen::Screen& s) {
  if (real) real->Present(s);
}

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

App::App(common::Clock& clock_, screen::Sound& sound_, Console& console_, FullScreen& fullScreen_,
         const CommandLine& commandLine_, std::string boardDir, uint32_t seed)
    : clock(clock_),
      sound(sound_),
      console(console_),
      fullScreen(fullScreen_),
      commandLine(commandLine_),
      screen(25),
      ui(screen, terminal, clock, sound, settings),
      io(state, ui, console),
      resolver(std::move(boardDir)),
      files(io, resolver),
      reporter(state, files, clock, console),
      parts(ui, state, settings, files, seed,
            [this](std::string_view text) { console.Write(text); }),
      packet(files, io, clock),
      itemScreen{screen, state, settings, packet, nodes, clock, {}, {}, {}, {}, {}},
      nodeView{ui, state, settings, packet, nodes, regions, files, {}},
      music(sound),
      textView{ui, state, settings, packet, music, {}} {
  terminal.clock = &clock;
  state.logErrors = commandLine.logErrors;
  state.lowMemory = commandLine.lowMemory;
  state.noHighRes = commandLine.noHighRes;
  state.noIni = commandLine.noIni;
  const char* readOnly = std::getenv("TORVA_READONLY");
  state.readOnly =
      commandLine.readOnly || (readOnly && *readOnly && std::strcmp(readOnly, "0") != 0);
  resolver.LoadDriveMapFromEnvironment();
  WireHooks();
}

void App::WireHooks() {
  io.SetReporter(&reporter);
  ui.showClock = [this](bool date) { parts.ShowClock(date); };
  ui.onBreak = [this] { Exit(); };
  ui.onResize = [this] { screen::FitLineModes(state, terminal.Rows()); };
  ui.onError = [this](int n, std::string_view source) { reporter.ReportError(n, source); };
  io.onProgress = [this](int percent, int64_t count) {
    screen.PutText(9, 18, std::to_string(count), screen::Attr(11, 1));
    parts.ShowPct(9, 41, percent);
    parts.ShowClock(true);
  };
  reporter.hooks.paintMainScreen = [this] {
    parts.DrawMainScreen();
    parts.DrawPanel(Panel::ItemPanel);
    if (packet.loaded() && state.itemNumber > 0) ShowItem(state.itemNumber, true);
  };
  reporter.hooks.showFatalLines = [this](const std::vector<std::string>& lines) {
    parts.ScrReset();
    for (size_t i = 0; i < lines.size(); ++i)
      screen.PutText(static_cast<int>(i) + 1, 1, lines[i], screen::Attr(7, 0));
    screen.MoveCursor(static_cast<int>(lines.size()) + 1, 1);
  };
  reporter.hooks.drawFinalScreen = [this] { parts.DrawFinalScreen(); };
  reporter.hooks.releaseTables = [this] {
    board = {};
    nodes.Clear();
  };
  parts.main().currentNetworkDir = [this] {
    const int n = state.networkIndex;
    return n >= 1 && n <= static_cast<int>(board.networks.size()) ? board.Network(n).directory
                                                                  : std::string();
  };
  itemScreen.packetSize = [this] {
    const int k = state.packetIndex;
    return k >= 1 && k <= static_cast<int>(board.packets.size()) ? board.packets[k - 1].size : 0u;
  };
  itemScreen.showPct = [this](int row, int col, int p) { parts.ShowPct(row, col, p); };
  itemScreen.drawNetUpBox = [this] { parts.DrawPanel(Panel::NetUpBox); };
  itemScreen.findAge = [this](uint32_t date) {
    return common::FindAge(date, clock, state.boardKind);
  };
  itemScreen.nameItem = [this](packet::CurrentItem& item) {
    const items::ItemNameResult r = items::ItemName(packet, item);
    // What ALT+F, the search and the node screens read next is the corrected item.
    if (r.netFeedBack && packet.current().number == item.number)
      packet.SetCurrentSenders(item.fromSystem, item.toSystem, item.fromUser);
    views::ItemNaming naming{r.name, r.currentItemIsNetUp && r.netUp.has_value(), {}, {}};
    if (naming.netUp) {
      naming.netUpKind = std::to_string(r.netUp->kind) + "." + std::to_string(r.netUp->number);
      naming.netUpName = items::ZEBname(r.netUp->kind, r.netUp->number);
    }
    return naming;
  };
  itemPickerHooks.drawListFrame = [this] { parts.DrawPanel(Panel::ItemList); };
  itemPickerHooks.drawMainScreen = [this] { parts.DrawMainScreen(); };
  itemPickerHooks.help = [this](const char* topic) { parts.ExtHelp(topic); };
  itemPickerHooks.blanker = [this] { parts.Blanker(); };
  itemPickerHooks.lowMemoryNotice = [this] { parts.Disabled(Notice::LowMemory); };
  WireNodeHooks();
  packetPickerHooks.drawListFrame = [this] { parts.DrawPanel(Panel::PacketList); };
  packetPickerHooks.drawItemPanel = [this] { parts.DrawPanel(Panel::ItemPanel); };
  packetPickerHooks.drawMainScreen = [this] { parts.DrawMainScreen(); };
  packetPickerHooks.help = [this](const char* topic) { parts.ExtHelp(topic); };
  packetPickerHooks.blanker = [this] { parts.Blanker(); };
  packetPickerHooks.exitProgram = [this] { Exit(); };
  textView.hooks.showPct = [this](int row, int col, int p) { parts.ShowPct(row, col, p, true); };
  textView.hooks.blanker = [this] { parts.Blanker(); };
  textView.hooks.drawMainScreen = [this] {
    parts.DrawMainScreen();
    parts.DrawPanel(Panel::ItemPanel);
  };
  textView.hooks.doSearch = [this](bool forward) {
    return ViewerSearch(*this, state.itemNumber,
                        forward ? search::Direction::Forward : search::Direction::Backward);
  };
  packetPickerHooks.showFirstItem = [this] { ShowItem(1, false); };
  WireExtHooks(*this);
}

void App::WireNodeHooks() {
  views::NodeHooks& h = nodeView.hooks;
  h.drawImage = [this](screen::ImageId id, int row, int col) {
    screen::DrawImage(screen, state, id, row, col,
                      [this](std::string_view text) { console.Write(text); });
  };
  h.drawMainScreen = [this] { parts.DrawMainScreen(); };
  h.showStat = [this] { parts.ShowStat(); };
  h.help = [this](const char* topic) { parts.ExtHelp(topic); };
  h.blanker = [this] { parts.Blanker(); };
  h.lowMemoryNotice = [this] { parts.Disabled(Notice::LowMemory); };
  itemPickerHooks.showNode = [this](uint16_t node, int32_t item) {
    views::ShowNode(nodeView, node, item, true, 0, packet.itemCount() > 1);
  };
  itemPickerHooks.listDest = [this](int32_t item) {
    if (packet.GetItem(item) && packet.current().mainType != packet::kDeletedType)
      views::ListDest(nodeView, item);
  };
  itemPickerHooks.listNet = [this] { views::ListNet(nodeView); };
}

void App::EnterFullScreen() {
  terminal.real = &fullScreen.Start();
}

void App::Main() {
  try {
    if (!RunStartup(*this)) return;
    BrowseLoop(*this).Run();
  } catch (const common::RunError& e) {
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
    reporter.ExitProg(!state.consoleMode);
  } catch (const common::ProgramExit& exit) {
    return exit.code();
  }
}

}  // namespace torva::control
