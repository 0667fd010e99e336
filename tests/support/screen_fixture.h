// The main screen, notices and help on a watching in-memory terminal and the fake
// clock: a Ui with a recording Sound, the run's ViewerState, a FileAccess over a
// scratch board directory (free space fixed by the test), the notices with a fixed
// seed, the help screens, and the console output collected.
#pragma once

#include <cstdint>
#include <string>

#include "common/cp437.h"
#include "common/viewer_state.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "screen/blanker.h"
#include "screen/status.h"
#include "support/files_temp_dir.h"
#include "support/recording_io.h"
#include "support/screen_terminal.h"
#include "support/ui_fixture.h"

namespace torva::test {

struct ScreenFixture {
  common::FakeClock clock;
  screen::Screen screen;
  WatchTerminal term{clock};
  RecordingSound sound;
  common::ProgramSettings settings;
  screen::Ui ui{screen, term, clock, sound, settings};
  FilesTempDir board;
  common::ViewerState viewer;
  RecordingIo io{&clock};
  files::PathResolver resolver{board.path()};
  files::FileAccess files{io, resolver};
  std::string console;
  screen::MainScreen main{ui, viewer, files, [this](std::string_view t) { console += t; }};
  screen::Notices notices{ui, viewer, 12345, [this](std::string_view t) { console += t; }};

  ScreenFixture() {
    viewer.consoleMode = false;
    SetFreeBytes(0);
    main.InstallClock();
  }
  void SetFreeBytes(uint64_t bytes) {
    files.SetFsQuery([bytes](const std::string&, files::FsFigures& f) {
      f.clusterSize = 1;
      f.freeClusters = bytes;
      return true;
    });
  }
  // Seconds of fake time that `fn` took.
  template <typename Fn>
  double Timed(Fn&& fn) {
    const double start = clock.UnixSeconds();
    fn();
    return clock.UnixSeconds() - start;
  }
  // Row `row` from column `col`, `count` cells, as UTF-8.
  std::string Text(int row, int col, int count) const { return TextOf(screen, row, col, count); }
  static std::string TextOf(const screen::Screen& s, int row, int col, int count) {
    return common::ToUtf8(s.RowText(row).substr(col - 1, count), true);
  }
};

}  // namespace torva::test
