/*
 * The ncurses backend.  The Screen's cells are copied at each Present and drawn into
 * stdscr where they differ from what was drawn last; ncurses then sends only what
 * changed.  Input is read from standard input with poll(), together with a self-pipe
 * on which the signal handlers report a resize ('w') or an ending signal from outside
 * (INT, TERM, HUP, QUIT: 'c', taken as CTRL+BREAK, so the program ends the normal way
 * and leaves no index or work file), so a wait blocks in the kernel and an idle
 * program uses no CPU.
 *
 * Restoring the terminal from a signal handler may only use async-signal-safe calls,
 * so the restore bytes (sgr0, cnorm, rmcup) and the tty settings from before the full
 * screen are prepared in gRestore when the full screen starts.  gRestore is the one
 * piece of static state here: a signal handler, atexit and std::terminate can reach
 * nothing else.  Only one terminal is active at a time.
 */
#include "screen/ncurses_terminal.h"

#include <fcntl.h>
#include <langinfo.h>
#include <ncursesw/curses.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "common/errors.h"
#include "files/work_files.h"
#include "screen/key_decoder.h"
#include "screen/keys.h"
#include "screen/ncurses_glyphs.h"

namespace torva::screen {
namespace {

// A screen of 25 rows is shown without its bottom row on a window of 24.
constexpr int kMinRows = 24;
constexpr int kScreenRows = 25;
constexpr double kDoubleClickSeconds = 0.4;
// Mouse reports: buttons and wheel, in the SGR form where the terminal has it.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1000l";
constexpr int kDeviceError = 57;

struct RestoreState {
  volatile sig_atomic_t active = 0;
  int wakeFd = -1;
  termios saved{};
  char bytes[256] = {};
  size_t length = 0;
  bool hooksInstalled = false;
  std::terminate_handler previousTerminate = nullptr;
};
constinit RestoreState gRestore{};

// Async-signal-safe: puts the terminal back as it was before the full screen.
void RestoreTerminal() {
  if (!gRestore.active) return;
  gRestore.active = 0;
  if (gRestore.length > 0) {
    [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, gRestore.bytes, gRestore.length);
  }
  tcsetattr(STDIN_FILENO, TCSANOW, &gRestore.saved);
}

void OnWakeSignal(int sig) {
  const int saved = errno;
  const char c = sig == SIGWINCH ? 'w' : sig == SIGTSTP ? 'z' : 'c';
  if (gRestore.wakeFd >= 0) {
    [[maybe_unused]] const ssize_t n = write(gRestore.wakeFd, &c, 1);
  }
  errno = saved;
}

// Installed with SA_RESETHAND: restore, then the signal is raised again and, once the
// handler returns, does what it would have done (end the process, dump core).
void OnFatalSignal(int sig) {
  RestoreTerminal();
  files::UnlinkWorkFiles();
  raise(sig);
}

void OnTerminate() {
  RestoreTerminal();
  if (gRestore.previousTerminate) gRestore.previousTerminate();
  std::abort();
}

constexpr int kWakeSignals[] = {SIGWINCH, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP};
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void AppendCapability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return;
  const size_t len = std::strlen(s);
  if (gRestore.length + len > sizeof gRestore.bytes) return;
  std::memcpy(gRestore.bytes + gRestore.length, s, len);
  gRestore.length += len;
}

bool LocaleIsUtf8() {
  const char* set = nl_langinfo(CODESET);
  return set != nullptr && (std::strcmp(set, "UTF-8") == 0 || std::strcmp(set, "utf8") == 0);
}

// How one CP437 byte is drawn: a wide character the locale can show, or a fallback.
struct Glyph {
  wchar_t wide = 0;  // 0: use the fallback
  glyphs::Fallback fallback{' ', false};
};

// With `ascii` only bytes below 128 reach the terminal: no wide characters and no
// line-drawing set (which a UTF-8 terminal shows as Unicode again).
Glyph GlyphFor(uint8_t b, bool unicode, bool ascii) {
  Glyph g;
  if (ascii) {
    g.fallback = {common::AsciiStandIn(b), false};
    return g;
  }
  g.fallback = glyphs::AsciiGlyph(b);
  const char32_t cp = b == 0 ? U' ' : common::Cp437ToUnicode(b);
  const auto w = static_cast<wchar_t>(cp);
  if (unicode) {
    if (wcwidth(w) == 1) g.wide = w;
    return g;
  }
  if (cp >= 128 && !g.fallback.acs) {
    char buf[MB_LEN_MAX];
    std::mbstate_t st{};
    if (std::wcrtomb(buf, w, &st) == 1) g.wide = w;  // e.g. Latin-1 letters
  }
  return g;
}

class NcursesTerminal final : public Terminal {
 public:
  NcursesTerminal(common::Clock& clock, NcursesOptions options);
  ~NcursesTerminal() override;

