/*
 * ANSIprint works character by character on a Line (the text, the read position and
 * the escape collector, which never outlives the line).  The screen cursor is the truth:
 * after every character the tracked cursor is read back from it, so whatever a rule did
 * (including clamping at the screen's edge) the next rule starts where the PC would.
 *
 * A tune the music language refuses (error 5) is dropped with nothing played: the tune
 * comes from a packet, and one bad sequence in a post must not end the program.
 */
#include "screen/text_output.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "common/cp437.h"
#include "common/errors.h"
#include "screen/keys.h"

namespace torva::screen {

namespace {

constexpr std::string_view kFinalLetters = "ABCDHJKfmsu";
constexpr std::string_view kMusicCharacters = " 1234567890ABCDEFGMNLOPST.<>-+#";
constexpr uint8_t kMusicEnd = 14;
constexpr uint8_t kPauseMark = 254;

// ANSI colour order to PC colour order.
constexpr int kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The attribute numbers of select graphic rendition: foreground = (foreground AND
// foreAnd) OR foreOr; background = back unless it is -1.
struct RenditionRule {
  int number, foreAnd, foreOr, back;
};
constexpr RenditionRule kRenditions[] = {
    {0, 0, 7, 0},     // reset: 7 on 0
    {1, 31, 8, -1},   // bright
    {2, 23, 0, -1},   // bright off, blink kept
    {5, 31, 16, -1},  // blink
    {7, 0, 0, 7},     // reverse: 0 on 7
    {8, 0, 0, 0},     // concealed: 0 on 0
};

void Rendition(int v, int& fore, int& back) {
  if (v >= 30 && v <= 37) fore = (fore & 24) | kAnsiToPc[v - 30];
  if (v >= 40 && v <= 47) back = kAnsiToPc[v - 40];
  for (const RenditionRule& r : kRenditions) {
    if (r.number != v) continue;
    fore = (fore & r.foreAnd) | r.foreOr;
    if (r.back >= 0) back = r.back;
  }
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The leading number of a parameter text, 0 when there is none.
int Value(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  int n = 0;
  for (; i < text.size() && IsDigit(text[i]); ++i) n = std::min(1000000, n * 10 + (text[i] - '0'));
  return n;
}

// The line without the CR LF (or lone CR or LF) its caller ended it with.
std::string_view Body(std::string_view text) {
  if (text.ends_with("\r\n")) return text.substr(0, text.size() - 2);
  if (text.ends_with('\r') || text.ends_with('\n')) return text.substr(0, text.size() - 1);
  return text;
}

}  // namespace

TextOutputHooks HooksFor(Ui& ui, std::function<void()> blanker) {
  TextOutputHooks hooks;
  hooks.getKey = [&ui](int limit) { return ui.GetKey(limit, false); };
  hooks.hiTone = [&ui] { ui.HiTone(); };
  hooks.blanker = std::move(blanker);
  // Called inside ANSIprint's handler, so without a reporter the failure goes on up.
  hooks.reportError = [&ui](int number, std::string_view source) {
    if (!ui.onError) throw;
    ui.onError(number, source);
  };
  return hooks;
}

void ReadColors(common::ProgramSettings& settings) {
  settings.COLOR = common::kDefaultColors;
  settings.PALETTE = common::kDefaultPalette;
}

void SetPalette(Terminal& terminal, const PaletteTable& palette) {
  for (int i = 0; i < 16; ++i) {
    const common::PaletteEntry& e = palette[static_cast<size_t>(i)];
    try {
      terminal.SetPalette(i, e.red, e.green, e.blue);
    } catch (const common::RunError& error) {
      if (error.number() != 5) throw;  // a value the display refuses: next register
    }
  }
}

bool UsingVGA(const common::ViewerState& viewer) {
  return (viewer.linesInEffect == 30 || viewer.linesInEffect == 60) && viewer.highResAvailable;
}

void ApplyColors(Screen& screen, const common::ViewerState& viewer, int fore, int back) {
  if (UsingVGA(viewer)) {
    screen.SetColor(fore > 15 ? fore - 16 : fore, 0);
  } else {
    screen.SetColor(fore, back);
  }
}

void ScrReset(Screen& screen, common::ViewerState& viewer) {
  viewer.linesInEffect = 25;
  screen.SetRows(25);
  screen.SetColor(15, 0);
  screen.Clear(Attr(15, 0));
}

void FitLineModes(common::ViewerState& viewer, int rows) {
  if (viewer.noHighRes) return;
  for (size_t k = 1; k < common::kLineCounts.size(); ++k)
    viewer.lineModes[k] = rows >= common::kLineCounts[k] ? common::kLineCounts[k] : 0;
  viewer.highResAvailable = std::any_of(viewer.lineModes.begin() + 1, viewer.lineModes.end(),
                                        [](uint8_t v) { return v != 0; });
  if (viewer.screenLines <= rows) return;
  int best = 25;
  for (const uint8_t mode : viewer.lineModes)
    if (mode <= rows) best = std::max<int>(best, mode);
  viewer.screenLines = best;
}

struct TextOutput::Line {
  std::string_view text;
  size_t at = 0;
  bool inEscape = false;
  std::string collected;
  bool stopped = false;  // a page pause timed out
};

TextOutput::TextOutput(Screen& screen, Sound& sound, MusicPlayer& music,
                       const common::ProgramSettings& settings, common::ViewerState& viewer,
                       TextOutputHooks hooks)
    : screen_(screen),
      sound_(sound),
      music_(music),
      settings_(settings),
      viewer_(viewer),
      hooks_(std::move(hooks)) {}

void TextOutput::WWIVcolor(int n) {
  if (n < 0 || n > 9) return;
  const uint8_t a = settings_.COLOR[static_cast<size_t>(n)];
  state_.backColor = (a & 112) / 16;
  state_.foreColor = (a & 15) + (a > 127 ? 16 : 0);
  Apply();
}

void TextOutput::ANSIprint(std::string_view text) {
  state_.movedCursor = state_.savedOrRestored = false;
  state_.crAdvanced = state_.heartColorUsed = false;
  state_.pauseTimedOut = false;
  music_.SetForeground(true);
  if (N() > 1 && screen_.textRows() != N() - 1) screen_.SetTextRows(N() - 1);
  Move(state_.cursorRow, state_.cursorCol);
  Apply();
  Line line;
  line.text = text;
  try {
    Interpret(line);
  } catch (const common::RunError& error) {
    music_.SetForeground(false);
    if (!hooks_.reportError) throw;
    hooks_.reportError(error.number(), "ANSIprint");
  }
  music_.SetForeground(false);
  if (!state_.savedOrRestored) {
    state_.savedRow = state_.cursorRow;
    state_.savedCol = state_.cursorCol;
  }
}

void TextOutput::Interpret(Line& line) {
  while (line.at < line.text.size() && !line.stopped) {
    const auto c = static_cast<uint8_t>(line.text[line.at++]);
    if (line.inEscape) {
      EscapeCharacter(line, c);
    } else {
      Character(line, c);
    }
    state_.cursorRow = screen_.cursorRow();
    state_.cursorCol = screen_.cursorCol();
  }
}

void TextOutput::Character(Line& line, uint8_t c) {
  switch (c) {
    case 9:
      if (!state_.suppressOutput) Tab();
      return;
    case 10:
    case 11:
    case 28:
    case 30:
    case 31:
      return;
    case 3:
      return HeartCode(line);
    case 7:
      if (settings_.SOUND) sound_.Tone(1250, 2);
      return;
    case 8:
    case 29:
      if (state_.cursorRow <= N() - 1) Move(state_.cursorRow, std::max(1, state_.cursorCol - 1));
      return;
    case 12:
      line.stopped = !ClearTextArea();
      return;
    case 13:
      if (!state_.suppressOutput) CarriageReturn(line);
      return;
    case 27:
      line.inEscape = true;
      line.collected.clear();
      return;
    case '|':
      if (!PipeCode(line)) Place(c);
      return;
    default:
      Place(c);
  }
}

void TextOutput::HeartCode(Line& line) {
  if (line.at >= line.text.size()) return Place(3);
  const int d = static_cast<uint8_t>(line.text[line.at++]) - 48;
  state_.heartColorUsed = d >= 0 && d <= 9;
  if (state_.heartColorUsed) WWIVcolor(d);
}

// |00..|15 foreground, |16..|23 background, |B0..|B7 background, and on a WWIV 5 board
// |#0..|#9, the user colour as heart code n gives it; false when no match.
bool TextOutput::PipeCode(Line& line) {
  const std::string_view rest = line.text.substr(line.at);
  if (viewer_.boardKind == common::BoardKind::Wwiv5 && rest.size() >= 2 && rest[0] == '#' &&
      IsDigit(rest[1])) {
    line.at += 2;
    state_.heartColorUsed = true;
    WWIVcolor(rest[1] - '0');
    return true;
  }
  size_t count = 0;
  while (count < 2 && count < rest.size() &&
         (IsDigit(rest[count]) || rest[count] == 'B' || rest[count] == 'b')) {
    ++count;
  }
  if (count != 2) return false;
  const char a = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[0])));
  const char b = static_cast<char>(std::toupper(static_cast<unsigned char>(rest[1])));
  if (IsDigit(a) && IsDigit(b)) {
    const int v = (a - '0') * 10 + (b - '0');
    if (v > 23) return false;
    (v <= 15 ? state_.foreColor : state_.backColor) = v <= 15 ? v : v - 16;
  } else if (a == 'B' && b >= '0' && b <= '7') {
    state_.backColor = b - '0';
  } else {
    return false;
  }
  Apply();
  line.at += 2;
  return true;
}

