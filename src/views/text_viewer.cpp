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
 *
 * Paging: every row that scrolls or is cleared off the text area goes to `rows_`, and a
 * prompt that pages back draws a window of those rows over a copy of the live page
 * (`live_`), which is put back before the text reads on, so the output's cursor, colours
 * and ANSI state never see the paging.  Rows older than the memory allows are drawn
 * again off screen from the nearest line position noted on the way (`marks_`): at such a
 * mark the rows from a screen below it on depend only on the lines after it.  END and a
 * search past the rows drawn read on without pauses, sound or keys but ESC.
 */
#include "views/text_viewer.h"

#include <cmath>
#include <cstdio>
#include <new>
#include <optional>
#include <set>
#include <utility>

#include "common/errors.h"
#include "items/item_text.h"
#include "screen/field_editor.h"
#include "screen/images.h"
#include "screen/key_menu.h"
#include "screen/keys.h"
#include "screen/sound.h"
#include "screen/text_output.h"
#include "views/screen_menus.h"
#include "views/text_rows.h"

namespace torva::views {

namespace {

namespace k = screen::keys;
using screen::Attr;

constexpr uint8_t kMark = 254;
constexpr uint8_t kNote = 14;
constexpr int kPauseCol = 4, kSoundCol = 16, kNumbersCol = 31, kNumbersWidth = 16, kBarCol = 49;
constexpr double kPresentEvery = 0.05;
constexpr int kWheelRows = 3;
constexpr int kFindCol = 9, kFindWidth = 40;
// The line counts a screen offers, largest first, and the least the program runs at.
constexpr int kLineCounts[] = {60, 50, 43, 30, 25, 24};

// ReadOn: a prompt let the text read on without pauses (END, or a search past the rows
// drawn so far).
enum class Action { End, Fail, None, Retry, Prev, Next, SearchBack, SearchForward, ReadOn };
enum class Column { Pause, Stop, End };

bool Is(const std::string& key, const std::string& a, const std::string& b) {
  return key == a || key == b;
}

// s and S stand for ALT+S, which needs a terminal that sends ALT.
std::string PlainLetter(const std::string& key) {
  return key == "s" || key == "S" ? k::Alt('S') : key;
}

class Viewer {
 public:
  explicit Viewer(TextView& v)
      : v_(v),
        ui_(v.ui),
        screen_(v.ui.screen()),
        out_(screen_, v.ui.sound(), v.music, v.settings, v.state, OutputHooks()),
        rows_(std::max<size_t>(1, v.keptRowBytes / sizeof(TextRow))) {}

  bool Run(int32_t n);

 private:
  screen::TextOutputHooks OutputHooks() {
    screen::TextOutputHooks hooks = screen::HooksFor(v_.ui, [this] { v_.host->Blanker(); });
    hooks.clearing = [this](int used) {
      for (int r = 1; r <= used; ++r) PushRow(screen_, r);
    };
    return hooks;
  }
  // A line position noted while reading, from which rows can be drawn again.
  struct Mark {
    bool start;        // before the header box
    int64_t position;  // the next line's first byte
    int64_t liveTop;   // the number of row 1 of the text area then
    screen::TextOutputState state;
  };
  // The live page while a prompt shows other rows.
  struct Live {
    std::vector<TextRow> rows;
    int row = 1, col = 1;
    uint8_t attr = 7;
  };
  enum class Skip { None, ToEnd, Find, FindLast };
  using RowFn = std::function<bool(int64_t, const TextRow&)>;

  Action Guarded();
  Action View();
  Action ShowLines();
  void SetUpScreen();
  void DrawStatusBar();
  void UpdateNumbers();
  void ShowNumbers(int32_t shown);
  void PauseMark(bool blinking);
  void SoundMark(bool music);
  void OutputLine(items::DisplayLine& line);
  Action PageCheck(const items::DisplayLine& line);
  Action RowStep(const items::DisplayLine& line);
  Action KeyCheck();
  Action Prompt(Column column, const std::string& first = {});
  Action PromptKey(const std::string& key, Column column);
  Action SearchKey(bool forward);
  Action EndOfText();
  Action NotShown();
  Action DisplayError();
  bool Reopen();
  bool Step(Action action);
  void PresentNow();

