/*
 * One Viewer object lives for one ShowText call; each viewing (the first item, then every
 * item stepped to) starts again from reading the item.  Keys are tables of actions: the
 * key check while the text runs, and the three prompt columns (pause, stop, end).
 *
 * The end prompt is skipped only when the last line ended in a page pause that the user
 * already answered; whatever else ends the text, the last page stays on the screen until
 * a key or the idle limit, so the end of a text is never flashed past.
 *
 * The terminal is shown at most every 50 ms while the text runs (each wait shows it
 * anyway), so paging through a long text is not held up by the terminal.
 */
#include "views/text_viewer.h"

#include <cmath>
#include <new>

#include "common/errors.h"
#include "items/item_text.h"
#include "screen/images.h"
#include "screen/keys.h"
#include "screen/text_output.h"

namespace torva::views {

namespace {

namespace k = screen::keys;
using screen::Attr;

constexpr uint8_t kMark = 254;
constexpr uint8_t kNote = 14;
constexpr int kPauseCol = 4, kSoundCol = 16, kNumbersCol = 31, kNumbersWidth = 16, kBarCol = 49;
constexpr double kPresentEvery = 0.05;

enum class Action { End, Fail, None, Retry, Prev, Next, SearchBack, SearchForward, Relayout };
enum class Column { Pause, Stop, End };

bool Is(const std::string& key, const std::string& a, const std::string& b) {
  return key == a || key == b;
}

class Viewer {
 public:
  explicit Viewer(TextView& v)
      : v_(v),
        ui_(v.ui),
        screen_(v.ui.screen()),
        out_(screen_, v.ui.sound(), v.music, v.settings, v.state,
             screen::HooksFor(v.ui, v.hooks.blanker)) {}

  bool Run(int32_t n);

 private:
  Action Guarded();
  Action View();
  Action ShowLines();
  void SetUpScreen();
  void DrawStatusBar();
  void UpdateNumbers();
  void PauseMark(bool blinking);
  void SoundMark(bool music);
  void OutputLine(items::DisplayLine& line);
  Action PageCheck(const items::DisplayLine& line);
  Action KeyCheck();
  Action Prompt(Column column);
  Action PromptKey(const std::string& key, Column column);
  Action SearchKey(bool forward);
  Action EndOfText();
  Action NotShown();
  Action DisplayError();
  bool Reopen();
  bool Step(Action action);
  void PresentNow();
  uint8_t Colour(int fore, int back) const {
    return screen::UsingVGA(v_.state) ? Attr(fore & 15, 0) : Attr(fore, back);
  }
  int N() const { return v_.state.linesInEffect; }
  // The line count for the window as it is now.
  int Fitting() const {
    const int wanted = v_.settings.SCR_MAX_REZ ? v_.state.screenLines : 25;
    return screen::FittingLines(v_.state, wanted, ui_.terminal().Rows());
  }
  // After a size change: shown again from its start when the lines in effect no longer fit.
  bool Relayout(const std::string& key) { return key == k::kResize && Fitting() != N(); }
  bool Several() const { return v_.state.itemCount > 1; }
  screen::TextOutputState& St() { return out_.state(); }

