// The tone queue measured from its samples: frequencies by zero crossings, lengths by
// the sounded stretches, the WAV file by its header and data.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <memory>

#include "common/clock.h"
#include "common/settings.h"
#include "screen/screen.h"
#include "screen/sound_player.h"
#include "screen/terminal.h"
#include "screen/ui.h"
#include "support/files_temp_dir.h"
#include "support/sound_capture.h"

namespace torva::screen {
namespace {

using test::MemorySampleSink;
using test::Stretch;

constexpr double kTick = 1 / kTicksPerSecond;

// The Ui's tones rendered to a WAV file and measured from the file's samples.
struct Rig {
  common::FakeClock clock;
  Screen screen;
  MemoryTerminal terminal{clock};
  common::ProgramSettings settings;
  test::WavRecorder wav;
  SoundPlayer* player = &wav.player();
  std::unique_ptr<Ui> ui = std::make_unique<Ui>(screen, terminal, clock, *player, settings);

  std::vector<Stretch> Played() { return wav.Played(); }
  size_t SampleCount() { return wav.Read().samples.size(); }
};

TEST(SoundTones, HiAndLoToneAreOneTickAtTheirPitch) {
  struct Case {
    void (Ui::*tone)();
    double hz;
  };
  for (const Case& c : {Case{&Ui::HiTone, 1000}, Case{&Ui::LoTone, 125}}) {
    Rig rig;
    (rig.ui.get()->*c.tone)();
    const auto sounded = test::Sounded(rig.Played());
    ASSERT_EQ(sounded.size(), 1u) << c.hz;
    EXPECT_NEAR(sounded[0].hz, c.hz, c.hz * 0.01);
    EXPECT_NEAR(sounded[0].seconds, kTick, 0.003);
  }
}

TEST(SoundTones, BleepIsFiveRisingTonesWithPauses) {
  Rig rig;
  rig.ui->Bleep();
  const auto all = rig.Played();
  const auto sounded = test::Sounded(all);
  ASSERT_EQ(sounded.size(), 5u);
  for (size_t i = 0; i < sounded.size(); ++i) {
    const double hz = 1000 + 250.0 * static_cast<double>(i);
    EXPECT_NEAR(sounded[i].hz, hz, hz * 0.01) << i;
    EXPECT_NEAR(sounded[i].seconds, kTick, 0.003) << i;
    EXPECT_NEAR(sounded[i].start, 2 * kTick * static_cast<double>(i), 0.003) << i;
  }
  // The last pause is played too: the whole signal is ten ticks long.
  EXPECT_NEAR(static_cast<double>(rig.SampleCount()) / 22050, 10 * kTick, 0.002);
}

TEST(SoundTones, SoundOffPlaysNothing) {
  Rig rig;
  rig.settings.SOUND = false;
  rig.ui->HiTone();
  rig.ui->Bleep();
  EXPECT_EQ(rig.SampleCount(), 0u);
}

TEST(SoundTones, SilentFrequencyIsAPauseOfItsLength) {
  Rig rig;
  rig.player->Tone(kSilentHz, 3);
  rig.player->Tone(1000, 1);
  const auto all = rig.Played();
  ASSERT_GE(all.size(), 2u);
  EXPECT_FALSE(all[0].sounded);
  EXPECT_NEAR(all[0].seconds, 3 * kTick, 0.003);
  EXPECT_TRUE(all[1].sounded);
}

TEST(SoundTones, FractionalTicksKeepTheirTotalLength) {
  Rig rig;
  for (int i = 0; i < 100; ++i) rig.player->Tone(kSilentHz, 0.33);
  EXPECT_NEAR(static_cast<double>(rig.SampleCount()), 33 * kTick * 22050, 1.0);
}

// A device that plays only when the test lets it, to show that queuing never waits.
// The gate is shared, so it outlives a sink whose player thread was left behind.
struct Gate {
  std::mutex mu;
  std::condition_variable cv;
  bool open = false;
  std::atomic<size_t> written{0};
  void Open() {
    {
      std::lock_guard lock(mu);
      open = true;
    }
    cv.notify_all();
  }
};

class GatedSink final : public SampleSink {
 public:
  explicit GatedSink(std::shared_ptr<Gate> gate) : gate_(std::move(gate)) {}
  int sampleRate() const override { return 8000; }
  bool realTime() const override { return true; }
  void Write(std::span<const int16_t> samples) override {
    std::unique_lock lock(gate_->mu);
    gate_->cv.wait(lock, [this] { return gate_->open; });
    gate_->written += samples.size();
  }