  void Present(const Screen& screen) override;
  std::string ReadKey(double seconds) override;
  int Rows() const override;
  void SetPalette(int n, int red, int green, int blue) override;
  void Bell() override;
  void Leave() override;

 private:
  void Enter();
  void Start();
  void InstallSignals();
  void RestoreSignals();
  void InitColors();
  void PrepareRestoreBytes();
  void CopyScreen(const Screen& screen);
  void Render(bool full);
  void DrawCell(int row, int col, const Cell& cell);
  void DrawNotice();
  void ShowCursor(bool visible);
  bool TooSmall() const;
  int RowsNeeded() const;
  void OnResize();
  // CTRL+Z or a stop signal: the terminal as the shell had it, the process stopped; on
  // `fg` the full screen again with what it showed.
  void Suspend();
  void Mouse(bool on);
  // A click on the cell of the one before, soon after it, is a double click.
  std::string Clicks(std::string key);
  void SyncSize();
  // Reads the self-pipe: applies a resize, remembers a break.
  void DrainWake();
  std::string TakeKey(bool flush);
  void DropBlindKeys();
  // One poll of at most `seconds`; reads what is there.
  void PollOnce(double seconds);
  void ReadInput();
  void ApplyPalette(int n);
  void RestorePalette();

  common::Clock& clock_;
  NcursesOptions options_;
  SCREEN* sp_ = nullptr;
  bool started_ = false, inFullScreen_ = false;
  int wakeRead_ = -1, wakeWrite_ = -1;
  std::array<struct sigaction, std::size(kWakeSignals)> oldWake_{};
  std::array<struct sigaction, std::size(kFatalSignals)> oldFatal_{};

  glyphs::ColorModel model_ = glyphs::ColorModel::kNone;
  int pairs_ = 0;
  std::array<Glyph, 256> glyphs_{};

  // The cells last presented, and what stdscr holds.
  std::vector<Cell> grid_;
  int gridRows_ = kMinRows;
  int cursorRow_ = 1, cursorCol_ = 1;
  bool cursorVisible_ = false;
  const Screen* lastScreen_ = nullptr;
  uint64_t lastVersion_ = 0;
  std::vector<Cell> shown_;
  bool redraw_ = true;
  bool noticeShown_ = false;
  int cursorState_ = -1;

  KeyDecoder decoder_;
  bool hungUp_ = false;
  bool breakPending_ = false;
  bool resizePending_ = false;
  bool suspendPending_ = false;
  keys::Click lastClick_{};
  double lastClickAt_ = -1;

  std::array<std::array<int, 3>, 16> palette_{};
  std::array<bool, 16> paletteSet_{};
  std::vector<std::array<short, 3>> savedColors_;
};

NcursesTerminal::NcursesTerminal(common::Clock& clock, NcursesOptions options)
    : clock_(clock), options_(options) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    throw common::RunError(kDeviceError, "TORVA needs a terminal on standard input and output");
  }
  if (gRestore.wakeFd >= 0) throw common::RunError(kDeviceError, "terminal already in use");
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) throw common::RunError(common::ErrnoToError(errno));
  wakeRead_ = fds[0];
  wakeWrite_ = fds[1];
  gRestore.wakeFd = wakeWrite_;
}

NcursesTerminal::~NcursesTerminal() {
  Leave();
  if (sp_ != nullptr) delscreen(sp_);
  if (started_) RestoreSignals();
  gRestore.wakeFd = -1;
  close(wakeRead_);
  close(wakeWrite_);
}

