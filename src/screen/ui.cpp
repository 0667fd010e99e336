/*
 * The prompt and key procedures of the full-screen phase.  Every wait is the same
 * loop: clock hook, present, block in the terminal for at most kSlice, check the time
 * of day.  Times are seconds since midnight; a reading below the start means midnight
 * has passed and counts 86400 more, so a wait across midnight ends on time.
 *
 * Tones go to the Sound queue with their duration forced to 0 when SOUND is off, so a
 * silenced program still queues (and a recording sink still sees) the same tones.
 */
#include "screen/ui.h"

#include <algorithm>
#include <array>

#include "common/errors.h"
#include "screen/keys.h"

namespace torva::screen {
namespace {

constexpr int kMessageCol = 6;
constexpr int kMessageWidth = 69;
constexpr double kSecondsPerDay = 86400;

}  // namespace

Ui::Ui(Screen& screen, Terminal& terminal, common::Clock& clock, Sound& sound,
       common::ProgramSettings& settings)
    : screen_(screen), terminal_(terminal), clock_(clock), sound_(sound), settings_(settings) {}

void Ui::ShowClock(bool clock) {
  if (showClock) showClock(clock);
}

double Ui::Since(double start) const {
  double now = clock_.SecondsSinceMidnight();
  if (now < start) now += kSecondsPerDay;
  return now - start;
}

std::string Ui::PollKey(double seconds) {
  terminal_.Present(screen_);
  std::string key = terminal_.ReadKey(std::clamp(seconds, 0.0, kSlice));
  // A screen taller than the window now must be laid out again by its owner.
  if (Resized(key) && screen_.rows() <= std::max(25, terminal_.Rows())) return {};
  return key;
}

bool Ui::Resized(const std::string& key) {
  if (key != keys::kResize) return false;
  if (onResize) onResize();
  return true;
}

void Ui::Message(int line, std::string_view text, bool centre) {
  Guarded("Message", [&] {
    text = text.substr(0, std::min<size_t>(text.size(), kMessageWidth));
    const int len = static_cast<int>(text.size());
    const int offset = centre && len > 0 ? (kMessageWidth - len) / 2 : 0;
    const int row = 20 + line;
    screen_.SetColor(11, 1);
    screen_.ShowCursor(false);
    screen_.Fill(row, kMessageCol, kMessageWidth, ' ', screen_.attr());
    // Cells, not Write: the text is shown as it stands, CR and LF included.
    screen_.PutText(row, kMessageCol + offset, text, screen_.attr());
    screen_.MoveCursor(row, kMessageCol + offset + len);
  });
}

void Ui::CheckBreak(const std::string& key) {
  if (!keys::IsExt(key, 0) && !keys::IsExt(key, 98)) return;
  if (onBreak) {
    onBreak();
    return;
  }
  throw common::ProgramExit(0);
}

std::string Ui::GetKey(int limitSeconds, bool clock) {
  return Guarded("GetKey", [&] {
    const double limit = limitSeconds == 0 ? 300 : limitSeconds;
    const double start = clock_.SecondsSinceMidnight();
    for (;;) {
      ShowClock(clock);
      std::string key = PollKey(limit - Since(start));
      if (!key.empty()) {
        CheckBreak(key);
        return key;
      }
      if (Since(start) >= limit) return std::string();
    }
  });
}

void Ui::Delay(double seconds, bool keyEnds, bool clock) {
  Guarded("Delay", [&] {
    const double start = clock_.SecondsSinceMidnight();
    for (;;) {
      ShowClock(clock);
      const double left = seconds == 0 ? kSlice : seconds - Since(start);
      const std::string key = PollKey(left);
      if (!key.empty()) {
        CheckBreak(key);
        if (keyEnds || seconds == 0) {
          HiTone();
          return;
        }
      }
      if (seconds != 0 && Since(start) >= seconds) return;
    }
  });
}

bool Ui::YesOrNo(bool clock, const std::function<void()>& onHelp) {
  return Guarded("YesOrNo", [&] {
    Bleep();
    const double limit = settings_.BLANK_TIME == 0 ? 300 : settings_.BLANK_TIME;
    const double start = clock_.SecondsSinceMidnight();
    screen_.Write(" [y/n] ");
    const int row = screen_.cursorRow(), col = screen_.cursorCol();
    for (;;) {
      ShowClock(clock);
      std::string key = PollKey(limit - Since(start));
      if (!key.empty()) {
        CheckBreak(key);
        if (onHelp && key == keys::kF1) {
          onHelp();
          continue;
        }
        const bool yes = key == "y" || key == "Y";
        if (yes || key == "n" || key == "N") {
          HiTone();
          screen_.PutText(row, col, yes ? " Yes." : " No.", Attr(15, 1));
          screen_.MoveCursor(row, col + (yes ? 5 : 4));
          Delay(0.5, false, true);
          return yes;
        }
        LoTone();
      } else if (Since(start) >= limit) {
        return false;
      }
    }
  });
}

void Ui::Tone(double hz, double ticks) {
  sound_.Tone(hz, settings_.SOUND ? ticks : 0);
}

void Ui::HiTone() {
  Guarded("HiTone", [&] { Tone(kAcknowledgeHz, 1); });
}

void Ui::ErrorPause(std::string_view text) {
  LoTone();
  Message(1, text, true);
  Message(2, "Press any key...", true);
  Delay(15, true, true);
}

void Ui::LoTone() {
  Guarded("LoTone", [&] { Tone(kRefusalHz, 1); });
}

void Ui::Bleep() {
  Guarded("Bleep", [&] {
    static constexpr std::array<double, 5> kRising = {1000, 1250, 1500, 1750, 2000};
    for (const double hz : kRising) {
      Tone(hz, 1);
      Tone(kSilentHz, 1);
    }
  });
}

}  // namespace torva::screen
