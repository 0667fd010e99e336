#include "progress.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

namespace torva::pkt::progress {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kDue = std::chrono::milliseconds(500);
constexpr auto kEvery = std::chrono::milliseconds(100);

struct State {
  Verbosity verbosity = Verbosity::Normal;
  bool terminal = false;
  bool inPlace = false;  // a progress line may be drawn
  bool shown = false;    // one is on the terminal now
  Clock::time_point start = Clock::now(), drawn;
  std::string label;
  int percent = -1;
};

State& S() {
  static State state;
  return state;
}

void Draw() {
  State& s = S();
  if (!s.inPlace || s.label.empty()) return;
  const auto now = Clock::now();
  if (now - s.start < kDue) return;
  if (s.shown && now - s.drawn < kEvery) return;
  std::string line = "\r" + s.label;
  if (s.percent >= 0) line += " " + std::to_string(s.percent) + "%";
  line += "\x1b[K";
  std::cerr.flush();
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, line.data(), line.size());
  s.shown = true;
  s.drawn = now;
}

}  // namespace

void Configure(Verbosity verbosity) {
  State& s = S();
  s.verbosity = verbosity;
  s.terminal = ::isatty(STDERR_FILENO) == 1;
  s.inPlace = s.terminal && verbosity == Verbosity::Normal;
  s.start = Clock::now();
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
    std::cerr << label << "\n";
    return;
  }
  s.label = label;
  s.percent = -1;
  s.shown = s.shown && s.inPlace;  // redrawn at once with the new label
  if (s.shown) s.drawn = {};
  Draw();
}

void Percent(int percent) {
  State& s = S();
  if (percent == s.percent) return;
  s.percent = percent;
  Draw();
}

void Alive() {
  Draw();
}

void Clear() {
  State& s = S();
  if (!s.shown) return;
  static constexpr char kClear[] = "\r\x1b[K";
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kClear, sizeof kClear - 1);
  s.shown = false;
}

}  // namespace torva::pkt::progress

namespace torva::pkt::progress {

void Done() {
  Clear();
  S().label.clear();
}

void Line(std::string_view text) {
  Clear();
  std::cerr << text << "\n";
}

}  // namespace torva::pkt::progress