void NcursesTerminal::InstallSignals() {
  struct sigaction sa {};
  sigemptyset(&sa.sa_mask);
  sa.sa_handler = OnWakeSignal;
  sa.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kWakeSignals); ++i)
    sigaction(kWakeSignals[i], &sa, &oldWake_[i]);
  sa.sa_handler = OnFatalSignal;
  sa.sa_flags = SA_RESETHAND;
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], &sa, &oldFatal_[i]);
  }
  if (!gRestore.hooksInstalled) {
    gRestore.hooksInstalled = true;
    std::atexit(RestoreTerminal);
    gRestore.previousTerminate = std::set_terminate(OnTerminate);
  }
}

void NcursesTerminal::RestoreSignals() {
  for (size_t i = 0; i < std::size(kWakeSignals); ++i)
    sigaction(kWakeSignals[i], &oldWake_[i], nullptr);
  for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
    sigaction(kFatalSignals[i], &oldFatal_[i], nullptr);
  }
}

void NcursesTerminal::Start() {
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = LocaleIsUtf8();
  decoder_ = KeyDecoder(utf8);
  for (int b = 0; b < 256; ++b)
    glyphs_[b] = GlyphFor(static_cast<uint8_t>(b), utf8, options_.ascii);
  tcgetattr(STDIN_FILENO, &gRestore.saved);
  // Our handlers go in first: ncurses then leaves SIGINT, SIGTERM and SIGWINCH alone.
  InstallSignals();
  sp_ = newterm(nullptr, stdout, stdin);
  if (sp_ == nullptr) {
    RestoreSignals();
    const char* term = std::getenv("TERM");
    throw common::RunError(kDeviceError,
                           std::string("unknown terminal type ") + (term ? term : "(TERM unset)"));
  }
  set_term(sp_);
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  // raw() keeps XON/XOFF and CR translation on some systems; CTRL+S, CTRL+Q and ENTER
  // must reach the program as they are.
  termios t{};
  tcgetattr(STDIN_FILENO, &t);
  t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  t.c_lflag &= ~static_cast<tcflag_t>(ISIG | ICANON | IEXTEN | ECHO);
  tcsetattr(STDIN_FILENO, TCSANOW, &t);
  def_prog_mode();
  InitColors();
  PrepareRestoreBytes();
  started_ = inFullScreen_ = true;
  gRestore.active = 1;
  for (int n = 0; n < 16; ++n) ApplyPalette(n);
  Mouse(true);
  redraw_ = true;
}

void NcursesTerminal::Mouse(bool on) {
  if (!options_.mouse) return;
  std::fputs(on ? kMouseOn : kMouseOff, stdout);
  std::fflush(stdout);
}

void NcursesTerminal::PrepareRestoreBytes() {
  gRestore.length = 0;
  if (options_.mouse) {
    std::memcpy(gRestore.bytes, kMouseOff, sizeof kMouseOff - 1);
    gRestore.length = sizeof kMouseOff - 1;
  }
  AppendCapability("sgr0");
  AppendCapability("cnorm");
  AppendCapability("rmcup");
}

void NcursesTerminal::InitColors() {
  if (has_colors()) start_color();
  model_ = glyphs::ChooseModel(has_colors(), COLORS, COLOR_PAIRS);
  pairs_ = COLOR_PAIRS;
  if (model_ == glyphs::ColorModel::kEight && pairs_ < 65) {
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  }
  const int count = glyphs::PairCount(model_, pairs_);
  for (int p = 1; p <= count; ++p) {
    const auto c = glyphs::ColorsOfPair(p, model_, pairs_);
    init_pair(static_cast<short>(p), static_cast<short>(c.fore), static_cast<short>(c.back));
  }
}

void NcursesTerminal::Enter() {
  if (!started_) {
    Start();
    return;
  }
  if (inFullScreen_) return;
  // After endwin the next refresh restores the program's mode and the alternate screen.
  SyncSize();
  refresh();
  gRestore.active = 1;
  inFullScreen_ = true;
  redraw_ = true;
  cursorState_ = -1;
  for (int n = 0; n < 16; ++n) ApplyPalette(n);
  Mouse(true);
}

