/*
 * Ui: the screen-side services of the full-screen phase, bundled for the parts that
 * talk to the user: the Screen, the Terminal, the Clock, Sound and the settings, with
 * the prompt and key procedures (Message, YesOrNo, GetKey, Delay, CheckBreak and the
 * tones).  Every key wait presents the screen, then blocks in the terminal for at most
 * ~0.2 s at a time, calling the clock hook between slices.
 *
 * Hooks keep the layers apart: the main screen installs showClock (ShowClock), the
 * program installs onBreak (ExitProg with the final screen); by default CTRL+BREAK
 * throws common::ProgramExit(0).
 */
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "common/errors.h"
#include "common/settings.h"
#include "screen/screen.h"
#include "screen/sound.h"
#include "screen/terminal.h"

namespace torva::screen {

class Ui {
 public:
  Ui(Screen& screen, Terminal& terminal, common::Clock& clock, Sound& sound,
     common::ProgramSettings& settings);

  Screen& screen() { return screen_; }
  Terminal& terminal() { return terminal_; }
  common::Clock& clock() { return clock_; }
  Sound& sound() { return sound_; }
  common::ProgramSettings& settings() { return settings_; }

  void Message(int line, std::string_view text, bool centre);
  // With onHelp, F1 runs it (a screen that puts back what it drew over) and the
  // question waits on.
  bool YesOrNo(bool clock, const std::function<void()>& onHelp = {});
  // Idle limit in seconds (0 = 300); empty text when no key came.
  std::string GetKey(int limitSeconds, bool clock);
  void Delay(double seconds, bool keyEnds, bool clock);
  // The low tone, the text on line 1 and "Press any key..." on line 2, until a key or 15 s.
  void ErrorPause(std::string_view text);
  void CheckBreak(const std::string& key);
  void HiTone();
  void LoTone();
  void Bleep();
  // A tone respecting SOUND.
  void Tone(double hz, double ticks);

  // One bounded wait for a key (presents the screen first); no break check.
  std::string PollKey(double seconds);
  // The clock hook, when one is installed.
  void ShowClock(bool clock);
  // Seconds since `start` on the time-of-day clock, with the midnight rule.
  double Since(double start) const;

  // Runs `fn` as the procedure `name`: a run-time failure inside goes to onError, and
  // the procedure then returns a default value; without onError it propagates.
  template <typename Fn>
  auto Guarded(std::string_view name, Fn&& fn) -> decltype(fn());

  // Called between wait slices with the clock flag (ShowClock).
  std::function<void(bool)> showClock;
  // Called by CheckBreak; by default throws common::ProgramExit(0).
  std::function<void()> onBreak;
  // Receives a run-time failure inside one of the procedures with the procedure's name
  // (ReportError); without it the failure propagates.
  std::function<void(int, std::string_view)> onError;

  // Called when the window changed its size.  The wait goes on, unless the screen is
  // taller than the window now: then the caller gets keys::kResize and must lay it out.
  std::function<void()> onResize;
  // True for keys::kResize, after onResize has run: for loops that read the terminal
  // themselves.
  bool Resized(const std::string& key);

  // The longest single block in the terminal during a wait.
  static constexpr double kSlice = 0.2;

 private:
  Screen& screen_;
  Terminal& terminal_;
  common::Clock& clock_;
  Sound& sound_;
  common::ProgramSettings& settings_;
};

template <typename Fn>
auto Ui::Guarded(std::string_view name, Fn&& fn) -> decltype(fn()) {
  try {
    return fn();
  } catch (const common::RunError& e) {
    if (!onError) throw;
    onError(e.number(), name);
    return decltype(fn())();
  }
}

}  // namespace torva::screen
