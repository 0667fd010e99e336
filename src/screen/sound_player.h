/*
 * SoundPlayer: the tone queue of the program, played by one background thread into a
 * SampleSink (the audio device, a WAV file, memory in tests).  Tone() only appends to
 * the queue and returns; the thread turns each tone into 16-bit mono samples (a sine
 * with short ramps, silence for inaudible frequencies such as the 32767 Hz pause) and
 * hands them to the sink in small chunks, so that stopping never waits for a long tone.
 * The queue holds at most a bounded amount of sound; tones beyond it are dropped.
 *
 * A device can stall (a hung sound server, a suspended card) inside a blocking write.
 * So on a real-time sink Drain and the destructor wait a bounded time only; the queue
 * and the sink live in a state shared with the thread, and a thread still stuck in the
 * device at the end is left behind rather than waited for, so the program can end.
 *
 * BellSound rings the terminal bell on the caller's thread (the terminal is not shared
 * with the player thread) for the refusal tone only, so a bell always means a refusal
 * or an error; once for each burst of tones.
 *
 * MakeSound chooses the sink from the environment:
 *   TORVA_SOUND=device (default)  the audio device; silent when none opens
 *   TORVA_SOUND=bell              the terminal bell
 *   TORVA_SOUND=none              nothing
 *   TORVA_SOUND=wav               a WAV file named by TORVA_SOUND_WAV
 * TORVA_SOUND_WAV=<path> alone also selects the WAV file.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "common/clock.h"
#include "screen/sound.h"
#include "screen/terminal.h"

namespace torva::screen {

// Where the samples go.  Called from the player thread only.
class SampleSink {
 public:
  virtual ~SampleSink() = default;
  virtual int sampleRate() const = 0;
  // True when Write plays at the speed of sound (a device); false for files and memory.
  virtual bool realTime() const = 0;
  virtual void Write(std::span<const int16_t> samples) = 0;
  // The queue ran empty: finish what was written (drain the device, fix the WAV header).
  virtual void Flush() {}
};

// Samples of one tone at `rate`, continuing from the fractional sample count in
// `carry` so that a series of tones keeps its total length.  Silent when `hz` is not
// audible (below 20 Hz, from 20 kHz or at least half the rate).
std::vector<int16_t> SynthesizeTone(double hz, double seconds, int rate, double& carry);

class SoundPlayer final : public Sound {
 public:
  // At most `maxQueuedSeconds` of sound wait in the queue; on a real-time sink Drain
  // and the destructor wait at most `deviceWaitSeconds` each.
  explicit SoundPlayer(std::unique_ptr<SampleSink> sink, double maxQueuedSeconds = 120,
                       double deviceWaitSeconds = 2);
  ~SoundPlayer() override;
  SoundPlayer(const SoundPlayer&) = delete;
  SoundPlayer& operator=(const SoundPlayer&) = delete;

  void Tone(double hz, double ticks) override;
  // Waits until the queue has played; on a device for at most deviceWaitSeconds.
  void Drain() override;
  bool Playing() const override;

 private:
  struct State;
  static void Run(const std::shared_ptr<State>& state);

  std::shared_ptr<State> state_;
  std::thread thread_;
};

class BellSound final : public Sound {
 public:
  BellSound(Terminal& terminal, common::Clock& clock) : terminal_(terminal), clock_(clock) {}
  void Tone(double hz, double ticks) override;
  bool Playing() const override;

 private:
  Terminal& terminal_;
  common::Clock& clock_;
  double busyUntil_ = 0;
};

// A WAV file (16-bit mono PCM) written as the tones play; nullptr when it cannot be
// created.  The header is brought up to date whenever the queue runs empty.
std::unique_ptr<SampleSink> OpenWavSink(const std::string& path, int rate = 22050);

// Opens the audio device (see alsa_sink.h); empty when the build has none.
using DeviceOpener = std::function<std::unique_ptr<SampleSink>()>;

struct SoundChoice {
  std::string sound;    // TORVA_SOUND
  std::string wavPath;  // TORVA_SOUND_WAV
};
SoundChoice SoundChoiceFromEnvironment();

std::unique_ptr<Sound> MakeSound(const SoundChoice& choice, Terminal* terminal,
                                 common::Clock& clock, const DeviceOpener& openDevice);

}  // namespace torva::screen
