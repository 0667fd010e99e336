#include "progress.h"

#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <string>

namespace torva::pkt::progress {

namespace {

constexpr double kDue = 0.5;    // seconds of work before the line appears
constexpr double kEvery = 0.1;  // seconds between redraws

struct State {
  Verbosity verbosity = Verbosity::Normal;
  bool terminal = false;
  bool inPlace = false;  // a progress line may be drawn
  bool shown = false;    // one is on the terminal now
  int fd = STDERR_FILENO;
  const common::Clock* clock = nullptr;
  double start = 0, drawn = 0;
  std::string label;
  int percent = -1;
};

State& S() {
  static State state;
  return state;
}

void Write(std::string_view text) {
  std::cerr.flush();
  for (size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(S().fd, text.data() + done, text.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void Draw(bool now = false) {
  State& s = S();
  if (!s.inPlace || s.label.empty() || !s.clock) return;
  const double t = s.clock->UnixSeconds();
  // The start is set by Configure, not by Step, so the delay counts from there: a step begun 0.7 s
  // later shows at once.
  if (t - s.start < kDue) return;
  if (s.shown && !now && t - s.drawn < kEvery) return;
  std::string line = "\r" + s.label;
  if (s.percent >= 0) line += " " + std::to_string(s.percent) + "%";
  // Erasing to the end of the line removes the tail of a longer earlier label.
  Write(line + "\x1b[K");
  s.shown = true;
  s.drawn = t;
}

}  // namespace

namespace {

// Whether both descriptors are the one terminal.
bool SameTerminal(int a, int b) {
  struct stat sa {}, sb {};
  return ::isatty(a) == 1 && ::isatty(b) == 1 && ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 &&
         sa.st_rdev == sb.st_rdev;
}

}  // namespace

void Configure(Verbosity verbosity) {
  static const common::RealClock clock;
  Configure(verbosity, ::isatty(STDERR_FILENO) == 1, STDERR_FILENO, clock,
            SameTerminal(STDOUT_FILENO, STDERR_FILENO));
}

void Configure(Verbosity verbosity, bool terminal, int fd, const common::Clock& clock,
               bool outputThere) {
  State& s = S();
  s = State{};
  s.verbosity = verbosity;
  s.terminal = terminal;
  // A line drawn and erased among the command's own output would tear it.
  s.inPlace = terminal && !outputThere && verbosity == Verbosity::Normal;
  s.fd = fd;
  s.clock = &clock;
  s.start = clock.UnixSeconds();
}

Verbosity Level() {
  return S().verbosity;
}

bool Verbose() {
  return S().verbosity == Verbosity::Verbose;
}

bool Remarks() {
  const State& s = S();
  return s.verbosity == Verbosity::Verbose || (s.terminal && s.verbosity == Verbosity::Normal);
}

void Step(std::string_view label) {
  State& s = S();
  if (Verbose()) {
    Line(label);
    return;
  }
  s.label = label;
  s.percent = -1;
  Draw(true);  // a new step shows at once once the line is due
}

void Percent(int percent) {
  State& s = S();
  if (percent == s.percent) return;
  // Stored even when Draw skips the redraw, so the next one shows the latest value.
  s.percent = percent;
  Draw();
}

void Alive() {
  Draw();
}

void Clear() {
  State& s = S();
  if (!s.shown) return;
  Write("\r\x1b[K");
  s.shown = false;
}

void Done() {
  Clear();
  // With no label Draw returns early, so a late Percent or Alive cannot bring the line back before
  // the next Step.
  S().label.clear();
}

void Line(std::string_view text) {
  Clear();
  Write(std::string(text) + "\n");
}

}  // namespace torva::pkt::progress
