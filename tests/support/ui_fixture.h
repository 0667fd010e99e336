// A Ui on the in-memory terminal and the fake clock, with a Sound that records every
// tone, for tests of screens and prompts.  Keys are scripted with term.Push and
// term.PushPause; a wait with no key queued advances the clock by the whole slice.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "control/settings.h"
#include "screen/screen.h"
#include "screen/sound.h"
#include "screen/terminal.h"
#include "screen/ui.h"

namespace torva::test {

struct RecordedTone {
  double hz;
  double ticks;
  friend bool operator==(const RecordedTone&, const RecordedTone&) = default;
};

class RecordingSound final : public screen::Sound {
 public:
  std::vector<RecordedTone> tones;
  void Tone(double hz, double ticks) override { tones.push_back({hz, ticks}); }
  // Tones of this frequency that would be heard (a duration above 0).
  int Heard(double hz) const {
    int n = 0;
    for (const auto& t : tones) n += (t.hz == hz && t.ticks > 0) ? 1 : 0;
    return n;
  }
};

struct UiFixture {
  common::FakeClock clock;
  screen::Screen screen;
  screen::MemoryTerminal term{clock};
  RecordingSound sound;
  control::ProgramSettings settings;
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