  // Paging.
  int H() const { return N() - 1; }
  // The rows a page pause moves on by: the text area but the cursor's row.
  int Page() const { return std::max(1, H() - 1); }
  int64_t LiveTop() const { return rows_.count(); }
  int64_t Floor() const { return canRedraw_ ? 0 : rows_.first(); }
  void ResetPages();
  void PushRow(const screen::Screen& screen, int row);
  void NoteMark(int64_t position);
  void ForEachRow(int64_t from, int64_t to, const RowFn& fn);
  void Redraw(int64_t from, int64_t to, const RowFn& fn);
  void EnterReview();
  void LeaveReview();
  void DrawWindow();
  void MoveTo(int64_t top, bool quiet);
  std::optional<Action> PageKey(const std::string& key, Column column);
  Action FindWord();
  Action Search(bool forward, bool fresh);
  Action Found(int64_t row, bool wrapped, bool fresh);
  int64_t FirstMatch(int64_t from, int64_t to);
  int64_t LastMatch(int64_t from, int64_t to);
  void ShowMatch(int64_t row);
  int64_t FindLive(bool last) const;
  void DrawNotice();
  void ToggleOption(const std::string& key);
  void BeginSkip(Skip skip);
  void EndSkip();
  Action SkipCheck();
  std::string WaitKey();
  int WantedLines() const;
  void FollowSize(bool prompting);
  void Resize(int lines, bool prompting);
  uint8_t Colour(int fore, int back) const {
    return screen::UsingVGA(v_.state) ? Attr(fore & 15, 0) : Attr(fore, back);
  }
  int N() const { return v_.state.linesInEffect; }
  bool Several() const { return v_.packet.itemCount() > 1; }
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

