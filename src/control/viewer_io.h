/*
 * ViewerIo: the viewer's side of common::UserIo.  In the console phase messages become
 * console lines ("■ " progress lines, errors framed by empty lines); in the full-screen
 * phase they go to the two message lines through Ui, questions to YesOrNo, pauses to
 * Delay.  The abort tick polls the keyboard at most ten times a second, so a scan of a
 * million items is not slowed by terminal reads.
 */
#pragma once

#include <functional>

#include "common/user_io.h"
#include "common/viewer_state.h"
#include "control/console.h"
#include "control/error_report.h"
#include "screen/ui.h"

namespace torva::control {

class ViewerIo final : public common::UserIo {
 public:
  ViewerIo(common::ViewerState& state, screen::Ui& ui, Console& console);

  // Set by the App once the reporter exists (the reporter needs FileAccess, which needs
  // this object).
  void SetReporter(ErrorReporter* reporter) { reporter_ = reporter; }
  // The scan's progress display (item count, ShowPct, clock).
  std::function<void(int percent, int64_t count)> onProgress;

  bool ConsoleMode() const override { return state_.consoleMode; }
  void Message(int line, std::string_view text, bool centre) override;
  void ConsoleWrite(std::string_view text) override;
  bool YesOrNo() override;
  void Delay(double seconds, bool keyEnds) override;
  void WaitForKey(double seconds) override;
  void HiTone() override;
  void LoTone() override;
  void Progress(int percent, int64_t count) override;
  void Tick() override;
  void ErrLog(std::string_view line) override;
  void ReportError(int number, std::string_view source) override;

 private:
  common::ViewerState& state_;
  screen::Ui& ui_;
  Console& console_;
  ErrorReporter* reporter_ = nullptr;
  double lastPoll_ = -1;
};

// A console line for a message of the console phase; empty when the message has no
// console form (a cleared line, "Press any key...").
std::string ConsoleLine(std::string_view text);

}  // namespace torva::control
