/*
 * What the benchmark programs share: a UserIo that says nothing and asks nothing (an
 * error aborts the run, so a figure never comes from a failed load), a terminal fed from
 * a queue of keys, the viewer's full screen on such a terminal, and the viewer run on a
 * board with a terminal of the benchmark's own.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "common/clock.h"
#include "common/user_io.h"
#include "control/app.h"
#include "screen/keys.h"
#include "screen/sound.h"
#include "screen/terminal.h"

namespace torva::bench {

class QuietIo final : public common::UserIo {
 public:
  explicit QuietIo(bool answer = false) : answer_(answer) {}
  bool ConsoleMode() const override { return false; }
  void Message(int, std::string_view, bool) override {}
  void ConsoleWrite(std::string_view) override {}
  bool YesOrNo() override { return answer_; }
  void Delay(double, bool) override {}
  void WaitForKey(double) override {}
  void Progress(int, int64_t) override {}
  void ErrLog(std::string_view) override {}
  void ReportError(int number, std::string_view) override {
    std::fprintf(stderr, "error %d\n", number);
    std::abort();
  }

 private:
  bool answer_;
};

// Keys from a queue; once they are used up it runs the measurement and then breaks.
class QueueTerminal final : public screen::Terminal {
 public:
  std::deque<std::string> keys;
  std::function<void()> whenIdle;
  // What an idle read returns once the measurement ran: CTRL+BREAK ends the run; a
  // measurement whose work polls the keyboard sets no key ("") while it runs.
  std::string idleKey = screen::keys::kCtrlBreak;
  void Present(const screen::Screen&) override {}
  int Rows() const override { return 25; }
  std::string ReadKey(double) override {
    if (!keys.empty()) {
      std::string k = keys.front();
      keys.pop_front();
      return k;
    }
    if (whenIdle) std::exchange(whenIdle, nullptr)();
    if (!keys.empty()) return ReadKey(0);  // the measurement may queue more keys
    return idleKey;
  }
};

class Full final : public control::FullScreen {
 public:
  explicit Full(screen::Terminal& t) : t_(t) {}
  screen::Terminal& Start() override { return t_; }

 private:
  screen::Terminal& t_;
};

// The viewer on the board in `dir`, on `terminal`, silent; `prepare` sees the app before
// it runs (to queue keys, or to hook the measurement to it).
inline void RunViewer(const std::string& dir, screen::Terminal& terminal,
                      const std::function<void(control::App&)>& prepare) {
  common::RealClock clock;
  screen::NullSound sound;
  control::MemoryConsole console;
  Full full(terminal);
  control::App app(clock, sound, console, full, control::ParseCommandLine(""), dir);
  prepare(app);
  app.Run();
}

}  // namespace torva::bench
