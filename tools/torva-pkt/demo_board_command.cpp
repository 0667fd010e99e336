/*
 * torva-pkt demo-board: writes the demo board, a small board with damaged and sound
 * packets to try the viewer and torva-pkt on, into a new directory.
 *
 * Exit status: 0 written, 2 the directory could not be written.
 */
#include <iostream>
#include <string>

#include "commands.h"
#include "common/clock.h"
#include "demo/demo_board.h"

namespace torva::pkt {

int Run(const DemoBoardRequest& req) {
  const std::string& dir = req.dir;
  const common::RealClock clock;
  demo::WriteDemoBoard(dir, clock.LocalEpochSeconds(),
                       req.wwiv5 ? demo::BoardLayout::Wwiv5 : demo::BoardLayout::DosCopy);
  std::cout << "Demo board written to " << dir << "\n"
            << "Start the viewer in it:  cd " << dir << " && torva\n";
  return 0;
}

}  // namespace torva::pkt
