/*
 * The music macro language of ANSI music (the language of BASIC's PLAY statement):
 *   A..G  a note, then # or + (sharp) or - (flat), an optional length 1..64, dots
 *   N n   note number 0..84 (0 rests), dots      O n  octave 0..6     < >  octave down/up
 *   L n   default length 1..64                   T n  tempo 32..255 quarter notes a minute
 *   P n   pause of length 1..64, dots            MN ML MS  normal (7/8), legato, staccato (3/4)
 *   MF MB foreground, background                 blanks are ignored; each dot adds half
 * Octave 3 starts at middle C; the defaults are O4 L4 T120 MN.  The settings carry over
 * from one tune to the next, as PLAY's do.
 *
 * A tune is checked whole before anything is queued: anything else, or a value out of
 * range, is the illegal-function-call error (RunError 5) and plays nothing.
 *
 * Tunes are always queued, never waited for: foreground mode is kept as state (the
 * text output switches it per line) but does not hold the program up.
 */
#pragma once

#include <string_view>
#include <vector>

#include "screen/sound.h"

namespace torva::screen {

struct MusicTone {
  double hz;     // kSilentHz for rests and the gaps between notes
  double ticks;  // clock ticks, not necessarily whole
};

struct MusicSettings {
  enum class Style { Normal, Legato, Staccato };
  int octave = 4;
  int length = 4;
  int tempo = 120;
  Style style = Style::Normal;
  bool foreground = false;
};

// The tones of a tune; updates `settings` only when the whole tune is valid.
std::vector<MusicTone> ParseTune(std::string_view tune, MusicSettings& settings);

class MusicPlayer {
 public:
  explicit MusicPlayer(Sound& sound) : sound_(sound) {}
  // Queues the tune on the sound queue; throws common::RunError(5) for a bad tune.
  void Play(std::string_view tune);
  void SetForeground(bool foreground) { settings_.foreground = foreground; }
  const MusicSettings& settings() const { return settings_; }

 private:
  Sound& sound_;
  MusicSettings settings_;
};

}  // namespace torva::screen
