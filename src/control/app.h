/*
 * App: one run of the viewer.  It owns the state of the run (common::ViewerState,
 * common::ProgramSettings, the board's tables, the node list, the loaded packet) and the
 * services every part uses (screen, Ui, file access, the error reporter), and wires the
 * hooks between layers.  Members are declared in construction order: each one only
 * refers to those above it.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "board/board.h"
#include "board/node_table.h"
#include "board/regions.h"
#include "common/clock.h"
#include "common/settings.h"
#include "common/viewer_state.h"
#include "control/command_line.h"
#include "control/console.h"
#include "control/error_report.h"
#include "control/item_model.h"
#include "control/screen_parts.h"
#include "control/viewer_io.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "files/work_files.h"
#include "packet/scan.h"
#include "screen/music.h"
#include "screen/screen.h"
#include "screen/sound.h"
#include "screen/terminal.h"
#include "screen/ui.h"
#include "search/search_form.h"
#include "views/ext_item.h"
#include "views/item_display.h"
#include "views/item_picker.h"
#include "views/node_display.h"
#include "views/packet_picker.h"
#include "views/text_viewer.h"

namespace torva::control {

// The real terminal is only started when the full-screen phase begins; before that the
// console owns standard output.
class FullScreen {
 public:
  virtual ~FullScreen() = default;
  virtual screen::Terminal& Start() = 0;
};

class App {
 public:
  App(common::Clock& clock, screen::Sound& sound, Console& console, FullScreen& fullScreen,
      const CommandLine& commandLine, std::string boardDir = ".", uint32_t seed = 1);

  // Main and the end of the start sequence: the exit code (ProgramExit is caught).
  int Run();
  // Main itself; returns when the user leaves or no packet is left.
  void Main();

  // The terminal once the full screen is on, a quiet stand-in before.
  class SwitchTerminal final : public screen::Terminal {
   public:
    void Present(const screen::Screen& s) override;
    std::string ReadKey(double seconds) override;
    int Rows() const override;
    void SetPalette(int n, int r, int g, int b) override;
    void Bell() override;
    screen::Terminal* real = nullptr;
    common::Clock* clock = nullptr;
  };

  common::Clock& clock;
  screen::Sound& sound;
  Console& console;
  FullScreen& fullScreen;
  CommandLine commandLine;

  common::ViewerState state;
  common::ProgramSettings settings;
  SwitchTerminal terminal;
  screen::Screen screen;
  screen::Ui ui;
  ViewerIo io;
  files::PathResolver resolver;
  files::FileAccess files;
  ErrorReporter reporter;
  ScreenParts parts;
  board::BoardConfig config;
  board::Board board;
  board::NodeTable nodes;
  board::RegionTable regions;
  search::SearchForm searchForm;  // F10's criteria, kept for the run
  // Read-only: where the index of the loaded packet lives (made at start-up).
  std::unique_ptr<files::PrivateDirectory> privateIndexDir;
  packet::LoadedPacket packet;
  views::ItemScreen itemScreen;
  views::PickerHooks itemPickerHooks;
  views::PacketPickerHooks packetPickerHooks;
  views::ExtHooks extHooks;
  views::NodeView nodeView;  // the node display and the node lists
  screen::MusicPlayer music;
  views::TextView textView;
  // The display of Linker, FLINK and PackScan data (kind "LR", "FL", "PS"): false when the
  // packet must be reloaded.  While empty those items open the text viewer.
  std::function<bool(int32_t itemNumber, std::string_view kind)> showExtItem;

  // The item display and the status line after it.
  void ShowItem(int32_t n, bool lookup) {
    if (DrawItem(*this, n, lookup)) parts.ShowStat();
  }
  // ExitProg with the final screen.
  [[noreturn]] void Exit() { reporter.ExitProg(true); }
  // Starts the full screen: from here on the terminal, not the console, shows the run.
  void EnterFullScreen();

 private:
  void WireHooks();
  void WireNodeHooks();
};

}  // namespace torva::control