void NcursesTerminal::Leave() {
  if (!inFullScreen_) return;
  Mouse(false);
  RestorePalette();
  curs_set(1);
  cursorState_ = -1;
  endwin();
  std::fflush(stdout);
  gRestore.active = 0;
  inFullScreen_ = false;
}

void NcursesTerminal::CopyScreen(const Screen& screen) {
  if (screen.rows() != gridRows_) redraw_ = true;
  gridRows_ = screen.rows();
  grid_.resize(static_cast<size_t>(gridRows_) * kColumns);
  for (int r = 1; r <= gridRows_; ++r)
    for (int c = 1; c <= kColumns; ++c)
      grid_[static_cast<size_t>(r - 1) * kColumns + c - 1] = screen.At(r, c);
  cursorRow_ = screen.cursorRow();
  cursorCol_ = screen.cursorCol();
}

void NcursesTerminal::Present(const Screen& screen) {
  Enter();
  DrainWake();
  const bool changed = &screen != lastScreen_ || screen.version() != lastVersion_ || grid_.empty();
  const bool cursorChanged = screen.cursorVisible() != cursorVisible_;
  if (!changed && !cursorChanged && !redraw_) return;
  if (changed) CopyScreen(screen);
  lastScreen_ = &screen;
  lastVersion_ = screen.version();
  cursorVisible_ = screen.cursorVisible();
  Render(redraw_);
}

int NcursesTerminal::RowsNeeded() const {
  return gridRows_ == kScreenRows ? kMinRows : std::max(kMinRows, gridRows_);
}

bool NcursesTerminal::TooSmall() const {
  return COLS < kColumns || LINES < RowsNeeded();
}

void NcursesTerminal::Render(bool full) {
  redraw_ = false;
  if (TooSmall()) {
    DrawNotice();
    return;
  }
  if (noticeShown_ || full || shown_.size() != grid_.size()) {
    werase(stdscr);
    shown_.assign(grid_.size(), Cell{0, 0xff});  // matches no real cell
    noticeShown_ = false;
  }
  for (int r = 1; r <= std::min(gridRows_, LINES); ++r) {
    for (int c = 1; c <= kColumns; ++c) {
      const size_t i = static_cast<size_t>(r - 1) * kColumns + c - 1;
      if (grid_[i] == shown_[i]) continue;
      DrawCell(r, c, grid_[i]);
      shown_[i] = grid_[i];
    }
  }
  ShowCursor(cursorVisible_);
  if (cursorVisible_ && cursorRow_ <= LINES) wmove(stdscr, cursorRow_ - 1, cursorCol_ - 1);
  wnoutrefresh(stdscr);
  doupdate();
}

void NcursesTerminal::DrawCell(int row, int col, const Cell& cell) {
  const glyphs::CellLook look = glyphs::LookOf(cell.attr, model_, pairs_);
  attr_t a = A_NORMAL;
  if (look.bold) a |= A_BOLD;
  if (look.blink) a |= A_BLINK;
  if (look.reverse) a |= A_REVERSE;
  const Glyph& g = glyphs_[cell.ch];
  if (g.wide != 0) {
    const wchar_t text[2] = {g.wide, L'\0'};
    cchar_t cc;
    setcchar(&cc, text, a, static_cast<short>(look.pair), nullptr);
    mvwadd_wch(stdscr, row - 1, col - 1, &cc);
    return;
  }
  const chtype base = g.fallback.acs
                          ? NCURSES_ACS(g.fallback.ch)
                          : static_cast<chtype>(static_cast<unsigned char>(g.fallback.ch));
  mvwaddch(stdscr, row - 1, col - 1, base | a | COLOR_PAIR(look.pair));
}

void NcursesTerminal::DrawNotice() {
  werase(stdscr);
  const std::string lines[] = {
      "TORVA needs a terminal of at least 80 x " + std::to_string(RowsNeeded()) + " characters.",
      "This one has " + std::to_string(COLS) + " x " + std::to_string(LINES) + ".",
      "Please make it larger, or press CTRL+C to leave.",
  };
  const int top = std::max(0, LINES / 2 - 1);
  for (int i = 0; i < 3; ++i) {
    const std::string& s = lines[i];
    const int width = std::min<int>(static_cast<int>(s.size()), COLS);
    mvwaddnstr(stdscr, top + i, std::max(0, (COLS - width) / 2), s.c_str(), width);
  }
  ShowCursor(false);
  wnoutrefresh(stdscr);
  doupdate();
  noticeShown_ = true;
}

