// A scripted terminal that also watches: each key taken from the script comes with a
// copy of the screen as it was presented just before (so a test can look at every
// page of a paged display), and every present can be checked by a callback.  Waiting
// with no key queued advances the fake clock by the whole wait; a scripted pause holds
// the next key back for that many seconds.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "screen/screen.h"
#include "screen/terminal.h"

namespace torva::test {

class WatchTerminal final : public screen::Terminal {
 public:
  explicit WatchTerminal(common::Clock& clock) : clock_(clock) {}

  void Push(std::string_view key) { script_.push_back({std::string(key), 0}); }
  void PushPause(double seconds) { script_.push_back({std::string(), seconds}); }
  size_t pending() const { return script_.size(); }

  std::function<void(const screen::Screen&)> onPresent;
  // The screen at the moment each scripted key was taken.
  std::vector<screen::Screen> atKeys;

  void Present(const screen::Screen& screen) override {
    last_ = screen;
    if (onPresent) onPresent(screen);
  }
  std::string ReadKey(double seconds) override {
    if (script_.empty()) {
      clock_.Sleep(seconds);
      return {};
    }
    Step& step = script_.front();
    if (step.key.empty()) {  // a pause
      const double wait = std::min(step.pause, seconds);
      clock_.Sleep(wait);
      step.pause -= wait;
      if (step.pause <= 1e-9) script_.pop_front();
      return {};
    }
    std::string key = step.key;
    script_.pop_front();
    if (last_) atKeys.push_back(*last_);
    return key;
  }
  int Rows() const override { return 50; }

 private:
  struct Step {
    std::string key;
    double pause;
  };
  common::Clock& clock_;
  std::deque<Step> script_;
  std::optional<screen::Screen> last_;
};

}  // namespace torva::test
