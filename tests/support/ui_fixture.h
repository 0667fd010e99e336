// A Ui on the in-memory terminal and the fake clock, with a Sound that records every
// tone, for tests of screens and prompts.  Keys are scripted with term.Push and
// term.PushPause; a wait with no key queued advances the clock by the whole slice.
#pragma once

#include <utility>

#include "common/clock.h"
#include "common/settings.h"
#include "screen/screen.h"
#include "screen/sound.h"
#include "screen/terminal.h"
#include "screen/ui.h"
#include "support/recording_sound.h"

namespace torva::test {

struct UiFixture {
  common::FakeClock clock;
  screen::Screen screen;
  screen::MemoryTerminal term{clock};
  RecordingSound sound;
  common::ProgramSettings settings;
  screen::Ui ui{screen, term, clock, sound, settings};

  // Seconds of fake time that `fn` took.
  template <typename Fn>
  double Timed(Fn&& fn) {
    const double start = clock.UnixSeconds();
    std::forward<Fn>(fn)();
    return clock.UnixSeconds() - start;
  }
};

}  // namespace torva::test