void TextOutput::EscapeCharacter(Line& line, uint8_t c) {
  std::string& seq = line.collected;
  if (seq.starts_with("[M")) {
    if (c == kMusicEnd) {
      line.inEscape = false;
      if (settings_.SOUND && seq.size() > 3) PlayMusic(std::string_view(seq).substr(3));
      seq.clear();
    } else if (kMusicCharacters.find(static_cast<char>(c)) != std::string_view::npos) {
      seq.push_back(static_cast<char>(c));
    }
    return;
  }
  if (kFinalLetters.find(static_cast<char>(c)) == std::string_view::npos) {
    seq.push_back(static_cast<char>(c));
    return;
  }
  line.inEscape = false;
  const std::string params = seq.empty() ? std::string() : seq.substr(1);
  Execute(line, static_cast<char>(c), params);
}

void TextOutput::Execute(Line& line, char letter, std::string_view params) {
  if (std::string_view("ABHfu").find(letter) != std::string_view::npos) state_.movedCursor = true;
  if (letter == 's' || letter == 'u') state_.savedOrRestored = true;
  const int n = std::max(1, Value(params));
  const int row = state_.cursorRow, col = state_.cursorCol;
  switch (letter) {
    case 'A':
      if (row - n > 0) Move(row - n, col);
      return;
    case 'B':
      if (row + n <= N()) Move(row + n, col);
      return;
    case 'C':
      if (col + n <= kColumns) Move(row, col + n);
      return;
    case 'D':
      if (col - n > 0) Move(row, col - n);
      return;
    case 'H':
    case 'f': {
      const size_t semi = params.find(';');
      const int r = Value(params.substr(0, semi));
      const int k = semi == std::string_view::npos ? col : Value(params.substr(semi + 1));
      if (r >= 1 && r <= N() && k >= 1 && k <= kColumns) Move(r, k);
      return;
    }
    case 'J':
      line.stopped = !ClearTextArea();
      return;
    case 'K':
      if (row <= N()) Move(row, col);
      if (row < N()) screen_.Fill(row, col, kColumns - col, ' ', screen_.attr());
      return;
    case 'm':
      return GraphicRendition(params);
    case 's':
      state_.savedRow = row;
      state_.savedCol = col;
      return;
    case 'u':
      if (state_.savedRow >= 1 && state_.savedRow <= N() && state_.savedCol >= 1 &&
          state_.savedCol <= kColumns) {
        Move(state_.savedRow, state_.savedCol);
      }
      return;
    default:
      return;
  }
}

