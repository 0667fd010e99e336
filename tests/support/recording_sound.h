// A Sound that records every tone it is given, for tests that check what was queued.
// One definition for every test program: two classes of this name in one program would
// break the one-definition rule.
#pragma once

#include <vector>

#include "screen/sound.h"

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

}  // namespace torva::test
