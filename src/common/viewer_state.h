/*
 * ViewerState: the state of the run, owned by Main and handed to the parts that read or
 * write it.  Field names are the program's own vocabulary (itemNumber, networkDir ...).
 * The loaded packet's files, counts and own node are LoadedPacket's, not copied here.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "common/board_kind.h"

namespace torva::common {

// The line counts of the full-screen displays, in the order of ViewerState::lineModes.
inline constexpr std::array<int, 5> kLineCounts = {25, 30, 43, 50, 60};

struct ViewerState {
  // Command line.
  bool logErrors = false;  // /LOG
  bool lowMemory = false;  // /LOMEM
  bool noHighRes = false;  // /NOHI
  bool noIni = false;      // /NOINI
  bool readOnly = false;   // /READONLY or TORVA_READONLY=1: no packet is ever written
  std::string indexDir;    // the private directory for indexes kept away from the packet
  bool packetReadOnly = false;  // the loaded packet could not be opened for writing
  std::string loadNotice;       // said once by the next refresh of the browse screen

  bool consoleMode = true;
  bool mainScreenShown = false;
  bool shareLoaded = false;
  int bufferSize = 8192;

  BoardKind boardKind = BoardKind::Dos;
  std::string dataDir, gfilesDir;  // each ending in a separator, or empty
  uint32_t systemNode = 0;

  std::array<uint8_t, 5> lineModes{};  // usable line counts among 25, 30, 43, 50, 60
  bool highResAvailable = false;
  int screenLines = 25;
  int linesInEffect = 25;

  // The loaded packet.
  int networkIndex = 1;  // 1-based
  std::string networkName;
  std::string networkDir;
  int packetIndex = 0;  // 0 when none
  std::string packetName;

  int32_t itemNumber = 0;
  // The user deleted, restored or truncated since the packet was loaded: only then does
  // leaving it ask to rewrite it.
  bool packetEdited = false;
};

}  // namespace torva::common
