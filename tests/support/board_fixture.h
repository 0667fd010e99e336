// A board in a scratch directory with the file layer over it: the fixture for the
// discovery, node list and region tests.
#pragma once

#include <string>

#include "common/clock.h"
#include "packet/board.h"
#include "packet/board_builder.h"
#include "packet/file_access.h"
#include "packet/path_resolver.h"
#include "support/files_temp_dir.h"
#include "support/recording_io.h"

namespace torva::test {

struct BoardFixture {
  FilesTempDir dir;
  common::FakeClock clock;
  RecordingIo io{&clock};
  packet::PathResolver resolver{dir.path()};
  packet::FileAccess files{io, clock, resolver};

  // The board's CONFIG.DAT as start-up reads it.
  packet::BoardConfig Config() {
    packet::BoardConfig config;
    packet::ReadConfig(files, io, "/", config);
    return config;
  }
  // Writes the board and runs FindPacks over it.
  packet::FindPacksOutcome Find(const packet::BoardBuilder& builder, packet::Board& board,
                                bool onScreen = false) {
    builder.Write(dir.path());
    return packet::FindPacks(files, io, Config(), onScreen, board);
  }
};

// A packet of `items` minimal valid items (24 bytes each, type 2 mail).
packet::PacketBuilder SmallPacket(int items = 1);

}  // namespace torva::test
