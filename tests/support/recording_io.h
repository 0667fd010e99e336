// A UserIo for tests: records every call and answers questions from a script.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/user_io.h"

namespace torva::test {

// Stands in for the user interface by storing what the program sends and taking yes/no replies
// from a queue the test fills beforehand. Tests read the public vectors and counters directly, or
// use Saw to search the shown text. Every wait goes through Delay, which records its length,
// passes it to the clock if there is one and then runs the test's hook.
class RecordingIo : public common::UserIo {
 public:
  explicit RecordingIo(common::Clock* clock = nullptr) : clock_(clock) {}

  bool console = false;
  std::deque<bool> answers;           // YesOrNo answers; no when empty
  std::vector<std::string> messages;  // "1|text" / "2|text" (centred: "1c|text")
  std::vector<std::string> console_out;
  std::vector<std::string> log;
  std::vector<std::pair<int, std::string>> errors;
  std::vector<int> progress;
  std::vector<double> delays;
  int questions = 0, hiTones = 0, loTones = 0;

  bool ConsoleMode() const override { return console; }
  void Message(int line, std::string_view text, bool centre) override {
    messages.push_back(std::to_string(line) + (centre ? "c|" : "|") + std::string(text));
  }
  void ConsoleWrite(std::string_view text) override { console_out.emplace_back(text); }
  bool YesOrNo() override {
    // Counted before the queue is checked, so a question with no scripted answer still shows up in
    // the count.
    ++questions;
    if (answers.empty()) return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
  }
  void Delay(double seconds, bool) override {
    delays.push_back(seconds);
    if (clock_) clock_->Sleep(seconds);
    // Runs after the clock has slept, so the hook sees the time at the end of the wait.
    if (onDelay) onDelay();
  }
  std::function<void()> onDelay;  // what happens while the program waits
  void WaitForKey(double seconds) override { Delay(seconds, true); }
  void HiTone() override { ++hiTones; }
  void LoTone() override { ++loTones; }
  void Progress(int percent, int64_t) override { progress.push_back(percent); }
  void ErrLog(std::string_view line) override { log.emplace_back(line); }
  void ReportError(int number, std::string_view source) override {
    errors.emplace_back(number, std::string(source));
  }

  // True when some recorded message contains `needle`.
  bool Saw(std::string_view needle) const {
    for (const auto& m : messages)
      if (m.find(needle) != std::string::npos) return true;
    for (const auto& m : console_out)
      if (m.find(needle) != std::string::npos) return true;
    return false;
  }

 private:
  common::Clock* clock_;
};

}  // namespace torva::test
