/*
 * Parsing works on a copy of the settings and a cursor into the tune; every command
 * either consumes its whole form or throws error 5, so no tone of a bad tune escapes.
 */
#include "screen/music.h"

#include <array>
#include <cctype>
#include <cmath>

#include "common/errors.h"

namespace torva::screen {

namespace {

constexpr double kMiddleC = 261.6256;  // C of octave 3
constexpr int kIllegalFunctionCall = 5;

// Semitones above C of the note letters A..G.
constexpr std::array<int, 7> kSemitone = {9, 11, 0, 2, 4, 5, 7};

[[noreturn]] void Refuse() {
  throw common::RunError(kIllegalFunctionCall, "illegal function call");
}

class TuneParser {
 public:
  TuneParser(std::string_view tune, MusicSettings& s) : tune_(tune), s_(s) {}

  std::vector<MusicTone> Run() {
    while (SkipBlanks()) Command(Upper(tune_[at_++]));
    return tones_;
  }

 private:
  static char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }

  // Skips spaces only, so a tab reaches Command and is refused. The result is false at the end of
  // the tune, which also ends the loop in Run.
  bool SkipBlanks() {
    while (at_ < tune_.size() && tune_[at_] == ' ') ++at_;
    return at_ < tune_.size();
  }
  bool AtDigit() const {
    return at_ < tune_.size() && std::isdigit(static_cast<unsigned char>(tune_[at_]));
  }

  // A number that must be there; values past the range stop growing at a bound.
  int Number() {
    SkipBlanks();
    if (!AtDigit()) Refuse();
    // The bound keeps a long run of digits from overflowing int, yet lies above every range passed
    // to Ranged, so an oversized number is still refused.
    int n = 0;
    while (AtDigit()) n = std::min(100000, n * 10 + (tune_[at_++] - '0'));
    return n;
  }
  int Ranged(int lo, int hi) {
    const int n = Number();
    if (n < lo || n > hi) Refuse();
    return n;
  }
  int OptionalLength() {
    // With no digit here the current L value applies; an explicit 0 is a digit and is refused by
    // Ranged.
    SkipBlanks();
    return AtDigit() ? Ranged(1, 64) : s_.length;
  }
  double Dots() {
    // Dots compound: one gives 1.5, two give 2.25. Blanks before and between them are skipped.
    double factor = 1;
    while (SkipBlanks() && tune_[at_] == '.') {
      factor *= 1.5;
      ++at_;
    }
    return factor;
  }

  void Command(char c) {
    if (c >= 'A' && c <= 'G') return Note(kSemitone[c - 'A']);
    switch (c) {
      case 'N':
        return NoteNumber();
      case 'O':
        s_.octave = Ranged(0, 6);
        return;
      case '<':
        // Unlike O, which refuses a value out of range, < and > stop silently at octaves 0 and 6.
        s_.octave = std::max(0, s_.octave - 1);
        return;
      case '>':
        s_.octave = std::min(6, s_.octave + 1);
        return;
      case 'L':
        s_.length = Ranged(1, 64);
        return;
      case 'T':
        s_.tempo = Ranged(32, 255);
        return;
      case 'P': {
        // The length is read in its own statement because Dots moves the same cursor, and C++ does
        // not fix the order in which arguments are evaluated.
        const int len = Ranged(1, 64);
        return Rest(len, Dots());
      }
      case 'M':
        return Mode();
      default:
        Refuse();
    }
  }

  void Note(int semitone) {
    // The sign must follow the letter directly; after a blank, '#' would be taken as a command and
    // refused.
    if (at_ < tune_.size() && (tune_[at_] == '#' || tune_[at_] == '+')) {
      ++semitone;
      ++at_;
    } else if (at_ < tune_.size() && tune_[at_] == '-') {
      --semitone;
      ++at_;
    }
    const int len = OptionalLength();
    // The semitone may leave its octave: B# in octave 3 is 36 + 12 = 48, the C of octave 4, and C-
    // in octave 0 is -1, which Frequency also accepts.
    Sounded(Frequency(s_.octave * 12 + semitone), len, Dots());
  }

  void NoteNumber() {
    const int n = Ranged(0, 84);
    const double dots = Dots();
    // Note numbers start at 1 for the C of octave 0, hence n - 1 below: N37 is semitone 36, middle
    // C. N takes no length of its own, so the L value applies.
    if (n == 0) return Rest(s_.length, dots);
    Sounded(Frequency(n - 1), s_.length, dots);
  }

  void Mode() {
    if (!SkipBlanks()) Refuse();
    switch (Upper(tune_[at_++])) {
      case 'N':
        s_.style = MusicSettings::Style::Normal;
        return;
      case 'L':
        s_.style = MusicSettings::Style::Legato;
        return;
      case 'S':
        s_.style = MusicSettings::Style::Staccato;
        return;
      case 'F':
        s_.foreground = true;
        return;
      case 'B':
        s_.foreground = false;
        return;
      default:
        Refuse();
    }
  }

  // Semitones counted from C of octave 0.
  static double Frequency(int semitones) {
    // Each 12 semitones double the pitch. The A of octave 3 is semitone 45, nine above middle C,
    // which gives about 440 Hz.
    return kMiddleC * std::pow(2.0, (semitones - 36) / 12.0);
  }

  double Ticks(int length, double dots) const {
    // Tempo counts quarter notes a minute, so a whole note lasts 240 / tempo seconds: 2 at tempo
    // 120, and a quarter note 0.5.
    const double wholeNote = 4 * 60.0 / s_.tempo;
    return wholeNote / length * dots * kTicksPerSecond;
  }
  void Sounded(double hz, int length, double dots) {
    const double ticks = Ticks(length, dots);
    const double part = s_.style == MusicSettings::Style::Legato     ? 1.0
                        : s_.style == MusicSettings::Style::Staccato ? 0.75
                                                                     : 0.875;
    // The tone and its gap add up to the full length, so the style never shifts the next note: 100
    // ticks staccato are 75 sounding and 25 silent. Legato adds no gap.
    tones_.push_back({hz, ticks * part});
    if (part < 1) tones_.push_back({kSilentHz, ticks * (1 - part)});
  }
  void Rest(int length, double dots) { tones_.push_back({kSilentHz, Ticks(length, dots)}); }

  std::string_view tune_;
  MusicSettings& s_;
  size_t at_ = 0;
  std::vector<MusicTone> tones_;
};

}  // namespace

std::vector<MusicTone> ParseTune(std::string_view tune, MusicSettings& settings) {
  MusicSettings trial = settings;
  std::vector<MusicTone> tones = TuneParser(tune, trial).Run();
  // Reached only when Run has not thrown; otherwise the changes made by earlier commands of the
  // tune vanish with the copy.
  settings = trial;
  return tones;
}

void MusicPlayer::Play(std::string_view tune) {
  // The whole tune is parsed before the loop's first step, so settings_ already holds the tune's
  // final state when the first tone is queued.
  for (const MusicTone& t : ParseTune(tune, settings_)) sound_.Tone(t.hz, t.ticks);
}

}  // namespace torva::screen
