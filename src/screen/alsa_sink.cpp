/*
 * ALSA playback of the tone queue: 16-bit mono at 22050 Hz on the "default" device,
 * blocking writes from the player thread.  An empty queue drains the device and
 * prepares it again, so the next tone starts without an underrun.
 */
#include "screen/alsa_sink.h"

#include <alsa/asoundlib.h>

#include <cstdarg>

namespace torva::screen {

namespace {

constexpr int kRate = 22050;
constexpr unsigned kLatencyMicros = 100000;

void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

class AlsaSink final : public SampleSink {
 public:
  ~AlsaSink() override {
    if (pcm_) {
      snd_pcm_drop(pcm_);
      snd_pcm_close(pcm_);
    }
  }
  int sampleRate() const override { return kRate; }
  bool realTime() const override { return true; }

  void Write(std::span<const int16_t> samples) override {
    if (!Open()) return;
    size_t done = 0;
    while (done < samples.size() && pcm_) {
      const snd_pcm_sframes_t n =
          snd_pcm_writei(pcm_, samples.data() + done, samples.size() - done);
      if (n >= 0) {
        done += static_cast<size_t>(n);
      } else if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) {
        Close();
      }
    }
  }

  void Flush() override {
    if (!pcm_) return;
    snd_pcm_drain(pcm_);
    if (snd_pcm_prepare(pcm_) < 0) Close();
  }

 private:
  bool Open() {
    if (pcm_ || tried_) return pcm_ != nullptr;
    tried_ = true;
    snd_lib_error_set_handler(&QuietAlsa);
    // Non-blocking open: a device held by another program fails at once instead of waiting.
    if (snd_pcm_open(&pcm_, "default", SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) {
      pcm_ = nullptr;
      return false;
    }
    if (snd_pcm_nonblock(pcm_, 0) < 0 ||
        snd_pcm_set_params(pcm_, SND_PCM_FORMAT_S16_LE, SND_PCM_ACCESS_RW_INTERLEAVED, 1, kRate, 1,
                           kLatencyMicros) < 0) {
      Close();
      return false;
    }
    return true;
  }
  void Close() {
    snd_pcm_close(pcm_);
    pcm_ = nullptr;
  }

  snd_pcm_t* pcm_ = nullptr;
  bool tried_ = false;
};

}  // namespace

std::unique_ptr<SampleSink> OpenAlsaSink() {
  return std::make_unique<AlsaSink>();
}

}  // namespace torva::screen