void NcursesTerminal::ShowCursor(bool visible) {
  // The field editor's cursor is a block where the terminal has a very visible one.
  const int state = visible ? 2 : 0;
  if (state == cursorState_) return;
  if (curs_set(state) == ERR && visible) curs_set(1);
  cursorState_ = state;
}

void NcursesTerminal::OnResize() {
  resizePending_ = true;
  if (!inFullScreen_) return;  // Enter looks at the size again
  SyncSize();
  Render(true);
}

void NcursesTerminal::Suspend() {
  suspendPending_ = false;
  const bool shown = inFullScreen_;
  Leave();
  struct sigaction dfl {}, ours {};
  sigemptyset(&dfl.sa_mask);
  dfl.sa_handler = SIG_DFL;
  sigaction(SIGTSTP, &dfl, &ours);
  raise(SIGTSTP);  // returns once the shell continues the process
  sigaction(SIGTSTP, &ours, nullptr);
  if (!shown) return;
  Enter();
  // The window may have another size by now.
  resizePending_ = true;
  if (lastScreen_ != nullptr) Render(true);
}

std::string NcursesTerminal::Clicks(std::string key) {
  auto click = keys::ClickOf(key);
  if (!click) return key;
  const double now = clock_.UnixSeconds();
  if (lastClickAt_ >= 0 && now - lastClickAt_ <= kDoubleClickSeconds &&
      click->row == lastClick_.row && click->col == lastClick_.col) {
    click->doubled = true;
    lastClickAt_ = -1;
  } else {
    lastClick_ = *click;
    lastClickAt_ = now;
  }
  return keys::ClickKey(*click);
}

void NcursesTerminal::SyncSize() {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return;
  if (ws.ws_row != LINES || ws.ws_col != COLS) resizeterm(ws.ws_row, ws.ws_col);
}

std::string NcursesTerminal::TakeKey(bool flush) {
  const bool blind = inFullScreen_ && TooSmall();
  for (;;) {
    std::string key = decoder_.Next(flush);
    if (key == keys::Ctrl('Z')) {
      Suspend();
      continue;
    }
    if (key.empty() || !blind || key == keys::kCtrlBreak) return Clicks(std::move(key));
  }
}

// Keys typed at a screen the user cannot see are dropped; a break still counts.
void NcursesTerminal::DropBlindKeys() {
  for (std::string key = decoder_.Next(false); !key.empty(); key = decoder_.Next(false)) {
    if (key == keys::kCtrlBreak) breakPending_ = true;
    if (key == keys::Ctrl('Z')) suspendPending_ = true;
  }
}

void NcursesTerminal::DrainWake() {
  char wake[64];
  ssize_t n;
  bool resized = false;
  while ((n = read(wakeRead_, wake, sizeof wake)) > 0) {
    for (ssize_t i = 0; i < n; ++i)
      (wake[i] == 'w' ? resized : wake[i] == 'z' ? suspendPending_ : breakPending_) = true;
  }
  if (resized) OnResize();
}

void NcursesTerminal::PollOnce(double seconds) {
  pollfd fds[2] = {{hungUp_ ? -1 : STDIN_FILENO, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
  const int ms = static_cast<int>(std::ceil(std::max(0.0, seconds) * 1000));
  if (poll(fds, 2, ms) <= 0) return;
  // Input first: keys typed before a resize are judged at the size they were typed at.
  if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) ReadInput();
  if (fds[1].revents & POLLIN) DrainWake();
}

void NcursesTerminal::ReadInput() {
  char buf[256];
  const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
  if (n > 0) {
    decoder_.Feed(std::string_view(buf, static_cast<size_t>(n)), clock_.UnixSeconds());
    if (inFullScreen_ && TooSmall()) DropBlindKeys();
  } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
    // The terminal has gone: end the program the orderly way, once.
    hungUp_ = true;
    breakPending_ = true;
  }
}

