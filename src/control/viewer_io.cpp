#include "control/viewer_io.h"

#include "common/cp437.h"

namespace torva::control {

namespace {

constexpr double kPollInterval = 0.1;

}  // namespace

std::string ConsoleLine(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos || text == "Press any key...") return {};
  const std::string_view body = text.substr(first);
  if (body.starts_with("Error") || body.starts_with("WARNING"))
    return "\r\n" + std::string(body) + "\r\n";
  const std::string mark = common::Cp("■ ");
  if (body.starts_with(mark)) return std::string(body) + "\r\n";
  return mark + std::string(body) + "\r\n";
}

ViewerIo::ViewerIo(common::ViewerState& state, screen::Ui& ui, Console& console)
    : state_(state), ui_(ui), console_(console) {}

void ViewerIo::Message(int line, std::string_view text, bool centre) {
  if (state_.consoleMode) {
    const std::string out = ConsoleLine(text);
    if (!out.empty()) console_.Write(out);
    return;
  }
  // A line-1 text too long for the message line goes on over line 2, cut at a word.
  constexpr size_t kWidth = 69;
  const size_t cut = text.size() > kWidth ? text.rfind(' ', kWidth) : std::string_view::npos;
  if (line == 1 && cut != std::string_view::npos) {
    ui_.Message(1, text.substr(0, cut), centre);
    ui_.Message(2, text.substr(cut + 1), centre);
  } else {
    ui_.Message(line, text, centre);
  }
  // Shown at once: these report work in progress (a scan's recovery, a rewrite), which
  // may never reach a key wait before the next message replaces them.
  ui_.terminal().Present(ui_.screen());
}

void ViewerIo::ConsoleWrite(std::string_view text) {
  if (state_.consoleMode) console_.Write(text);
}

bool ViewerIo::YesOrNo() {
  if (state_.consoleMode) return false;  // no question can be answered before the screen
  return ui_.YesOrNo(true);
}

void ViewerIo::Delay(double seconds, bool keyEnds) {
  if (state_.consoleMode) {
    if (seconds > 0) ui_.clock().Sleep(seconds);
    return;
  }
  ui_.Delay(seconds, keyEnds, true);
}

void ViewerIo::WaitForKey(double seconds) {
  Delay(seconds, true);
}

void ViewerIo::HiTone() {
  ui_.HiTone();
}
void ViewerIo::LoTone() {
  ui_.LoTone();
}

void ViewerIo::Progress(int percent, int64_t count) {
  if (!state_.consoleMode && onProgress) onProgress(percent, count);
}

void ViewerIo::Tick() {
  if (state_.consoleMode) return;
  // The first tick of a burst only starts the interval: short work never reads (and
  // so never swallows) a key typed ahead.
  const double now = ui_.clock().SecondsSinceMidnight();
  const bool fresh = lastPoll_ < 0 || now < lastPoll_ || now - lastPoll_ > 10 * kPollInterval;
  if (fresh || now - lastPoll_ < kPollInterval) {
    if (fresh) lastPoll_ = now;
    return;
  }
  lastPoll_ = now;
  if (ui_.showClock) ui_.showClock(true);
  const std::string key = ui_.PollKey(0);
  if (!key.empty()) ui_.CheckBreak(key);
}

void ViewerIo::ErrLog(std::string_view line) {
  if (reporter_) reporter_->ErrLog(line);
}

void ViewerIo::ReportError(int number, std::string_view source) {
  if (reporter_) reporter_->ReportError(number, source);
}

}  // namespace torva::control