  TextRows rows_;
  std::vector<Mark> marks_;
  std::set<int64_t> cutEnds_;  // lines that lost their line end (the last of a full page)
  int64_t linePosition_ = -1;  // of the line being drawn; -1 in the header box
  bool canRedraw_ = true;      // false after a resize: the marks are of another layout
  bool textEnded_ = false;
  Live live_;
  bool review_ = false;  // a prompt shows the window from top_ instead of the live page
  int64_t top_ = 0;
  std::string word_;
  int64_t match_ = -1;
  Skip skip_ = Skip::None;
  int64_t findAfter_ = 0, findFound_ = -1, topBeforeFind_ = 0;
  bool stepRow_ = false;    // Down at the live page: read on by one row, then prompt again
  std::string notice_;      // shown on the status bar until the next key
  std::string pendingKey_;  // a key the find field closed on, for the prompt
  bool savedPause_ = false, savedSound_ = false;
  screen::NullSound silence_;
  screen::MusicPlayer silentMusic_{silence_};
};

bool Viewer::Run(int32_t n) {
  ui_.HiTone();
  n_ = n;
  for (;;) {
    const Action a = Guarded();
    v_.state.itemNumber = n_;
    switch (a) {
      case Action::Fail:
        return false;
      case Action::Prev:
      case Action::Next:
        if (!Step(a)) return false;
        break;
      case Action::SearchBack:
      case Action::SearchForward: {
        if (!Reopen()) return false;
        const int32_t found = v_.search->DoSearch(a == Action::SearchForward);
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
  const int32_t count = v_.packet.itemCount();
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
  const items::TextContext context{v_.packet.ownNode(), v_.state.networkName,
                                   v_.packet.itemCount()};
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
  ResetPages();
  // Whatever way the viewing ends, the screen keeps no sink into this viewer and a
  // skip leaves the options as they were.
  struct Guard {
    Viewer& v;
    ~Guard() {
      v.EndSkip();
      v.screen_.SetScrollSink(nullptr);
    }
  } guard{*this};
  screen_.SetScrollSink([this](const screen::Screen& s) { PushRow(s, 1); });
  out_.WWIVcolor(0);
  marks_.push_back({true, item_.textStart, 0, St()});
  for (const std::string& box : item_.box) {
    items::DisplayLine line{box, true, false, false};
    OutputLine(line);
  }
  St().drawnSinceClear = false;  // art that clears first replaces the box at once
  items::DisplayLines lines(v_.packet, item_, v_.settings.OPT_LINES, v_.settings.OPT_VAL);
  items::DisplayLine line;
  for (;;) {
    linePosition_ = lines.Position();
    NoteMark(linePosition_);
    if (!lines.Next(line)) break;
    ui_.ShowClock(false);
    if (line.shown) {
      OutputLine(line);
      if (St().pauseTimedOut) return Action::End;  // the blanker ran inside a clear
    } else {
      St().linesTotal = std::max(1, St().linesTotal - 1);
    }
    Action a = Action::None;
    if (skip_ != Skip::None) {
      a = SkipCheck();
    } else {
      a = RowStep(line);
      if (a == Action::None) a = PageCheck(line);
      if (a == Action::None) a = KeyCheck();
    }
    if (a != Action::None && a != Action::ReadOn) return a;
  }
  textEnded_ = true;
  return EndOfText();
}

int Viewer::WantedLines() const {
  const int lines = v_.settings.SCR_MAX_REZ ? v_.state.screenLines : 25;
  const int rows = ui_.terminal().Rows();
  if (rows >= lines) return lines;
  for (const int count : kLineCounts)
    if (count <= rows) return count;
  return lines;  // too small for anything: the terminal shows its notice
}

void Viewer::SetUpScreen() {
  common::ViewerState& s = v_.state;
  s.linesInEffect = WantedLines();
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
  if (review_ && top_ < LiveTop()) {
    ShowNumbers(static_cast<int32_t>(std::min<int64_t>(top_ + Page(), INT32_MAX)));
  } else {
    ShowNumbers(St().linesShown);
  }
}

void Viewer::ShowNumbers(int32_t shown) {
  const int32_t total = std::max(1, St().linesTotal);
  shown = std::clamp(shown, 0, total);
  screen_.Fill(N(), kNumbersCol, kNumbersWidth, ' ', Colour(14, 1));
  const auto [a, b] = StatusCounts(shown, total, kNumbersWidth - 6);
  const std::pair<std::string, uint8_t> parts[] = {
      {" " + a + " ", Colour(11, 1)}, {"of", Colour(14, 1)}, {" " + b + " ", Colour(11, 1)}};
  int col = kNumbersCol;
  for (const auto& [text, attr] : parts) {
    screen_.PutText(N(), col, text, attr);
    col += static_cast<int>(text.size());
  }
  v_.host->ShowPct(N(), kBarCol, StatusPercent(shown, total), true);
}

// Draws the line; its text may lose its line end (the last line of a full page).
void Viewer::OutputLine(items::DisplayLine& line) {
  screen::TextOutputState& st = St();
  std::string& text = line.text;
  if (st.pageLines >= N() - 1 && st.linesTotal == st.linesShown) {
    const size_t size = text.size();
    while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.pop_back();
    if (text.size() != size && linePosition_ >= 0) cutEnds_.insert(linePosition_);
  }
  st.suppressOutput = line.musicOnly;
  SoundMark(line.musicOnly);
  out_.ANSIprint(text);
  st.suppressOutput = false;
  if (st.linesShown > st.linesTotal) st.linesShown = st.linesTotal;
  if (!st.movedCursor) {
    ++st.linesShown;
    if (st.crAdvanced) ++st.pageLines;
  }
  // The count includes the line just drawn, so a page reads the same live and paged back.
  UpdateNumbers();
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
  if (a == Action::None) pausedAtEnd_ = true;
  return a;
}

// After Down at the live page, the prompt comes back once the text moved on by a row.
Action Viewer::RowStep(const items::DisplayLine& line) {
  const screen::TextOutputState& st = St();
  if (!stepRow_ || !line.shown || st.movedCursor || !st.crAdvanced) return Action::None;
  St().pageLines = 1;
  const Action a = Prompt(Column::Pause);
  if (a == Action::None) pausedAtEnd_ = true;
  return a;
}

void Viewer::PresentNow() {
  const double now = ui_.clock().SecondsSinceMidnight();
  if (lastPresent_ >= 0 && now >= lastPresent_ && now - lastPresent_ < kPresentEvery) return;
  ui_.terminal().Present(screen_);
  lastPresent_ = now;
}

Action Viewer::KeyCheck() {
  FollowSize(false);
  PresentNow();
  std::string key = ui_.terminal().ReadKey(0);
  if (key.empty()) return Action::None;
  ui_.CheckBreak(key);
  if (ui_.Resized(key)) {
    FollowSize(false);
    return Action::None;
  }
  key = PlainLetter(key);
  if (screen::OpensMenu(key)) return Prompt(Column::Pause, key);
  if (key == "P" || key == "p") {
    ui_.HiTone();
    return Prompt(Column::Pause);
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
  if (key == k::kEsc || key == "q" || key == "Q") return Action::End;
  // Paging back, HOME, END and finding stop the text at a pause that does them.
  const auto cursor = k::CursorOf(key);
  const bool paging = cursor == k::Cursor::PgUp || cursor == k::Cursor::Home ||
                      cursor == k::Cursor::End || key == k::kWheelUp || key == "/" ||
                      (!word_.empty() && (key == "n" || key == "N"));
  if (paging) return Prompt(Column::Pause, key);
  return Action::None;
}

// The search step's action; Retry when there is no search to run (the low tone).
Action Viewer::SearchKey(bool forward) {
  if (!Several()) return Action::End;
  if (!v_.search) {
    ui_.LoTone();
    return Action::Retry;
  }
  return forward ? Action::SearchForward : Action::SearchBack;
}

// A prompt's key wait (GetKey with the BLANK_TIME limit) that follows the terminal's
// size between the slices of the wait.
std::string Viewer::WaitKey() {
  const int limitSeconds = v_.settings.BLANK_TIME;
  const double limit = limitSeconds == 0 ? 300 : limitSeconds;
  const double start = ui_.clock().SecondsSinceMidnight();
  for (;;) {
    ui_.ShowClock(false);
    FollowSize(true);
    std::string key = ui_.PollKey(std::min(screen::Ui::kSlice, limit - ui_.Since(start)));
    if (key == k::kResize) continue;  // taken by FollowSize at the top of the loop
    if (!key.empty()) {
      ui_.CheckBreak(key);
      return key;
    }
    if (ui_.Since(start) >= limit) return {};
  }
}

Action Viewer::Prompt(Column column, const std::string& first) {
  stepRow_ = false;
  PauseMark(true);
  if (!word_.empty() && !review_) {  // the word stays marked on every page it is on
    EnterReview();
    DrawWindow();
  }
  std::string key = first;
  bool paged = false;  // a stop prompt that paged goes on at other keys, as a pause does
  for (;;) {
    if (key.empty()) key = std::exchange(pendingKey_, {});
    if (key.empty()) {
      if (!notice_.empty()) DrawNotice();
      key = WaitKey();
      if (!notice_.empty()) {
        notice_.clear();
        DrawStatusBar();
        PauseMark(true);
        UpdateNumbers();
      }
    }
    if (key.empty()) {
      LeaveReview();
      if (v_.settings.BLANK_TIME > 0) v_.host->Blanker();
      return Action::End;
    }
    if (k::ClickOf(key)) {  // a click is no answer to the prompt
      key.clear();
      continue;
    }
    key = PlainLetter(key);
    if (screen::OpensMenu(key)) {
      ui_.HiTone();
      bool idle = false;  // the idle limit ends the viewer, as at the prompt itself
      screen::MenuOptions options;
      options.idle = [this, &idle] {
        v_.host->Blanker();
        idle = true;
      };
      const std::optional<std::string> chosen = screen::KeyMenu(ui_, TextViewerMenu(), options);
      if (idle) {
        LeaveReview();
        return Action::End;
      }
      key = chosen.value_or("");
      if (key.empty()) continue;
    }
    std::optional<Action> a = PageKey(key, column);
    if (!a && review_ && top_ < LiveTop() && key != k::kEsc && !Is(key, "4", k::kLeft) &&
        !Is(key, "6", k::kRight) && !Is(key, k::kCtrlLeft, k::kCtrlRight)) {
      // Paged back, every other key goes on from the page shown, not the furthest read.
      ToggleOption(key);
      MoveTo(top_ + Page(), false);
      a = Action::Retry;
    }
    if (!a) {
      ui_.HiTone();
      a = PromptKey(key, paged && column == Column::Stop ? Column::Pause : column);
    }
    key.clear();
    if (*a == Action::Retry) {
      paged = true;
      continue;
    }
    LeaveReview();
    if (*a == Action::None || *a == Action::ReadOn) {
      DrawStatusBar();
      UpdateNumbers();
    }
    return *a;
  }
}

// ALT+P and ALT+S switch their option wherever they come.
void Viewer::ToggleOption(const std::string& key) {
  if (key != k::Alt('P') && key != k::Alt('S')) return;
  bool& option = key == k::Alt('P') ? v_.settings.PAUSE : v_.settings.SOUND;
  option = !option;
  PauseMark(true);
  SoundMark(false);
}

// A word on the status bar in place of the numbers, the marks kept.
void Viewer::DrawNotice() {
  constexpr int kNoticeCol = 25;  // the frame character before "Line"
  screen_.Fill(N(), kNoticeCol, screen::kColumns - kNoticeCol, ' ', Colour(14, 1));
  screen_.Put(N(), kNoticeCol, 0xBA, Colour(14, 1));
  screen_.PutText(N(), kNoticeCol + 2, notice_, Colour(15, 1));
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

// The paging keys of a prompt; nothing for the keys of the prompt table.  Forward from
// the live page reads on where the prompt would go on (PgDn, space at a page pause); at
// the end of the text space is left to the table.
std::optional<Action> Viewer::PageKey(const std::string& key, Column column) {
  const auto cursor = k::CursorOf(key);
  const bool wheel = key == k::kWheelUp || key == k::kWheelDown;
  const int64_t step = wheel ? kWheelRows : Page();
  const int64_t top = review_ ? top_ : LiveTop();
  const bool atLive = top >= LiveTop();
  if (cursor == k::Cursor::PgUp || key == "b" || key == "B" || key == k::kWheelUp) {
    MoveTo(top - step, wheel);
    return Action::Retry;
  }
  if (key == "q" || key == "Q") {
    ui_.HiTone();
    return Action::End;
  }
  if (cursor == k::Cursor::Up || key == "k" || key == "K") {
    MoveTo(top - 1, false);
    return Action::Retry;
  }
  if (cursor == k::Cursor::Down || key == "j" || key == "J") {
    if (!atLive) {
      MoveTo(top + 1, false);
      return Action::Retry;
    }
    if (textEnded_) {
      ui_.LoTone();
      return Action::Retry;
    }
    ui_.HiTone();
    stepRow_ = true;
    return Action::None;
  }
  if (cursor == k::Cursor::Home) {
    MoveTo(Floor(), false);
    return Action::Retry;
  }
  if (cursor == k::Cursor::PgDn || key == k::kWheelDown || (key == " " && !atLive)) {
    if (!atLive) {
      MoveTo(top + step, wheel);
      return Action::Retry;
    }
    if (column == Column::End) {  // nothing after the last page; held PgDn must not leave
      if (!wheel) ui_.LoTone();
      return Action::Retry;
    }
    ui_.HiTone();
    return Action::None;
  }
  if (key == " " && column == Column::Pause) {
    ui_.HiTone();
    return Action::None;
  }
  if (cursor == k::Cursor::End) {
    ui_.HiTone();
    if (textEnded_) {
      MoveTo(LiveTop(), true);
      return Action::Retry;
    }
    BeginSkip(Skip::ToEnd);
    return Action::ReadOn;
  }
  if (key == "/") return FindWord();
  if (key == "n" || key == "N") {
    if (word_.empty()) {
      ui_.LoTone();
      return Action::Retry;
    }
    return Search(key == "n", false);
  }
  return std::nullopt;
}

void Viewer::ResetPages() {
  rows_.Clear();
  marks_.clear();
  cutEnds_.clear();
  linePosition_ = -1;
  canRedraw_ = true;
  textEnded_ = false;
  review_ = false;
  top_ = 0;
  match_ = -1;
  skip_ = Skip::None;
}

void Viewer::PushRow(const screen::Screen& screen, int row) {
  const TextRow cells = RowOf(screen, row);
  const bool finding = (skip_ == Skip::Find && findFound_ < 0) || skip_ == Skip::FindLast;
  if (finding && LiveTop() > findAfter_ && !MatchColumns(cells, word_).empty())
    findFound_ = LiveTop();
  rows_.Push(cells);
}

// A mark about every page, so drawing rows again never starts more than a page or two
// before them.
void Viewer::NoteMark(int64_t position) {
  if (!canRedraw_ || LiveTop() - marks_.back().liveTop < H()) return;
  marks_.push_back({false, position, LiveTop(), St()});
}

// Rows [from, to) in order, from memory, drawn again, or from the live page, until `fn`
// returns false.
void Viewer::ForEachRow(int64_t from, int64_t to, const RowFn& fn) {
  int64_t i = std::max(from, Floor());
  to = std::min(to, LiveTop() + H());
  if (i < rows_.first()) {
    bool more = true;
    Redraw(i, std::min(to, rows_.first()), [&](int64_t n, const TextRow& row) {
      more = fn(n, row);
      return more;
    });
    if (!more) return;
    i = rows_.first();
  }
  for (; i < std::min(to, LiveTop()); ++i)
    if (!fn(i, *rows_.At(i))) return;
  for (; i < to; ++i) {
    const int k = static_cast<int>(i - LiveTop());
    if (!fn(i, review_ ? live_.rows[static_cast<size_t>(k)] : RowOf(screen_, k + 1))) return;
  }
}

// Draws the text again off screen, from the last mark at which rows [from, ...) depend
// only on the lines after it, with no pause, sound or key, and hands over rows [from, to).
void Viewer::Redraw(int64_t from, int64_t to, const RowFn& fn) {
  const Mark* mark = &marks_.front();
  for (const Mark& m : marks_)
    if (m.liveTop + H() <= from) mark = &m;
  struct Stop {};
  common::ProgramSettings settings = v_.settings;
  settings.PAUSE = settings.SOUND = false;
  common::ViewerState state = v_.state;
  screen::Screen off(N());
  off.Clear(Attr(15, 0));  // as the viewing's screen starts
  off.SetTextRows(H());
  int64_t next = mark->liveTop;
  const auto emit = [&](const screen::Screen& s, int row) {
    const int64_t n = next++;
    if (n < from) return;
    if (n >= to || !fn(n, RowOf(s, row))) throw Stop{};
  };
  off.SetScrollSink([&](const screen::Screen& s) { emit(s, 1); });
  screen::TextOutputHooks hooks;
  hooks.reportError = [](int, std::string_view) {};
  hooks.clearing = [&](int used) {
    for (int r = 1; r <= used; ++r) emit(off, r);
  };
  screen::TextOutput out(off, silence_, silentMusic_, settings, state, hooks);
  out.state() = mark->state;
  const auto draw = [&](std::string_view text, bool music) {
    out.state().suppressOutput = music;
    out.ANSIprint(text);
    out.state().suppressOutput = false;
    if (out.state().heartColorUsed) out.WWIVcolor(0);
  };
  try {
    if (mark->start)
      for (const std::string& box : item_.box) draw(box, false);
    items::DisplayLines lines(v_.packet, item_, settings.OPT_LINES, settings.OPT_VAL,
                              mark->position);
    items::DisplayLine line;
    for (;;) {
      const int64_t position = lines.Position();
      if (!lines.Next(line)) break;
      if (!line.shown) continue;
      if (cutEnds_.contains(position))
        while (!line.text.empty() && (line.text.back() == '\r' || line.text.back() == '\n'))
          line.text.pop_back();
      draw(line.text, line.musicOnly);
    }
    for (int r = 1; r <= H(); ++r) emit(off, r);
  } catch (const Stop&) {
  }
}

void Viewer::EnterReview() {
  if (review_) return;
  live_.rows.clear();
  for (int r = 1; r <= H(); ++r) live_.rows.push_back(RowOf(screen_, r));
  live_.row = screen_.cursorRow();
  live_.col = screen_.cursorCol();
  live_.attr = screen_.attr();
  review_ = true;
  top_ = LiveTop();
}

void Viewer::LeaveReview() {
  if (!review_) return;
  for (int r = 1; r <= H(); ++r) {
    const TextRow& row = live_.rows[static_cast<size_t>(r - 1)];
    for (int c = 1; c <= screen::kColumns; ++c) {
      const screen::Cell& cell = row[static_cast<size_t>(c - 1)];
      screen_.Put(r, c, cell.ch, cell.attr);
    }
  }
  screen_.MoveCursor(live_.row, live_.col);
  screen_.SetAttr(live_.attr);
  review_ = false;
  top_ = LiveTop();
  UpdateNumbers();
}

// The rows from top_ on the text area: the match moved to in the bar colours, the word
// elsewhere in the highlight colours.  A page paged back holds the rows of a live page,
// the row under them being the cursor's.
void Viewer::DrawWindow() {
  const uint8_t bar = Colour(v_.settings.CBAR_FORE, v_.settings.CBAR_BACK);
  const uint8_t high = screen::UsingVGA(v_.state) ? Attr(11, 0) : Attr(0, 3);
  const int64_t shown = top_ >= LiveTop() ? H() : Page();
  int r = 0;
  ForEachRow(top_, top_ + shown, [&](int64_t n, const TextRow& row) {
    ++r;
    const bool current = n == match_;
    for (int c = 1; c <= screen::kColumns; ++c) {
      const screen::Cell& cell = row[static_cast<size_t>(c - 1)];
      screen_.Put(r, c, cell.ch, current ? bar : cell.attr);
    }
    if (!current)
      for (const int at : MatchColumns(row, word_))
        for (size_t i = 0; i < word_.size(); ++i)
          screen_.Put(r, at + static_cast<int>(i) + 1, row[static_cast<size_t>(at) + i].ch, high);
    return true;
  });
  for (++r; r <= H(); ++r) screen_.Fill(r, 1, screen::kColumns, ' ', Attr(15, 0));
  UpdateNumbers();
}

// Shows the window from `top` (kept between the first row and the live page); the low
// tone when it cannot move, unless `quiet` (the wheel, END at the end).
void Viewer::MoveTo(int64_t top, bool quiet) {
  const int64_t from = review_ ? top_ : LiveTop();
  top = std::clamp(top, Floor(), LiveTop());
  if (top == from) {
    if (!quiet) ui_.LoTone();
    return;
  }
  if (!quiet) ui_.HiTone();
  EnterReview();
  top_ = top;
  DrawWindow();
}

// `/`: the word on the status bar in a prompt field, then the first row from the top of
// the window on that holds it.
Action Viewer::FindWord() {
  ui_.HiTone();
  static const std::string allowed = [] {
    std::string s;
    for (int c = 32; c < 255; ++c)
      if (c != 127) s.push_back(static_cast<char>(c));
    return s;
  }();
  screen_.Fill(N(), 1, screen::kColumns, ' ', Colour(14, 1));
  screen_.PutText(N(), 2, "\xBA Find:", Colour(14, 1));
  std::string passOn;
  const std::optional<std::string> word =
      screen::Ask(ui_, N(), kFindCol, kFindWidth, allowed, word_, &passOn);
  DrawStatusBar();
  PauseMark(true);
  if (!word) {
    pendingKey_ = passOn;
    if (review_) DrawWindow();
    UpdateNumbers();
    return Action::Retry;
  }
  word_ = *word;
  match_ = -1;
  return Search(true, true);
}

// The first row of [from, to) that holds the word, or -1.
int64_t Viewer::FirstMatch(int64_t from, int64_t to) {
  int64_t found = -1;
  ForEachRow(from, to, [&](int64_t n, const TextRow& row) {
    if (MatchColumns(row, word_).empty()) return true;
    found = n;
    return false;
  });
  return found;
}

int64_t Viewer::LastMatch(int64_t from, int64_t to) {
  int64_t found = -1;
  ForEachRow(from, to, [&](int64_t n, const TextRow& row) {
    if (!MatchColumns(row, word_).empty()) found = n;
    return true;
  });
  return found;
}

// n and N: the next row after the match on the window (or after its top row) that holds
// the word, or the previous one, wrapping at the ends.  Past the rows drawn so far the
// text reads on.
Action Viewer::Search(bool forward, bool fresh) {
  const int64_t top = review_ ? top_ : LiveTop();
  const bool onWindow = !fresh && match_ >= top && match_ < top + H();
  const int64_t end = LiveTop() + H();
  topBeforeFind_ = top;
  if (forward) {
    const int64_t after = onWindow ? match_ : top - 1;
    if (const int64_t found = FirstMatch(after + 1, end); found >= 0)
      return Found(found, false, fresh);
    if (!textEnded_) {
      findAfter_ = after;
      BeginSkip(Skip::Find);
      return Action::ReadOn;
    }
    return Found(FirstMatch(Floor(), after + 1), true, fresh);
  }
  const int64_t before = onWindow ? match_ : top;
  if (const int64_t found = LastMatch(Floor(), before); found >= 0)
    return Found(found, false, fresh);
  if (!textEnded_) {
    findAfter_ = before - 1;
    BeginSkip(Skip::FindLast);
    findFound_ = LastMatch(before, LiveTop());  // rows drawn already; the rest as they come
    return Action::ReadOn;
  }
  return Found(LastMatch(before, end), true, fresh);
}

// The window on the row found (-1: none), with its notice.
Action Viewer::Found(int64_t row, bool wrapped, bool fresh) {
  if (row < 0) {
    ui_.LoTone();
    if (review_) DrawWindow();  // the marks of a new word
    notice_ = "Not found: " + word_;
    return Action::Retry;
  }
  if (!fresh) ui_.HiTone();  // the field's ENTER already sounded it
  ShowMatch(row);
  if (wrapped) notice_ = "Search wrapped";
  return Action::Retry;
}

// The window with the found row on top, or the live page when the row is on it.
void Viewer::ShowMatch(int64_t row) {
  EnterReview();
  match_ = row;
  top_ = std::clamp(row, Floor(), LiveTop());
  DrawWindow();
}

// The first (or last) row of the live page after findAfter_ that holds the word, or -1.
int64_t Viewer::FindLive(bool last) const {
  int64_t found = -1;
  for (int r = 1; r <= H(); ++r) {
    const int64_t n = LiveTop() + r - 1;
    if (n > findAfter_ && !MatchColumns(RowOf(screen_, r), word_).empty()) {
      found = n;
      if (!last) break;
    }
  }
  return found;
}

// Reading on for END or a search: no page pause, no pause at a clear, no sound.
void Viewer::BeginSkip(Skip skip) {
  if (skip_ == Skip::None) {
    savedPause_ = v_.settings.PAUSE;
    savedSound_ = v_.settings.SOUND;
  }
  skip_ = skip;
  findFound_ = -1;
  v_.settings.PAUSE = v_.settings.SOUND = false;
}

void Viewer::EndSkip() {
  if (skip_ == Skip::None) return;
  skip_ = Skip::None;
  v_.settings.PAUSE = savedPause_;
  v_.settings.SOUND = savedSound_;
}

// After each line read on: ESC ends the viewer; a search stops at a pause on its match.
Action Viewer::SkipCheck() {
  if (St().pageLines >= N() - 1) St().pageLines = 1;
  FollowSize(false);
  PresentNow();
  const std::string key = ui_.terminal().ReadKey(0);
  if (!key.empty()) ui_.CheckBreak(key);
  ui_.Resized(key);  // the line counts follow the window; FollowSize lays the text out
  if (key == k::kEsc) return Action::End;
  if (skip_ != Skip::Find) return Action::None;
  if (findFound_ < 0) findFound_ = FindLive(false);
  if (findFound_ < 0) return Action::None;
  const int64_t found = findFound_;
  EndSkip();
  DrawStatusBar();
  St().pageLines = 1;
  ShowMatch(found);
  const Action a = Prompt(Column::Pause);
  if (a == Action::None) pausedAtEnd_ = true;
  return a;
}

// The layout follows the line count the screen can have now; the rows on the text area
// stay, those that no longer fit go to the rows kept for paging back.
void Viewer::FollowSize(bool prompting) {
  const int wanted = WantedLines();
  if (wanted != N()) Resize(wanted, prompting);
}

void Viewer::Resize(int lines, bool prompting) {
  const bool reviewing = review_;
  EnterReview();
  const int oldH = H();
  const int newH = lines - 1;
  // Rows leave the top only as far as the text reaches down; the blank rows below it go first.
  const int reach = std::max(live_.row, St().usedRows);
  const int gone = std::clamp(reach - newH, 0, std::max(0, oldH - newH));
  for (int i = 0; i < gone; ++i) rows_.Push(live_.rows[static_cast<size_t>(i)]);
  live_.rows.erase(live_.rows.begin(), live_.rows.begin() + gone);
  TextRow blank;
  blank.fill(screen::Cell{' ', Attr(15, 0)});
  live_.rows.resize(static_cast<size_t>(newH), blank);
  live_.row = std::clamp(live_.row - gone, 1, lines);
  screen::TextOutputState& st = St();
  st.cursorRow = std::clamp(st.cursorRow - gone, 1, lines);
  st.savedRow = std::clamp(st.savedRow - gone, 1, lines);
  st.usedRows = std::clamp(st.usedRows - gone, 0, newH);
  canRedraw_ = false;  // the marks were taken at the old size
  v_.state.linesInEffect = lines;
  const uint8_t attr = screen_.attr();
  screen_.SetRows(lines);
  screen_.SetTextRows(newH);
  screen_.SetAttr(attr);
  screen_.ShowCursor(false);
  if (screen::UsingVGA(v_.state)) screen::SetPalette(ui_.terminal(), v_.settings.PALETTE);
  top_ = std::clamp(reviewing ? top_ : LiveTop(), Floor(), LiveTop());
  DrawStatusBar();
  if (reviewing) {
    DrawWindow();
  } else {
    LeaveReview();
  }
  if (prompting) PauseMark(true);
}

Action Viewer::EndOfText() {
  screen::TextOutputState& st = St();
  // Down on what was the last page: the end prompt, not the way out.
  if (std::exchange(stepRow_, false)) pausedAtEnd_ = false;
  const Skip finding = skip_;
  const bool skipped = skip_ != Skip::None;
  EndSkip();
  if (skipped) {
    DrawStatusBar();
    pausedAtEnd_ = false;
  }
  if (st.linesTotal == 1 && st.pageLines <= 1) UpdateNumbers();
  if (pausedAtEnd_) return Reopen() ? Action::End : Action::Fail;
  if (finding == Skip::Find || finding == Skip::FindLast) {
    // n past the last match wraps to the first one up to where the search began; N
    // before the first one read to the end for the last.
    const int64_t live = FindLive(true);
    const int64_t last = live >= 0 ? live : findFound_;
    if (st.linesTotal > st.linesShown) st.linesTotal = std::max(1, st.linesShown);
    EnterReview();
    top_ = std::clamp(topBeforeFind_, Floor(), LiveTop());
    Found(finding == Skip::Find ? FirstMatch(Floor(), findAfter_ + 1) : last, true, false);
    return Prompt(Column::End);
  }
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
  put(9, col, std::to_string(v_.packet.itemCount()), Attr(11, 1));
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
    if (key == k::kResize || k::IsMouse(key)) continue;  // the box fits; it has nothing to click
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
  v_.host->DrawMainScreen();
  v_.host->DrawPanel(Panel::ItemPanel);
  // A WWIV 5 board program that removed the packet is no error of the file: said so.
  packet::LoadedPacket& p = v_.packet;
  const bool removed =
      v_.state.boardKind == common::BoardKind::Wwiv5 && !p.files().Exists(p.directory() + p.name());
  ui_.Message(1,
              removed ? p.name() + " was removed by another program: back to the list"
                      : "Error: Unable to reopen packet!",
              true);
  ui_.Message(2, "Press any key...", true);
  ui_.Delay(15, true, false);
  return false;
}

}  // namespace

bool ShowText(TextView& view, int32_t n) {
  return Viewer(view).Run(n);
}

}  // namespace torva::views
