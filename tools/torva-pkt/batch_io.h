/*
 * BatchIo: the UserIo of torva-pkt.  Nobody is asked and no key is awaited: questions are
 * answered from the command's flags and the answer is told as a statement (the question
 * and "Press any key..." never appear), pauses return at once, except the waits between
 * the tries of opening a file that another program holds (given a clock), which are
 * real so that the board's software can let go of it.  Message lines, console
 * lines and error-log lines are kept in order (as UTF-8) for the command's report, and
 * echoed to standard error when asked; the engine's steps ("Pre-scanning P1.NET") go to
 * the progress line instead (progress.h).  An "Error: ..." line is not echoed: the command
 * reports it once in its own failure line (lastError()); one that no command asked for
 * goes to standard error when the BatchIo ends.  A failure that would end the viewer
 * ends the command with exit status 2 (ProgramExit).
 */
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/user_io.h"

namespace torva::pkt {

class BatchIo : public common::UserIo {
 public:
  BatchIo(bool answerYes, bool echo) : yes_(answerYes), echo_(echo) {}
  ~BatchIo() override;
  BatchIo(const BatchIo&) = delete;
  BatchIo& operator=(const BatchIo&) = delete;
  // With a clock, pauses that no key can end really pass.
  void SetClock(common::Clock* clock) { clock_ = clock; }

  bool ConsoleMode() const override { return false; }
  void Message(int line, std::string_view text, bool centre) override;
  void ConsoleWrite(std::string_view text) override;
  bool YesOrNo() override;
  void Delay(double seconds, bool keyEnds) override;
  void WaitForKey(double) override {}
  // Shown in the progress line of a terminal (progress.h).
  void Progress(int percent, int64_t count) override;
  // Ends the command (ProgramExit 130) once SIGINT, SIGTERM, SIGHUP or SIGQUIT has arrived.
  void Tick() override;
  void ErrLog(std::string_view line) override;
  void ReportError(int number, std::string_view source) override;

  // From here on SIGINT, SIGTERM, SIGHUP and SIGQUIT only ask the next Tick to end the
  // command, so the engine's own clean-up runs (index file removed, packet untouched by
  // a rewrite).
  // A command whose work never ticks for long (a dump) ends a second after the signal
  // even without a tick, its private files unlinked.
  static void CatchInterrupts();
  // From here on only a tick ends the command: for a rewrite, so that its last words
  // (rewritten, or unchanged) are true.
  static void OnlyTicksEnd();

  const std::vector<std::string>& messages() const { return messages_; }
  const std::vector<std::string>& log() const { return log_; }
  // The recovery and notice lines: messages other than progress and key prompts.
  std::vector<std::string> Notices() const;
  // The last "Error: ..." message without that word, for a one-line failure report;
  // empty when none.
  // Asking for it takes over reporting it.
  const std::string& lastError() const {
    errorTaken_ = true;
    return lastError_;
  }
  int questions() const { return questions_; }
  void Clear();

 private:
  void Echo(const std::string& utf8) const;

  bool yes_, echo_;
  common::Clock* clock_ = nullptr;
  int questions_ = 0;
  std::string question_;  // the question the next YesOrNo answers
  mutable bool errorTaken_ = false;
  std::vector<std::string> messages_, log_;
  void TakeError(std::string text);
  std::string lastError_;
  std::string openCause_;  // of the last refused open, until the line it belongs to
};

}  // namespace torva::pkt