 private:
  std::shared_ptr<Gate> gate_;
};

TEST(SoundQueue, ToneReturnsWhileTheDeviceIsBusyAndPlaysLater) {
  auto gate = std::make_shared<Gate>();
  SoundPlayer player(std::make_unique<GatedSink>(gate));
  for (int i = 0; i < 20; ++i) player.Tone(1000, 1);  // returns at once although nothing plays
  EXPECT_TRUE(player.Playing());
  gate->Open();
  player.Drain();
  EXPECT_FALSE(player.Playing());
  EXPECT_NEAR(static_cast<double>(gate->written), 20 * kTick * 8000, 1.0);
}

// The end of the program waits for the last tones, but a hung device cannot hold it.
TEST(SoundQueue, HungDeviceHoldsNeitherDrainNorTheEnd) {
  auto gate = std::make_shared<Gate>();
  {
    SoundPlayer player(std::make_unique<GatedSink>(gate), 120, /*deviceWaitSeconds=*/0.05);
    player.Tone(1000, 100);
    player.Drain();
    EXPECT_TRUE(player.Playing());
  }  // returns although the player thread is still stuck in Write
  EXPECT_EQ(gate->written, 0u);
  gate->Open();  // the thread left behind finishes by itself
}

TEST(SoundQueue, QueueIsBoundedAndIgnoresEmptyTones) {
  auto owned = std::make_unique<MemorySampleSink>(1000);
  MemorySampleSink* sink = owned.get();
  SoundPlayer player(std::move(owned), /*maxQueuedSeconds=*/1.0);
  player.Tone(1000, 0);
  player.Tone(1000, -5);
  player.Tone(1000, 1e300);
  EXPECT_FALSE(player.Playing());
  player.Tone(kSilentHz, 2 * kTicksPerSecond);  // two seconds: more than the bound
  player.Tone(kSilentHz, kTicksPerSecond / 2);
  player.Drain();
  EXPECT_EQ(sink->samples().size(), 500u);
}

TEST(SoundWav, ChosenByEnvironmentAndReadableAfterDestruction) {
  test::FilesTempDir dir;
  const std::string path = dir / "tones.wav";
  common::FakeClock clock;
  {
    auto sound = MakeSound({"", path}, nullptr, clock, {});
    sound->Tone(1000, 1);
    sound->Tone(kSilentHz, 1);
    sound->Tone(1500, 2);
  }
  const test::WavData wav = test::ReadWav(path);
  ASSERT_TRUE(wav.valid);
  EXPECT_EQ(wav.channels, 1);
  EXPECT_EQ(wav.bits, 16);
  EXPECT_EQ(wav.rate, 22050);
  EXPECT_EQ(wav.dataSize, wav.fileSize - 44);
  EXPECT_EQ(wav.riffSize, wav.fileSize - 8);
  const auto sounded = test::Sounded(test::Stretches(wav.samples, wav.rate));
  ASSERT_EQ(sounded.size(), 2u);
  EXPECT_NEAR(sounded[0].hz, 1000, 10);
  EXPECT_NEAR(sounded[1].hz, 1500, 15);
  EXPECT_NEAR(sounded[1].seconds, 2 * kTick, 0.003);
}

TEST(SoundWav, HeaderIsCurrentWheneverTheQueueRunsEmpty) {
  test::FilesTempDir dir;
  const std::string path = dir / "live.wav";
  common::FakeClock clock;
  auto sound = MakeSound({"wav", path}, nullptr, clock, {});
  sound->Tone(1000, 1);
  sound->Drain();
  const test::WavData wav = test::ReadWav(path);  // the program is still running
  ASSERT_TRUE(wav.valid);
  EXPECT_EQ(wav.dataSize, wav.fileSize - 44);
  EXPECT_GT(wav.dataSize, 0u);
}

// Counts bells; the bell sound rings on the caller's thread.
class BellTerminal final : public Terminal {
 public:
  void Present(const Screen&) override {}
  std::string ReadKey(double) override { return {}; }
  int Rows() const override { return 25; }
  void Bell() override { ++bells; }
  int bells = 0;
};

TEST(SoundChoice, EnvironmentPicksTheSink) {
  test::FilesTempDir dir;
  common::FakeClock clock;
  BellTerminal terminal;
  int opened = 0;
  const DeviceOpener device = [&] {
    ++opened;
    return std::make_unique<MemorySampleSink>();
  };
  auto is = [](const std::unique_ptr<Sound>& s, auto* kind) {
    return dynamic_cast<std::remove_pointer_t<decltype(kind)>*>(s.get()) != nullptr;
  };
  EXPECT_TRUE(is(MakeSound({"none", ""}, &terminal, clock, device), (NullSound*)nullptr));
  EXPECT_TRUE(is(MakeSound({"BELL", ""}, &terminal, clock, device), (BellSound*)nullptr));
  EXPECT_TRUE(is(MakeSound({"bell", ""}, nullptr, clock, device), (NullSound*)nullptr));
  EXPECT_EQ(opened, 0);
  EXPECT_TRUE(is(MakeSound({"", ""}, &terminal, clock, device), (SoundPlayer*)nullptr));
  EXPECT_TRUE(
      is(MakeSound({"device", dir / "x.wav"}, &terminal, clock, device), (SoundPlayer*)nullptr));
  EXPECT_EQ(opened, 2);
  // No audio device in the build, or a WAV file that cannot be made: silence, no error.
  EXPECT_TRUE(is(MakeSound({"", ""}, &terminal, clock, {}), (NullSound*)nullptr));
  EXPECT_TRUE(is(MakeSound({"wav", dir / "no/such/dir.wav"}, &terminal, clock, device),
                 (NullSound*)nullptr));
}

TEST(SoundBell, RingsOnlyForTheRefusalToneOncePerBurst) {
  common::FakeClock clock;
  BellTerminal terminal;
  BellSound bell(terminal, clock);
  // The acknowledge tone, the Bleep, the text's bell, the chime: no bell.
  for (double hz : {1000.0, kSilentHz, 1250.0, kSilentHz, 1500.0, 2000.0}) {
    bell.Tone(hz, 1);
    clock.Advance(1);
  }
  EXPECT_EQ(terminal.bells, 0);
  bell.Tone(kRefusalHz, 1);
  bell.Tone(kRefusalHz, 1);  // the same burst
  EXPECT_EQ(terminal.bells, 1);
  EXPECT_TRUE(bell.Playing());
  clock.Advance(1);
  EXPECT_FALSE(bell.Playing());
  bell.Tone(kRefusalHz, 0);  // a silenced one rings nothing
  bell.Tone(kRefusalHz, 1);
  EXPECT_EQ(terminal.bells, 2);
}

}  // namespace
}  // namespace torva::screen
