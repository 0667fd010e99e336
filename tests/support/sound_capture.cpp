// WAV parsing for tests reads every field little-endian byte by byte; the analysis is
// deliberately simple (threshold, zero crossings) so that a failing test is easy to
// reason about.
#include "sound_capture.h"

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace torva::test {

namespace {

// Turns a WAV file into samples, splits these into sounded and silent stretches and measures the
// pitch of the sounded ones. WavRecorder feeds this chain: it drains its player, reads the file
// back and passes the samples on. A sample counts as loud only when its magnitude is above 400.
constexpr int kLoud = 400;

// Starts at the highest byte: 0x22 0x56 becomes 0x5622, which is 22050. The caller must make sure
// the bytes exist.
uint32_t Le(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i)
    v = (v << 8) | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

}  // namespace

WavData ReadWav(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  WavData w;
  w.fileSize = b.size();
  // Only the plain 44-byte header passes; an extra chunk before "data" leaves valid false with
  // just fileSize set.
  if (b.size() < 44 || b.compare(0, 4, "RIFF") != 0 || b.compare(8, 8, "WAVEfmt ") != 0 ||
      b.compare(36, 4, "data") != 0) {
    return w;
  }
  w.riffSize = Le(b, 4, 4);
  w.channels = static_cast<int>(Le(b, 22, 2));
  w.rate = static_cast<int>(Le(b, 24, 4));
  w.bits = static_cast<int>(Le(b, 34, 2));
  w.dataSize = Le(b, 40, 4);
  w.valid = Le(b, 20, 2) == 1;
  // Ends at the declared data size or the end of the file, whichever comes first, and drops an odd
  // last byte.
  for (size_t at = 44; at + 1 < b.size() && at < 44 + size_t{w.dataSize}; at += 2) {
    w.samples.push_back(static_cast<int16_t>(Le(b, at, 2)));
  }
  return w;
}

double MeasureHz(const std::vector<int16_t>& s, size_t from, size_t to, int rate) {
  double first = -1, last = -1;
  int crossings = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (s[i - 1] < 0 && s[i] >= 0) {
      // Interpolates between the two samples: -100 then 300 crosses zero a quarter of the way
      // along.
      const double t = static_cast<double>(i - 1) + (-s[i - 1]) / double(s[i] - s[i - 1]);
      if (first < 0) first = t;
      last = t;
      ++crossings;
    }
  }
  if (crossings < 2) return 0;
  // Crossings enclose one period fewer than their count: 11 crossings over 1000 samples at 22050
  // give 220.5 Hz.
  return (crossings - 1) * rate / (last - first);
}

std::vector<Stretch> Stretches(const std::vector<int16_t>& s, int rate, double minGap) {
  std::vector<Stretch> out;
  const auto gap = static_cast<size_t>(minGap * rate);
  size_t i = 0;
  while (i < s.size()) {
    // A sounded stretch runs until `gap` quiet samples in a row.
    const bool loud = std::abs(s[i]) > kLoud;
    size_t j = i, quiet = 0;
    if (loud) {
      while (j < s.size() && quiet < gap) quiet = std::abs(s[j++]) > kLoud ? 0 : quiet + 1;
      // Hands the trailing quiet samples back, so the silence starts where the sound stopped.
      j -= quiet;
    } else {
      while (j < s.size() && std::abs(s[j]) <= kLoud) ++j;
    }
    if (!loud && !out.empty() && !out.back().sounded) {
      out.back().seconds += double(j - i) / rate;
    } else {
      const double hz = loud ? MeasureHz(s, i, j, rate) : 0;
      out.push_back({loud, double(i) / rate, double(j - i) / rate, hz});
    }
    i = j;
  }
  return out;
}

std::vector<Stretch> Sounded(const std::vector<Stretch>& all) {
  std::vector<Stretch> out;
  for (const Stretch& s : all) {
    if (s.sounded) out.push_back(s);
  }
  return out;
}

WavRecorder::WavRecorder() : path_(dir_ / "sound.wav") {
  auto sink = screen::OpenWavSink(path_);
  if (!sink) throw std::runtime_error("cannot create " + path_);
  player_ = std::make_unique<screen::SoundPlayer>(std::move(sink));
}

WavData WavRecorder::Read() {
  player_->Drain();
  return ReadWav(path_);
}

std::vector<Stretch> WavRecorder::Played() {
  const WavData wav = Read();
  if (!wav.valid) return {};
  return Stretches(wav.samples, wav.rate);
}

}  // namespace torva::test