std::string NcursesTerminal::ReadKey(double seconds) {
  Enter();
  const double delay = options_.escapeDelayMs / 1000.0;
  const double end = clock_.UnixSeconds() + std::max(0.0, seconds);
  bool polled = false;
  for (;;) {
    if (suspendPending_) Suspend();
    if (resizePending_) {
      resizePending_ = false;
      return keys::kResize;
    }
    if (std::string key = TakeKey(false); !key.empty()) return key;
    if (breakPending_) {
      breakPending_ = false;
      return keys::kCtrlBreak;
    }
    const double now = clock_.UnixSeconds();
    if (decoder_.holding() && now >= decoder_.lastByte() + delay) {
      if (std::string key = TakeKey(true); !key.empty()) return key;
      continue;
    }
    if (polled && now >= end) return {};
    double wait = std::max(0.0, end - now);
    if (decoder_.holding()) wait = std::min(wait, decoder_.lastByte() + delay - now);
    PollOnce(wait);
    polled = true;
  }
}

int NcursesTerminal::Rows() const {
  if (inFullScreen_) return LINES;
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0) return ws.ws_row;
  return kMinRows;
}

void NcursesTerminal::SetPalette(int n, int red, int green, int blue) {
  if (n < 0 || n > 15) return;
  palette_[n] = {red, green, blue};
  paletteSet_[n] = true;
  if (inFullScreen_) ApplyPalette(n);
}

// Programs the curses colour that shows PC colour n; on 8 colours the bright ones
// share their dark colour, so only 0..7 are set there.
void NcursesTerminal::ApplyPalette(int n) {
  if (!paletteSet_[n] || !can_change_color()) return;
  int colour = glyphs::CursesColor(n);
  if (n >= 8) {
    if (model_ != glyphs::ColorModel::kSixteen) return;
    colour += 8;
  }
  if (colour >= COLORS) return;
  if (savedColors_.empty()) {
    savedColors_.resize(16);
    for (short c = 0; c < std::min(16, COLORS); ++c) {
      color_content(c, &savedColors_[c][0], &savedColors_[c][1], &savedColors_[c][2]);
    }
  }
  const auto scale = [](int v) { return static_cast<short>(std::clamp(v, 0, 63) * 1000 / 63); };
  init_color(static_cast<short>(colour), scale(palette_[n][0]), scale(palette_[n][1]),
             scale(palette_[n][2]));
}

void NcursesTerminal::RestorePalette() {
  if (savedColors_.empty()) return;
  const char* oc = tigetstr("oc");
  if (oc != nullptr && oc != reinterpret_cast<const char*>(-1)) {
    putp(oc);
  } else {
    for (short c = 0; c < static_cast<short>(savedColors_.size()) && c < COLORS; ++c) {
      init_color(c, savedColors_[c][0], savedColors_[c][1], savedColors_[c][2]);
    }
  }
  savedColors_.clear();
}

// The tone player calls this from its own thread, so it bypasses curses: one byte
// written straight to the terminal, which moves no cursor and changes no cell.
void NcursesTerminal::Bell() {
  [[maybe_unused]] const ssize_t n = write(STDOUT_FILENO, "\a", 1);
}

}  // namespace

NcursesOptions NcursesOptionsFromEnvironment() {
  NcursesOptions o;
  if (const char* d = std::getenv("ESCDELAY"); d != nullptr && *d != '\0') {
    char* end = nullptr;
    const long ms = std::strtol(d, &end, 10);
    if (end != d && *end == '\0') o.escapeDelayMs = static_cast<int>(std::clamp(ms, 1L, 2000L));
  }
  o.ascii = common::AsciiRequested();
  if (const char* m = std::getenv("TORVA_MOUSE"); m != nullptr && std::string_view(m) == "0")
    o.mouse = false;
  return o;
}

std::unique_ptr<Terminal> MakeNcursesTerminal(common::Clock& clock, NcursesOptions options) {
  return std::make_unique<NcursesTerminal>(clock, options);
}

}  // namespace torva::screen
