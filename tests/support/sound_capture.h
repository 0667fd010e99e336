// Sound fixtures: a sink that keeps the samples in memory, the recording Sound, a WAV
// reader, and the analysis the tests measure sound with (splitting samples into
// sounded stretches and counting zero crossings).
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "screen/sound.h"
#include "screen/sound_player.h"
#include "support/files_temp_dir.h"
#include "support/recording_sound.h"

namespace torva::test {

class MemorySampleSink final : public screen::SampleSink {
 public:
  explicit MemorySampleSink(int rate = 22050) : rate_(rate) {}
  int sampleRate() const override { return rate_; }
  bool realTime() const override { return false; }
  void Write(std::span<const int16_t> samples) override {
    std::lock_guard lock(mu_);
    samples_.insert(samples_.end(), samples.begin(), samples.end());
  }
  std::vector<int16_t> samples() const {
    std::lock_guard lock(mu_);
    return samples_;
  }

 private:
  int rate_;
  mutable std::mutex mu_;
  std::vector<int16_t> samples_;
};

struct WavData {
  bool valid = false;
  int rate = 0, channels = 0, bits = 0;
  uint32_t riffSize = 0, dataSize = 0;
  size_t fileSize = 0;
  std::vector<int16_t> samples;
};
WavData ReadWav(const std::string& path);

// A stretch of sound or of silence, in seconds from the start.
struct Stretch {
  bool sounded;
  double start, seconds;
  double hz;  // measured from zero crossings; 0 for silence
};
// Splits samples at silences longer than `minGap` seconds (shorter dips, such as the
// zero crossings of a low tone, stay inside their stretch).
std::vector<Stretch> Stretches(const std::vector<int16_t>& samples, int rate,
                               double minGap = 0.005);
std::vector<Stretch> Sounded(const std::vector<Stretch>& all);

// Frequency of samples [from, to) from the positive-going zero crossings.
double MeasureHz(const std::vector<int16_t>& samples, size_t from, size_t to, int rate);

// The tone queue rendered to a WAV file, as TORVA_SOUND_WAV does, and read back.
class WavRecorder {
 public:
  WavRecorder();
  screen::SoundPlayer& player() { return *player_; }
  // Waits until the queue has played and reads the file (its header as it is now).
  WavData Read();
  // Read() split into stretches; an unreadable file gives none.
  std::vector<Stretch> Played();

 private:
  FilesTempDir dir_;
  std::string path_;
  std::unique_ptr<screen::SoundPlayer> player_;
};

}  // namespace torva::test
