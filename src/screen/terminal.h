/*
 * Terminal: what a backend does for the program.  It presents the Screen (rendering
 * only what changed), and waits a bounded time for one key, returned as a key text:
 * one character, or "\0" followed by the PC extended code (see keys.h).  The ncurses
 * backend is the real one; MemoryTerminal keeps everything in memory for tests.
 */
#pragma once

#include <algorithm>
#include <deque>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "screen/keys.h"
#include "screen/screen.h"

namespace torva::screen {

class Terminal {
 public:
  virtual ~Terminal() = default;
  // Makes the real display show `screen`.
  virtual void Present(const Screen& screen) = 0;
  // Waits at most `seconds` for a key; empty text when none came.  keys::kResize says
  // that Rows() has changed.
  virtual std::string ReadKey(double seconds) = 0;
  // Rows the real display has now (24 and up in use; a smaller one shows a notice).
  virtual int Rows() const = 0;
  // Programs palette entry n (0..15) with 6-bit intensities, where the display can.
  virtual void SetPalette(int /*n*/, int /*red*/, int /*green*/, int /*blue*/) {}
  // The terminal bell, for the bell sound sink; may be called from the tone thread.
  virtual void Bell() {}
  // Leaves the full screen and restores the terminal, so that what the program prints
  // next (the final screen, see RowsToAnsi) stays on the normal screen.  The next
  // Present enters the full screen again.
  virtual void Leave() {}
};

// A scripted keyboard over the in-memory screen.  Waiting for a key with none queued
// advances the clock by the whole wait, so tests of long idle limits take no time.
class MemoryTerminal final : public Terminal {
 public:
  explicit MemoryTerminal(common::Clock& clock, int rows = 25) : clock_(clock), rows_(rows) {}

  void Push(std::string_view key) { keys_.emplace_back(key); }
  // A pause in the script: the next key arrives only after this many seconds.
  void PushPause(double seconds) {
    keys_.emplace_back(std::string(kPauseMark) + std::to_string(seconds));
  }
  size_t pending() const { return keys_.size(); }
  int presents() const { return presents_; }
  int leaves() const { return leaves_; }
  void SetRows(int rows) { rows_ = rows; }
  // The window takes `rows` rows when the script gets here (keys::kResize).
  void Resize(int rows) {
    keys_.emplace_back(std::string(kResizeMark) + std::to_string(rows));
  }

  void Present(const Screen&) override { ++presents_; }
  std::string ReadKey(double seconds) override {
    if (!keys_.empty() && keys_.front().starts_with(kPauseMark)) {
      if (pause_ <= 0) pause_ = std::stod(keys_.front().substr(kPauseMark.size()));
      const double step = std::min(pause_, seconds);
      clock_.Sleep(step);
      pause_ -= step;
      if (pause_ > 0) return {};
      keys_.pop_front();
      pause_ = 0;
      return ReadKey(0);
    }
    if (keys_.empty()) {
      clock_.Sleep(seconds);
      return {};
    }
    std::string key = keys_.front();
    keys_.pop_front();
    if (key.starts_with(kResizeMark)) {
      rows_ = std::stoi(key.substr(kResizeMark.size()));
      return keys::kResize;
    }
    return key;
  }
  int Rows() const override { return rows_; }
  void Leave() override { ++leaves_; }

 private:
  // Opens a queued pause; no key text starts with these bytes.
  static constexpr std::string_view kPauseMark{"\xff\xff", 2};
  static constexpr std::string_view kResizeMark{"\xff\xfe", 2};

  common::Clock& clock_;
  int rows_;
  std::deque<std::string> keys_;
  double pause_ = 0;
  int presents_ = 0;
  int leaves_ = 0;
};

}  // namespace torva::screen
