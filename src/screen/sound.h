/*
 * Sound: a queue of tones played in the background.  A tone is a frequency in Hz and a
 * duration in clock ticks (18.2 per second); 32767 Hz is an inaudible pause.  Queuing
 * never waits for the tone.  Sinks: the audio device, a WAV file, the terminal bell,
 * nothing (see sound_player.h for the player and the choice of sink).
 */
#pragma once

namespace torva::screen {

inline constexpr double kTicksPerSecond = 18.2;
inline constexpr double kSilentHz = 32767;
// The refusal tone (LoTone), also sounded with every error and notice.
inline constexpr double kRefusalHz = 125;
// The acknowledge tone (HiTone).
inline constexpr double kAcknowledgeHz = 1000;

class Sound {
 public:
  virtual ~Sound() = default;
  // Queues a tone; a duration of 0 or less queues nothing.
  virtual void Tone(double hz, double ticks) = 0;
  // Waits until the queue has played (used when the program ends).
  virtual void Drain() {}
  // True while queued tones are still sounding.
  virtual bool Playing() const { return false; }
};

class NullSound final : public Sound {
 public:
  void Tone(double, double) override {}
};

}  // namespace torva::screen
