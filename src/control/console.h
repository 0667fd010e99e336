/*
 * Console: standard output of the console phase (start-up messages, the option help,
 * fatal start-up errors).  Texts arrive as CP437 with DOS line ends; the console writes
 * them in the locale's character set with the host's line ends.  A lone CR (the
 * "Tries = n" counter of a file open) is kept, so the next text overwrites the line.
 */
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace torva::control {

class Console {
 public:
  virtual ~Console() = default;
  virtual void Write(std::string_view cp437) = 0;
  // The console output is closed: nothing more is written.
  virtual void Close() { closed_ = true; }
  bool closed() const { return closed_; }

 protected:
  bool closed_ = false;
};

class StdoutConsole final : public Console {
 public:
  explicit StdoutConsole(std::FILE* out = stdout);
  void Write(std::string_view cp437) override;
  void Close() override;
  // Whether the locale takes UTF-8; what else is printed on the normal screen follows it.
  bool utf8() const { return utf8_; }

 private:
  std::FILE* out_;
  bool utf8_;
};

// Collects everything written, with the host's line ends, as UTF-8 (tests).
class MemoryConsole final : public Console {
 public:
  void Write(std::string_view cp437) override;
  std::string text;
};

// CP437 with DOS line ends to host text: CR LF becomes LF, other control bytes their
// glyphs; utf8 false gives the ASCII look-alikes of CPrint for a non-UTF-8 locale.
std::string ConsoleText(std::string_view cp437, bool utf8);

}  // namespace torva::control
