// The music macro language: a tune played into memory and measured, the arithmetic of
// lengths, tempo and styles, and the refusals (error 5) that must leave nothing queued.
#include "screen/music.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "common/errors.h"
#include "screen/sound_player.h"
#include "support/sound_capture.h"

namespace torva::screen {
namespace {

TEST(Music, T120L8CDEIsThreeEighthNotesOfCDE) {
  test::WavRecorder wav;
  MusicPlayer music(wav.player());
  music.Play("T120L8CDE");
  const auto notes = test::Sounded(wav.Played());
  ASSERT_EQ(notes.size(), 3u);
  const double expected[] = {523.25, 587.33, 659.26};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(notes[i].hz, expected[i], 3) << i;
    // An eighth at 120 quarters a minute is 0.25 s, sounded for 7/8 of it.
    EXPECT_NEAR(notes[i].start, 0.25 * static_cast<double>(i), 0.003) << i;
    EXPECT_NEAR(notes[i].seconds, 0.25 * 7 / 8, 0.003) << i;
  }
}

// Sounded notes as (Hz, seconds), the rests and gaps as (0, seconds), neighbours merged.
std::vector<std::pair<double, double>> Shape(std::string_view tune, MusicSettings& s) {
  std::vector<std::pair<double, double>> out;
  for (const MusicTone& t : ParseTune(tune, s)) {
    const double hz = t.hz == kSilentHz ? 0 : t.hz;
    const double seconds = t.ticks / kTicksPerSecond;
    if (!out.empty() && hz == 0 && out.back().first == 0) {
      out.back().second += seconds;
    } else {
      out.emplace_back(hz, seconds);
    }
  }
  return out;
}

TEST(Music, LengthsTempoStylesAndNotes) {
  struct Case {
    std::string tune;
    std::vector<std::pair<double, double>> shape;
  };
  const double c4 = 523.251, a3 = 440;
  const Case cases[] = {
      {"ML C", {{c4, 0.5}}},                // default quarter at T120
      {"MS C", {{c4, 0.375}, {0, 0.125}}},  // staccato: 3/4
      {"C", {{c4, 0.4375}, {0, 0.0625}}},   // normal: 7/8
      {"ML T60 C2", {{c4, 2.0}}},           // a half at 60
      {"ML C4.", {{c4, 0.75}}},             // a dot adds half
      {"ML C4..", {{c4, 1.125}}},           // each dot adds half again
      {"ML O3A", {{a3, 0.5}}},              // octave 3 holds 440 Hz
      {"ML N46", {{a3, 0.5}}},              // the same A by number
      {"ML N0", {{0, 0.5}}},                // note number 0 rests
      {"ML O3 A# B- >C <<C", {{466.16, 0.5}, {466.16, 0.5}, {c4, 0.5}, {130.81, 0.5}}},
      {"ML O0 <C O6 >B", {{32.70, 0.5}, {3951.07, 0.5}}},  // < and > stop at 0 and 6
      {"ML P8 L16 C", {{0, 0.25}, {c4, 0.125}}},
      {"ml l2 c", {{c4, 1.0}}},  // lower case is the same language
      {"", {}},
  };
  for (const Case& c : cases) {
    MusicSettings s;
    const auto got = Shape(c.tune, s);
    ASSERT_EQ(got.size(), c.shape.size()) << c.tune;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_NEAR(got[i].first, c.shape[i].first, 0.05) << c.tune << " #" << i;
      EXPECT_NEAR(got[i].second, c.shape[i].second, 1e-9) << c.tune << " #" << i;
    }
  }
}

TEST(Music, SettingsCarryOverAndModesAreKept) {
  MusicSettings s;
  ParseTune("T240 L2 O2 MS MF", s);
  EXPECT_EQ(s.tempo, 240);
  EXPECT_EQ(s.length, 2);
  EXPECT_EQ(s.octave, 2);
  EXPECT_EQ(s.style, MusicSettings::Style::Staccato);
  EXPECT_TRUE(s.foreground);
  ParseTune("MB", s);
  EXPECT_FALSE(s.foreground);
  const auto tones = ParseTune("C", s);  // a half note at 240: 0.5 s, sounded 3/4
  ASSERT_EQ(tones.size(), 2u);
  EXPECT_NEAR(tones[0].ticks / kTicksPerSecond, 0.375, 1e-9);
  EXPECT_NEAR(tones[0].hz, 130.81, 0.05);
}

TEST(Music, RefusedTunesAreErrorFiveAndChangeNothing) {
  const char* bad[] = {"L0",  "L65", "T31", "T256",  "O7",     "N85", "P0",
                       "P65", "C0",  "C65", "L",     "T",      "O",   "N",
                       "P",   "M",   "MX",  "X",     "8",      ".",   "#",
                       "+",   "-",   "S",   "C#8 H", "T120 Q", "C=",  "O99999999999999"};
  for (const char* tune : bad) {
    MusicSettings s;
    s.tempo = 200;
    test::RecordingSound sound;
    MusicPlayer player(sound);
    try {
      ParseTune(std::string("T100 L2 ") + tune, s);
      ADD_FAILURE() << "accepted " << tune;
    } catch (const common::RunError& e) {
      EXPECT_EQ(e.number(), 5) << tune;
    }
    EXPECT_EQ(s.tempo, 200) << tune;
    EXPECT_THROW(player.Play(std::string("CDE MN") + tune), common::RunError) << tune;
    EXPECT_TRUE(sound.tones.empty()) << tune;
  }
}

}  // namespace
}  // namespace torva::screen
