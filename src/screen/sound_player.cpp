/*
 * The tone queue and its sinks.  The player thread is the only reader of the queue and
 * the only user of the sink; Tone(), Drain() and Playing() only touch the queue under
 * the mutex.  A real-time sink (the device) drops what is still queued when the player
 * is destroyed; a file sink gets everything, which takes no real time.  The thread
 * holds its own reference to the state, so a player whose device hangs can be
 * destroyed without waiting for it.
 */
#include "screen/sound_player.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <numbers>

namespace torva::screen {

namespace {

constexpr double kAmplitude = 0.3 * 32767;
constexpr double kRampSeconds = 0.002;
constexpr size_t kChunk = 512;

bool Audible(double hz, int rate) {
  return hz >= 20 && hz < 20000 && hz < rate / 2.0;
}

}  // namespace

std::vector<int16_t> SynthesizeTone(double hz, double seconds, int rate, double& carry) {
  const double exact = std::max(0.0, seconds) * rate + carry;
  const auto count = static_cast<size_t>(std::floor(exact));
  carry = exact - static_cast<double>(count);
  std::vector<int16_t> out(count, 0);
  if (!Audible(hz, rate)) return out;
  const double ramp = std::min(kRampSeconds * rate, count / 2.0);
  const double step = 2 * std::numbers::pi * hz / rate;
  for (size_t i = 0; i < count; ++i) {
    const double fromEdge =
        std::min<double>(static_cast<double>(i), static_cast<double>(count - 1 - i));
    const double gain = ramp > 0 ? std::min(1.0, fromEdge / ramp) : 1.0;
    out[i] = static_cast<int16_t>(
        std::lround(kAmplitude * gain * std::sin(step * static_cast<double>(i))));
  }
  return out;
}

struct SoundPlayer::State {
  State(std::unique_ptr<SampleSink> s, double maxQueued, double deviceWait)
      : sink(std::move(s)), maxQueuedSeconds(maxQueued), deviceWaitSeconds(deviceWait) {}
  struct Queued {
    double hz;
    double seconds;
  };
  // Hands the tone over in chunks so that stopping a device player is prompt.
  void PlayOne(const Queued& tone);

  const std::unique_ptr<SampleSink> sink;
  const double maxQueuedSeconds;
  const double deviceWaitSeconds;
  std::mutex mu;
  std::condition_variable wake;
  std::condition_variable idle;  // the queue has played, or the thread has ended
  std::deque<Queued> queue;
  double queuedSeconds = 0;
  bool busy = false;
  bool stop = false;
  bool ended = false;
  double carry = 0;  // touched by the player thread only
};

SoundPlayer::SoundPlayer(std::unique_ptr<SampleSink> sink, double maxQueuedSeconds,
                         double deviceWaitSeconds)
    : state_(std::make_shared<State>(std::move(sink), maxQueuedSeconds, deviceWaitSeconds)),
      thread_([state = state_] { Run(state); }) {}

SoundPlayer::~SoundPlayer() {
  State& s = *state_;
  const bool device = s.sink->realTime();
  std::unique_lock lock(s.mu);
  if (device) {
    s.queue.clear();
    s.queuedSeconds = 0;
  }
  s.stop = true;
  s.wake.notify_all();
  if (device && !s.idle.wait_for(lock, std::chrono::duration<double>(s.deviceWaitSeconds),
                                 [&s] { return s.ended; })) {
    // Stuck in the device: the thread keeps its own reference to the state.
    lock.unlock();
    thread_.detach();
    return;
  }
  lock.unlock();
  thread_.join();
}

void SoundPlayer::Tone(double hz, double ticks) {
  State& s = *state_;
  const double seconds = ticks / kTicksPerSecond;
  if (!(seconds > 0) || !std::isfinite(seconds) || !std::isfinite(hz)) return;
  {
    std::lock_guard lock(s.mu);
    if (s.stop || s.queuedSeconds + seconds > s.maxQueuedSeconds) return;
    s.queue.push_back({hz, seconds});
    s.queuedSeconds += seconds;
  }
  s.wake.notify_one();
}

void SoundPlayer::Drain() {
  State& s = *state_;
  std::unique_lock lock(s.mu);
  const auto played = [&s] { return s.ended || (s.queue.empty() && !s.busy); };
  if (s.sink->realTime()) {
    s.idle.wait_for(lock, std::chrono::duration<double>(s.deviceWaitSeconds), played);
  } else {
    s.idle.wait(lock, played);
  }
}

bool SoundPlayer::Playing() const {
  std::lock_guard lock(state_->mu);
  return state_->busy || !state_->queue.empty();
}

void SoundPlayer::Run(const std::shared_ptr<State>& state) {
  State& s = *state;
  std::unique_lock lock(s.mu);
  for (;;) {
    s.wake.wait(lock, [&s] { return s.stop || !s.queue.empty(); });
    if (s.queue.empty()) break;  // stopping with nothing left
    const State::Queued tone = s.queue.front();
    s.queue.pop_front();
    s.busy = true;
    lock.unlock();
    s.PlayOne(tone);
    lock.lock();
    s.queuedSeconds = s.queue.empty() ? 0 : std::max(0.0, s.queuedSeconds - tone.seconds);
    if (s.queue.empty()) {
      lock.unlock();
      s.sink->Flush();
      lock.lock();
      s.busy = !s.queue.empty();
      if (!s.busy) s.idle.notify_all();
    }
  }
  s.busy = false;
  s.ended = true;
  s.idle.notify_all();
}

void SoundPlayer::State::PlayOne(const Queued& tone) {
  const std::vector<int16_t> samples =
      SynthesizeTone(tone.hz, tone.seconds, sink->sampleRate(), carry);
  for (size_t at = 0; at < samples.size(); at += kChunk) {
    if (sink->realTime()) {
      std::lock_guard lock(mu);
      if (stop) return;
    }
    const size_t n = std::min(kChunk, samples.size() - at);
    sink->Write(std::span<const int16_t>(samples.data() + at, n));
  }
}

// A bell on every accepted key would drown the one that matters: only the refusal tone
// (refused keys, errors, notices) rings.  One bell per burst: tones that follow while
// the previous ones would still sound only extend the burst.
void BellSound::Tone(double hz, double ticks) {
  const double seconds = ticks / kTicksPerSecond;
  if (!(seconds > 0) || !std::isfinite(seconds)) return;
  const double now = clock_.UnixSeconds();
  if (now >= busyUntil_ && hz == kRefusalHz) terminal_.Bell();
  busyUntil_ = std::max(now, busyUntil_) + seconds;
}

bool BellSound::Playing() const {
  return clock_.UnixSeconds() < busyUntil_;
}

namespace {

void PutLe(std::string& out, uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
}

// The 44-byte header of a 16-bit mono PCM file holding `dataBytes` of samples.
std::string WavHeader(int rate, uint32_t dataBytes) {
  std::string h = "RIFF";
  PutLe(h, 36 + dataBytes, 4);
  h += "WAVEfmt ";
  PutLe(h, 16, 4);
  PutLe(h, 1, 2);  // PCM
  PutLe(h, 1, 2);  // mono
  PutLe(h, static_cast<uint32_t>(rate), 4);
  PutLe(h, static_cast<uint32_t>(rate) * 2, 4);
  PutLe(h, 2, 2);
  PutLe(h, 16, 2);
  h += "data";
  PutLe(h, dataBytes, 4);
  return h;
}

bool WriteAll(int fd, const std::string& bytes, off_t at) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n =
        pwrite(fd, bytes.data() + done, bytes.size() - done, at + static_cast<off_t>(done));
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

class WavFileSink final : public SampleSink {
 public:
  WavFileSink(int fd, int rate) : fd_(fd), rate_(rate) {
    ok_ = WriteAll(fd_, WavHeader(rate_, 0), 0);
  }
  ~WavFileSink() override {
    Flush();
    close(fd_);
  }
  int sampleRate() const override { return rate_; }
  bool realTime() const override { return false; }