  TextView& v_;
  screen::Ui& ui_;
  screen::Screen& screen_;
  screen::TextOutput out_;
  int32_t n_ = 0;
  items::ItemText item_;
  bool pausedAtEnd_ = false;
  bool lastMusic_ = false;
  double lastPresent_ = -1;
};

bool Viewer::Run(int32_t n) {
  ui_.HiTone();
  n_ = n;
  // The viewer lays itself out by the window's rows, so it takes the size changes.
  struct ResizeKeys {
    screen::Ui& ui;
    bool was;
    ~ResizeKeys() { ui.resizeKeys = was; }
  } resizeKeys{ui_, ui_.resizeKeys};
  ui_.resizeKeys = true;
  for (;;) {
    const Action a = Guarded();
    v_.state.itemNumber = n_;
    switch (a) {
      case Action::Fail:
        return false;
      case Action::Relayout:
        break;
      case Action::Prev:
      case Action::Next:
        if (!Step(a)) return false;
        break;
      case Action::SearchBack:
      case Action::SearchForward: {
        if (!Reopen()) return false;
        const int32_t found = v_.hooks.doSearch(a == Action::SearchForward);
        if (found < 1) return true;
        n_ = found;
        screen::ScrReset(screen_, v_.state);
        break;
      }
      default:
        return true;
    }
  }
}

// Previous or next item, wrapping; false when the packet could not be reopened.
bool Viewer::Step(Action action) {
  if (!Reopen()) return false;
  const int32_t count = v_.state.itemCount;
  n_ = action == Action::Prev ? (n_ <= 1 ? count : n_ - 1) : (n_ >= count ? 1 : n_ + 1);
  screen::ApplyColors(screen_, v_.state, 15, 0);
  screen_.Clear(Attr(15, 0));
  return true;
}

// A failure inside a viewing: out of memory (or string space) shows its box; overflow,
// division by zero, bad file mode and input past the end end the viewing quietly; any
// other goes to the reporter.
Action Viewer::Guarded() {
  try {
    return View();
  } catch (const std::bad_alloc&) {
    return DisplayError();
  } catch (const common::RunError& e) {
    const int n = e.number();
    if (n == 7 || n == 14) return DisplayError();
    if (n == 6 || n == 11 || n == 54 || n == 62) return Action::End;
    if (!ui_.onError) throw;
    ui_.onError(e.number(), "ShowText");
    v_.state.mainScreenShown = false;
    return Action::End;
  }
}

Action Viewer::DisplayError() {
  ui_.LoTone();
  screen::ScrReset(screen_, v_.state);
  screen::DrawImage(screen_, v_.state, screen::ImageId::kDisplayError, 12, 13);
  if (!ui_.GetKey(15, false).empty()) ui_.HiTone();
  screen::ScrReset(screen_, v_.state);
  return Action::End;
}

Action Viewer::View() {
  v_.state.mainScreenShown = false;
  const items::TextContext context{static_cast<uint16_t>(v_.state.ownNode), v_.state.networkName,
                                   v_.state.itemCount};
  item_ = items::ReadItemText(v_.packet, n_, context);
  if (item_.problem == items::TextProblem::Unreadable) return Action::Fail;
  if (item_.problem != items::TextProblem::None) return NotShown();
  SetUpScreen();
  DrawStatusBar();
  return ShowLines();
}

Action Viewer::ShowLines() {
  St() = {};
  St().pageLines = 1;
  St().linesTotal = item_.linesTotal;
  pausedAtEnd_ = lastMusic_ = false;
  out_.WWIVcolor(0);
  for (const std::string& box : item_.box) {
    items::DisplayLine line{box, true, false, false};
    OutputLine(line);
  }
  items::DisplayLines lines(v_.packet, item_, v_.settings.OPT_LINES, v_.settings.OPT_VAL);
  items::DisplayLine line;
  while (lines.Next(line)) {
    ui_.ShowClock(false);
    if (line.shown) {
      OutputLine(line);
      if (St().pauseTimedOut) return Action::End;  // the blanker ran inside a clear
    } else {
      St().linesTotal = std::max(1, St().linesTotal - 1);
    }
    Action a = PageCheck(line);
    if (a == Action::None) a = KeyCheck();
    if (a != Action::None) return a;
  }
  return EndOfText();
}

void Viewer::SetUpScreen() {
  common::ViewerState& s = v_.state;
  s.linesInEffect = Fitting();
  screen_.SetRows(s.linesInEffect);
  if (screen::UsingVGA(s)) screen::SetPalette(ui_.terminal(), v_.settings.PALETTE);
  screen::ApplyColors(screen_, s, 15, 0);
  screen_.Clear(Attr(15, 0));
  screen_.ShowCursor(false);
}

void Viewer::DrawStatusBar() {
  std::string bar = "\xBA [ ] Pause \xB3 [ ] Sound \xBA Line";
  bar += std::string(16, ' ') + "\xBA " + std::string(25, '\xF9') + "    % \xBA";
  screen_.PutText(N(), 1, bar, Colour(14, 1));
  PauseMark(false);
  SoundMark(false);
}

void Viewer::PauseMark(bool blinking) {
  const uint8_t mark = v_.settings.PAUSE || blinking ? kMark : ' ';
  screen_.Put(N(), kPauseCol, mark, blinking ? Colour(12 + 16, 1) : Colour(11, 1));
}

void Viewer::SoundMark(bool music) {
  const bool on = v_.settings.SOUND;
  if (!music) {
    screen_.Put(N(), kSoundCol, on ? kMark : ' ', Colour(11, 1));
  } else if (screen::UsingVGA(v_.state)) {
    screen_.Put(N(), kSoundCol, kNote, Attr(on ? 14 : 6, 0));
  } else {
    screen_.Put(N(), kSoundCol, kNote, Attr(on ? 14 + 16 : 14, 1));
  }
}

void Viewer::UpdateNumbers() {
  const int32_t total = std::max(1, St().linesTotal);
  const int32_t shown = std::min(St().linesShown, total);
  screen_.Fill(N(), kNumbersCol, kNumbersWidth, ' ', Colour(14, 1));
  std::vector<std::pair<std::string, uint8_t>> parts = {
      {" " + std::to_string(shown) + " ", Colour(11, 1)},
      {"of", Colour(14, 1)},
      {" " + std::to_string(total) + " ", Colour(11, 1)}};
  int col = kNumbersCol;
  for (const auto& [text, attr] : parts) {
    const int room = kNumbersCol + kNumbersWidth - col;
    if (room <= 0) break;
    screen_.PutText(N(), col, std::string_view(text).substr(0, static_cast<size_t>(room)), attr);
    col += static_cast<int>(text.size());
  }
  if (v_.hooks.showPct)
    v_.hooks.showPct(N(), kBarCol, static_cast<int>(std::lround(shown * 100.0 / total)));
}

// Draws the line; its text may lose its line end (the last line of a full page).
void Viewer::OutputLine(items::DisplayLine& line) {
  screen::TextOutputState& st = St();
  std::string& text = line.text;
  if (st.pageLines >= N() - 1 && st.linesTotal == st.linesShown) {
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
  }
  st.suppressOutput = line.musicOnly;
  SoundMark(line.musicOnly);
  out_.ANSIprint(text);
  st.suppressOutput = false;
  if (st.linesShown > st.linesTotal) st.linesShown = st.linesTotal;
  UpdateNumbers();
  if (!st.movedCursor) {
    ++st.linesShown;
    if (st.crAdvanced) ++st.pageLines;
  }
  if (st.heartColorUsed) out_.WWIVcolor(0);
  lastMusic_ = line.musicOnly;
  pausedAtEnd_ = false;
}

Action Viewer::PageCheck(const items::DisplayLine& line) {
  screen::TextOutputState& st = St();
  if (st.pageLines < N() - 1 || !line.shown) return Action::None;
  if (!v_.settings.PAUSE || line.musicOnly || (line.empty && st.linesTotal >= st.linesShown))
    return Action::None;
  if (st.linesTotal < st.pageLines || !st.crAdvanced) return Action::None;
  st.pageLines = 1;
  ui_.HiTone();
  const Action a = Prompt(Column::Pause);
  if (a == Action::None) {
    DrawStatusBar();
    UpdateNumbers();
    pausedAtEnd_ = true;
  }
  return a;
}

void Viewer::PresentNow() {
  const double now = ui_.clock().SecondsSinceMidnight();
  if (lastPresent_ >= 0 && now >= lastPresent_ && now - lastPresent_ < kPresentEvery) return;
  ui_.terminal().Present(screen_);
  lastPresent_ = now;
}

Action Viewer::KeyCheck() {
  PresentNow();
  const std::string key = ui_.terminal().ReadKey(0);
  if (key.empty()) return Action::None;
  ui_.CheckBreak(key);
  if (ui_.Resized(key)) return Relayout(key) ? Action::Relayout : Action::None;
  if (key == "P" || key == "p") {
    ui_.HiTone();
    const Action a = Prompt(Column::Pause);
    if (a == Action::None) {
      DrawStatusBar();
      UpdateNumbers();
    }
    return a;
  }
  if (key == " ") {
    ui_.HiTone();
    return Prompt(Column::Stop);
  }
  if (key == k::Alt('P')) {
    ui_.HiTone();
    v_.settings.PAUSE = !v_.settings.PAUSE;
    PauseMark(false);
    return Action::None;
  }
  if (key == k::Alt('S')) {
    v_.settings.SOUND = !v_.settings.SOUND;
    ui_.HiTone();
    SoundMark(false);
    return Action::None;
  }
  if (Is(key, "4", k::kLeft)) return Several() ? Action::Prev : Action::None;
  if (Is(key, "6", k::kRight)) return Several() ? Action::Next : Action::None;
  if (Is(key, k::kCtrlLeft, k::kCtrlRight)) {
    const Action a = SearchKey(key == k::kCtrlRight);
    return a == Action::Retry ? Action::None : a;
  }
  if (key == k::kEsc) return Action::End;
  return Action::None;
}

// The search step's action; Retry when there is no search to run (the low tone).
Action Viewer::SearchKey(bool forward) {
  if (!Several()) return Action::End;
  if (!v_.hooks.doSearch) {
    ui_.LoTone();
    return Action::Retry;
  }
  return forward ? Action::SearchForward : Action::SearchBack;
}

Action Viewer::Prompt(Column column) {
  PauseMark(true);
  for (;;) {
    const std::string key = ui_.GetKey(v_.settings.BLANK_TIME, false);
    if (key.empty()) {
      if (v_.settings.BLANK_TIME > 0 && v_.hooks.blanker) v_.hooks.blanker();
      return Action::End;
    }
    if (key == k::kResize) {
      if (Relayout(key)) return Action::Relayout;
      continue;
    }
    if (k::IsMouse(key)) continue;  // a click is no answer to the prompt
    ui_.HiTone();
    const Action a = PromptKey(key, column);
    if (a != Action::Retry) return a;
  }
}

Action Viewer::PromptKey(const std::string& key, Column column) {
  const Action other = column == Column::Pause ? Action::None : Action::End;
  if (key == " " || key == k::kEsc) return Action::End;
  if (key == k::Alt('P') || key == k::Alt('S')) {
    bool& option = key == k::Alt('P') ? v_.settings.PAUSE : v_.settings.SOUND;
    option = !option;
    return other;
  }
  if (Is(key, "4", k::kLeft)) return Several() ? Action::Prev : other;
  if (Is(key, "6", k::kRight)) return Several() ? Action::Next : other;
  if (Is(key, k::kCtrlLeft, k::kCtrlRight)) return SearchKey(key == k::kCtrlRight);
  return other;
}

Action Viewer::EndOfText() {
  screen::TextOutputState& st = St();
  if (st.linesTotal == 1 && st.pageLines <= 1) UpdateNumbers();
  if (pausedAtEnd_) return Reopen() ? Action::End : Action::Fail;
  if (!(lastMusic_ && ui_.sound().Playing())) ui_.HiTone();
  if (st.linesTotal > st.linesShown) st.linesTotal = std::max(1, st.linesShown);
  UpdateNumbers();
  return Prompt(Column::End);
}

Action Viewer::NotShown() {
  ui_.LoTone();
  screen::ScrReset(screen_, v_.state);
  screen::DrawImage(screen_, v_.state, screen::ImageId::kItemNotShown, 8, 22);
  const auto put = [&](int row, int& col, const std::string& text, uint8_t attr) {
    const int room = 57 - col;  // the value field ends before the frame
    if (room > 0)
      screen_.PutText(row, col, std::string_view(text).substr(0, static_cast<size_t>(room)), attr);
    col += static_cast<int>(text.size());
  };
  int col = 32;
  put(9, col, std::to_string(n_), Attr(11, 1));
  put(9, col, " of ", Attr(14, 1));
  put(9, col, std::to_string(v_.state.itemCount), Attr(11, 1));
  std::string type = std::to_string(item_.mainType) + "/" + std::to_string(item_.minorType);
  if (item_.problem == items::TextProblem::NoText && !item_.subtypeText.empty())
    type += " [SubType " + item_.subtypeText + "]";
  col = 32;
  put(10, col, type, Attr(15, 1));
  col = 32;
  put(11, col, std::to_string(item_.length) + " Byte" + (item_.length == 1 ? "" : "s"),
      Attr(15, 1));
  const std::string_view message = items::ProblemText(item_.problem);
  screen_.PutText(14, (80 - static_cast<int>(message.size())) / 2, message, Attr(14, 1));
  for (;;) {
    const std::string key = ui_.GetKey(v_.settings.BLANK_TIME, false);
    if (key.empty()) return Action::End;
    if (key == k::kResize || k::IsMouse(key)) continue;  // the box fits every window
    ui_.HiTone();
    if (Is(key, "4", k::kLeft)) return Several() ? Action::Prev : Action::End;
    if (Is(key, "6", k::kRight)) return Several() ? Action::Next : Action::End;
    if (!Is(key, k::kCtrlLeft, k::kCtrlRight)) return Action::End;
    DrawStatusBar();
    const Action a = SearchKey(key == k::kCtrlRight);
    if (a != Action::Retry) return a;
  }
}

// The packet again for reading by position; on failure the error pause, and false.
bool Viewer::Reopen() {
  if (v_.packet.Reopen()) return true;
  ui_.LoTone();
  if (v_.hooks.drawMainScreen) v_.hooks.drawMainScreen();
  ui_.Message(1, "Error: Unable to reopen packet!", true);
  ui_.Message(2, "Press any key...", true);
  ui_.Delay(15, true, false);
  return false;
}

}  // namespace

bool ShowText(TextView& view, int32_t n) {
  return Viewer(view).Run(n);
}

}  // namespace torva::views
