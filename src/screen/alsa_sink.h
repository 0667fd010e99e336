/*
 * The local audio device as a SampleSink, through ALSA's "default" device.  The sink
 * opens the device on its first samples (in the player thread, so a slow sound server
 * never holds up start-up); when no device opens, or it fails later, the sink stays
 * silent and reports nothing.  ALSA's own error printing is switched off, since it
 * would land on the user's screen.
 *
 * The sink is only built where libasound is available (TORVA_HAVE_ALSA, defined for
 * everything that links the terminal library); AudioDeviceOpener() is the portable
 * way to ask for it and gives an empty opener otherwise.
 */
#pragma once

#include <memory>

#include "screen/sound_player.h"

namespace torva::screen {

#if defined(TORVA_HAVE_ALSA)
std::unique_ptr<SampleSink> OpenAlsaSink();
inline DeviceOpener AudioDeviceOpener() {
  return &OpenAlsaSink;
}
#else
inline DeviceOpener AudioDeviceOpener() {
  return {};
}
#endif

}  // namespace torva::screen