void TextOutput::GraphicRendition(std::string_view params) {
  if (params.empty()) return;
  int& fore = state_.foreColor;
  int& back = state_.backColor;
  while (!params.empty()) {
    Rendition(Value(params), fore, back);
    const size_t semi = params.find(';');
    params = semi == std::string_view::npos ? std::string_view() : params.substr(semi + 1);
  }
  if (UsingVGA(viewer_)) fore %= 16;
  Apply();
}

void TextOutput::PlayMusic(std::string_view tune) {
  try {
    music_.Play(tune);
  } catch (const common::RunError& error) {
    if (error.number() != 5) throw;
  }
}

void TextOutput::CarriageReturn(const Line& line) {
  bool advance = true;
  const std::string_view body = Body(line.text);
  if ((state_.movedCursor || state_.savedOrRestored) && body.size() >= 3 &&
      (body.ends_with("\x1b[s") || body.ends_with("\x1b[A"))) {
    advance = false;
    if (state_.savedOrRestored) {
      Move(state_.savedRow, state_.savedCol);
      state_.movedCursor = state_.cursorRow != state_.savedRow;
      state_.cursorRow = state_.savedRow;
      state_.cursorCol = state_.savedCol;
      advance = state_.savedRow < N();
    }
  }
  if (state_.cursorRow < N() && advance) {
    screen_.NewLine();
    state_.crAdvanced = true;
  }
}

