/*
 * UserIo: the one narrow channel through which operations shared by the viewer and the
 * batch tool (file access, scan and recovery, editing, rewrite, discovery, extraction)
 * talk to the user.  The viewer implements it on the two message lines of the main
 * screen (or as console lines while consoleMode is true); torva-pkt prints to standard
 * error and answers questions from its flags; tests record every call.
 *
 * Texts are CP437 byte strings, exactly as the program shows them.
 */
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace torva::common {

class UserIo {
 public:
  virtual ~UserIo() = default;

  // True during start-up, before the full screen exists.
  virtual bool ConsoleMode() const = 0;

  // Message line 1 or 2 of the main screen (centred or left-aligned).  In the console
  // phase a message becomes one console line.
  virtual void Message(int line, std::string_view text, bool centre) = 0;

  // Raw console output (CPrint) for the few texts that have their own console form,
  // such as "Opening X, Tries = 1" ended by a lone CR so that the next one overwrites it.
  virtual void ConsoleWrite(std::string_view text) = 0;

  // The yes/no question after a prompt has been put on the message lines.
  virtual bool YesOrNo() = 0;

  // Pause; with keyEnds a key ends it early.  A wait of 0 waits for a key.
  virtual void Delay(double seconds, bool keyEnds) = 0;

  // "Press any key..." style wait: up to `seconds` or a key (which sounds the high tone).
  virtual void WaitForKey(double seconds) = 0;

  virtual void HiTone() {}
  virtual void LoTone() {}

  // Progress of long work: percent 0..100 (ShowPct) and, when known, a running count.
  virtual void Progress(int percent, int64_t count) = 0;

  // Called regularly during long work: keeps the clock current and applies the abort
  // check (CTRL+BREAK, CTRL+F5), which may end the program by throwing.
  virtual void Tick() {}

  // One line for the error log (ERRLOG.TRV when /LOG is on).
  virtual void ErrLog(std::string_view line) = 0;

  // A failure an operation does not handle itself.  Returns when the number is passed
  // over; otherwise ends the program (by throwing ProgramExit).
  virtual void ReportError(int number, std::string_view source) = 0;
};

}  // namespace torva::common
