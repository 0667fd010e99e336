/*
 * App: one run of the viewer.  It owns the state of the run (common::ViewerState,
 * common::ProgramSettings, the board's tables, the node list, the loaded packet) and the
 * services every part uses (screen, Ui, file access, the error reporter), and is the
 * program around the views (App::Host).  Members are declared in construction order:
 * each one only refers to those above it.
 */
#pragma once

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
#include "views/text_viewer.h"
#include "views/view_host.h"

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

  // What the views need from the run: one object for every screen.  Tests derive from it
  // to put stand-ins in place (UseHost).
  class Host : public views::ViewHost,
               public views::PickerLinks,
               public views::ExtLinks,
               public views::TextSearch {
   public:
    explicit Host(App& app) : app_(app) {}

    void DrawMainScreen() override;
    void DrawPanel(views::Panel panel) override;
    void DrawImage(screen::ImageId id, int row, int col) override;
    void ShowStat() override;
    void ShowPct(int row, int col, int percent, bool graphicsAware) override;
    void Help(const char* topic) override;
    void Blanker() override;
    void LowMemoryNotice() override;

    views::ItemNaming NameItem(packet::CurrentItem& item) override;
    void ListDest(int32_t item) override;
    void ShowNode(uint16_t node, int32_t item) override;
    void ShowSub(int32_t item, const std::string& subtype) override;
    void ListNet() override;

    bool ShowText(int32_t item) override;
    bool ReopenPacket() override;
    void ShowHostNode(uint16_t node, int32_t item) override;

    int32_t DoSearch(bool forward) override;

   protected:
    App& app_;
  };

  common::Clock& clock;

 private:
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

  // Start-up fills the board's configuration, the regions and the private directory.
  friend class Startup;

  screen::Sound& sound_;
  Console& console_;
  FullScreen& fullScreen_;
  CommandLine commandLine_;
  SwitchTerminal terminal_;
  files::PathResolver resolver_;
  board::BoardConfig config_;
  board::RegionTable regions_;
  // Read-only: where the index of the loaded packet lives (made at start-up).
  std::unique_ptr<files::PrivateDirectory> privateIndexDir_;

 public:
  common::ViewerState state;
  common::ProgramSettings settings;
  screen::Screen screen;
  screen::Ui ui;
  ViewerIo io;
  files::FileAccess files;
  ErrorReporter reporter;
  ScreenParts parts;
  board::Board board;
  board::NodeTable nodes;
  search::SearchForm searchForm;  // F10's criteria, kept for the run
  packet::LoadedPacket packet;

 private:
  Host ownHost_{*this};
  Host* host_ = &ownHost_;
  screen::MusicPlayer music_;

 public:
  views::ItemScreen itemScreen;
  views::NodeView nodeView;  // the node display and the node lists
  views::TextView textView;

  // The views' way to the program; the run's own unless a test put a stand-in in place.
  Host& host() { return *host_; }
  void UseHost(Host& host);

  const board::BoardConfig& config() const { return config_; }
  const CommandLine& commandLine() const { return commandLine_; }

  // The item display and the status line after it.
  void ShowItem(int32_t n, bool lookup) {
    if (DrawItem(*this, n, lookup)) parts.ShowStat();
  }
  // ExitProg with the final screen.
  [[noreturn]] void Exit() { reporter.ExitProg(true); }

 private:
  // Starts the full screen: from here on the terminal, not the console, shows the run.
  void EnterFullScreen();
  void WireHooks();
};

}  // namespace torva::control