  void Write(std::span<const int16_t> samples) override {
    // The RIFF sizes are 32-bit; a file that would outgrow them stops growing.
    if (!ok_ || dataBytes_ + samples.size() * 2 > kMaxData) return;
    std::string bytes;
    bytes.reserve(samples.size() * 2);
    for (int16_t s : samples) PutLe(bytes, static_cast<uint16_t>(s), 2);
    ok_ = WriteAll(fd_, bytes, static_cast<off_t>(44 + dataBytes_));
    if (ok_) dataBytes_ += bytes.size();
  }
  void Flush() override {
    if (ok_) WriteAll(fd_, WavHeader(rate_, static_cast<uint32_t>(dataBytes_)), 0);
  }

 private:
  static constexpr uint64_t kMaxData = 0xFFFFFFFFull - 64;
  int fd_;
  int rate_;
  bool ok_ = false;
  uint64_t dataBytes_ = 0;
};

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string Env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

}  // namespace

std::unique_ptr<SampleSink> OpenWavSink(const std::string& path, int rate) {
  if (path.empty()) return nullptr;
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return nullptr;
  return std::make_unique<WavFileSink>(fd, rate);
}

SoundChoice SoundChoiceFromEnvironment() {
  return {Env("TORVA_SOUND"), Env("TORVA_SOUND_WAV")};
}

std::unique_ptr<Sound> MakeSound(const SoundChoice& choice, Terminal* terminal,
                                 common::Clock& clock, const DeviceOpener& openDevice) {
  const std::string kind = Lower(choice.sound);
  if (kind == "none" || kind == "off") return std::make_unique<NullSound>();
  if (kind == "bell") {
    if (terminal) return std::make_unique<BellSound>(*terminal, clock);
    return std::make_unique<NullSound>();
  }
  if (kind == "wav" || (kind.empty() && !choice.wavPath.empty())) {
    if (auto sink = OpenWavSink(choice.wavPath))
      return std::make_unique<SoundPlayer>(std::move(sink));
    return std::make_unique<NullSound>();
  }
  if (openDevice) {
    if (auto sink = openDevice()) return std::make_unique<SoundPlayer>(std::move(sink));
  }
  return std::make_unique<NullSound>();
}

}  // namespace torva::screen