// Moves to the next stop (columns 9, 17, ... 73) without writing, as terminals do; past the
// last stop it stays at column 80 rather than wrap.
void TextOutput::Tab() {
  const int stop = ((state_.cursorCol - 1) / 8 + 1) * 8 + 1;
  Move(state_.cursorRow, std::min(stop, kColumns));
}

// Keeps the bottom row free: text reaching column 80 of the last text row scrolls the
// text area, and text on the bottom row (reached by a cursor command) only moves the cursor.
void TextOutput::Place(uint8_t c) {
  if (state_.suppressOutput) return;
  const int row = state_.cursorRow, col = state_.cursorCol;
  Move(row, col);
  if (row < N()) {
    state_.usedRows = std::max(state_.usedRows, row);
    state_.drawnSinceClear = true;
  }
  if (row < N() - 1) {
    screen_.Put(row, col, c, screen_.attr());
    if (col >= kColumns) {
      Move(row + 1, 1);
      CountLine();
    } else {
      Move(row, col + 1);
    }
  } else if (row == N() - 1) {
    if (c == 10 || c == 13) return;
    screen_.Put(row, col, c, screen_.attr());
    if (col < kColumns) {
      Move(row, col + 1);
    } else {
      // Wraps like every other row, scrolling the text area: moving onto the bottom row
      // would hide everything after it until a cursor command came.
      screen_.ScrollTextArea();
      Move(row, 1);
      CountLine();
    }
  } else if (col + 1 > kColumns) {
    Move(row + 1, 1);
    CountLine();
  } else {
    Move(row, col + 1);
  }
}

bool TextOutput::ClearTextArea() {
  if (settings_.PAUSE && state_.drawnSinceClear && !PagePause()) return false;
  if (hooks_.clearing && state_.usedRows > 0) hooks_.clearing(state_.usedRows);
  state_.usedRows = 0;
  state_.drawnSinceClear = false;
  state_.pageLines = 1;
  WWIVcolor(0);
  for (int r = 1; r <= N() - 1; ++r) screen_.Fill(r, 1, kColumns, ' ', screen_.attr());
  Move(1, 1);
  return true;
}

// Lets the picture built so far be seen; false when no key came within BLANK_TIME or
// the key was ESC.
bool TextOutput::PagePause() {
  const bool vga = UsingVGA(viewer_);
  screen_.Put(N(), 4, kPauseMark, vga ? Attr(12, 0) : Attr(12 + 16, 1));
  if (!hooks_.getKey) return true;
  const std::string key = hooks_.getKey(settings_.BLANK_TIME);
  if (key.empty()) {
    if (settings_.BLANK_TIME > 0 && hooks_.blanker) hooks_.blanker();
    state_.pauseTimedOut = true;
    return false;
  }
  if (hooks_.hiTone) hooks_.hiTone();
  // ESC ends the text here as at every other pause; a text of form feeds would else
  // take one key for each.
  if (key == keys::kEsc) {
    state_.pauseTimedOut = true;
    return false;
  }
  screen_.Put(N(), 4, kPauseMark, vga ? Attr(11, 0) : Attr(11, 1));
  return true;
}

void TextOutput::Move(int row, int col) {
  screen_.MoveCursor(row, col);
}

void TextOutput::CountLine() {
  ++state_.linesTotal;
  ++state_.linesShown;
  ++state_.pageLines;
}

namespace {

bool PassesThrough(uint8_t b) {
  return b == '\r' || b == '\n' || b == '\t';
}

}  // namespace

void CPrint(std::ostream& out, std::string_view cp437, bool utf8) {
  std::string text;
  for (char ch : cp437) {
    const auto b = static_cast<uint8_t>(ch);
    if (PassesThrough(b)) {
      text.push_back(ch);
    } else if (!utf8) {
      text.push_back(AsciiFallback(b));
    } else {
      text += common::EncodeUtf8(common::Cp437ToUnicode(b == 0 ? ' ' : b));
    }
  }
  out << text;
  out.flush();
}

bool LocaleIsUtf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* v = std::getenv(name);
    if (!v || !*v) continue;
    std::string s(v);
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s.find("utf-8") != std::string::npos || s.find("utf8") != std::string::npos;
  }
  return false;
}

}  // namespace torva::screen
