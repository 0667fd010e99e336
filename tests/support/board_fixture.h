// A board in a scratch directory with the file layer over it: the fixture for the
// discovery, node list and region tests.
#pragma once

#include <string>

#include "board/board.h"
#include "common/clock.h"
#include "demo/board_builder.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "support/files_temp_dir.h"
#include "support/recording_io.h"

namespace torva::test {

struct BoardFixture {
  FilesTempDir dir;
  common::FakeClock clock;
  RecordingIo io{&clock};
  files::PathResolver resolver{dir.path()};
  files::FileAccess files{io, resolver};

  // The board's configuration as start-up reads it, its kind found by its files.
  board::BoardConfig Config() {
    board::BoardConfig config;
    board::ChooseBoardKind(files, common::BoardKindSetting::Auto, nullptr, config);
    board::ReadConfig(files, io, "/", config);
    return config;
  }
  // Writes the board and runs FindPacks over it.
  board::FindPacksOutcome Find(const demo::BoardBuilder& builder, board::Board& board,
                               bool onScreen = false) {
    builder.Write(dir.path());
    return board::FindPacks(files, io, Config(), onScreen, board);
  }
};

// A packet of `items` minimal valid items (24 bytes each, type 2 mail).
demo::PacketBuilder SmallPacket(int items = 1);

}  // namespace torva::test
