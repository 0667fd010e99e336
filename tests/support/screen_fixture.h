// The main screen, notices and help on the in-memory terminal and the fake clock: a
// UiFixture with the run's ViewerState, a FileAccess over a scratch board directory
// (free space fixed by the test) and a collected console output.
#pragma once

#include <cstdint>
#include <string>

#include "control/viewer_state.h"
#include "packet/file_access.h"
#include "packet/path_resolver.h"
#include "screen/status.h"
#include "support/files_temp_dir.h"
#include "support/recording_io.h"
#include "support/ui_fixture.h"

namespace torva::test {

struct ScreenFixture : UiFixture {
  FilesTempDir board;
  control::ViewerState viewer;
  RecordingIo io{&clock};
  packet::PathResolver resolver{board.path()};
  packet::FileAccess files{io, clock, resolver};
  std::string console;
  screen::MainScreen main{ui, viewer, files, [this](std::string_view t) { console += t; }};

  ScreenFixture() {
    viewer.consoleMode = false;
    SetFreeBytes(0);
    main.InstallClock();
  }
  void SetFreeBytes(uint64_t bytes) {
    files.SetFsQuery([bytes](const std::string&, packet::FsFigures& f) {
      f.clusterSize = 1;
      f.freeClusters = bytes;
      return true;
    });
  }
  // Row `row` from column `col`, `count` cells, as UTF-8.
  std::string Text(int row, int col, int count) const {
    return common::ToUtf8(screen.RowText(row).substr(col - 1, count), true);
  }
};

}  // namespace torva::test
