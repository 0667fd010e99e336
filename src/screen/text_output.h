/*
 * Colour text output.  TextOutput draws item text into the Screen the way the PC did:
 * WWIV heart codes (character 3 and a digit: colour table entry), pipe codes (|00..|23,
 * |B0..|B7), a subset of ANSI escape sequences with their collecting rule, ANSI music,
 * TAB to the next stop of 8 columns, and the CR and placement rules that keep the
 * bottom row (the viewer's status bar) free of text.  TextOutputState carries cursor,
 * colours, saved position and the viewer's line counters from one line to the next; the
 * per-line flags are reset by every ANSIprint.
 *
 * The screen mode is ViewerState::linesInEffect: rows 1 .. N-1 are the text area,
 * row N the status bar.  In the graphics text mode (30 or 60 rows with the high
 * resolution available) only foreground colours 0..15 show: no background, no blink.
 *
 * Nothing is written to the real terminal here; the console phase goes through CPrint,
 * which converts CP437 to the locale's characters and never passes control bytes other
 * than line ends and tabs.
 */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <ostream>
#include <string>
#include <string_view>

#include "common/settings.h"
#include "common/viewer_state.h"
#include "screen/music.h"
#include "screen/screen.h"
#include "screen/sound.h"
#include "screen/terminal.h"
#include "screen/ui.h"

namespace torva::screen {

using ColorTable = std::array<uint8_t, 10>;
using PaletteTable = std::array<common::PaletteEntry, 16>;

struct TextOutputState {
  int foreColor = 15;  // 0..31 (16 = blink)
  int backColor = 0;   // 0..7
  int cursorRow = 1, cursorCol = 1;
  int savedRow = 1, savedCol = 1;
  bool movedCursor = false;
  bool savedOrRestored = false;
  bool crAdvanced = false;
  bool heartColorUsed = false;
  bool suppressOutput = false;
  int32_t linesTotal = 0, linesShown = 0, pageLines = 0;
  // The page pause of a clear ended the text (no key in time, or ESC) and the rest of the
  // line was left undrawn.
  bool pauseTimedOut = false;
  // The bottom-most text row written since the text area was last cleared.
  int usedRows = 0;
  // Something was drawn since the last clear, so the clear's page pause has a picture to
  // show; a clear of an empty page goes on at once.  The viewer lets its header box count
  // as nothing, so art that begins by clearing shows its first screenful at once.
  bool drawnSinceClear = false;
};

// What the page pause of a clear needs from the prompts and the blanker.
struct TextOutputHooks {
  std::function<std::string(int limitSeconds)> getKey;  // GetKey without the clock
  std::function<void()> hiTone;
  std::function<void()> blanker;
  // Failures the output does not handle itself (ReportError); rethrown when unset.
  std::function<void(int number, std::string_view source)> reportError;
  // Called just before a clear blanks the text area, with the rows 1..usedRows that held
  // text, for output that keeps what is cleared away (the viewer's paging back).
  std::function<void(int usedRows)> clearing;
};

// The hooks on the prompts of `ui` (GetKey without the clock, HiTone, its error handler).
TextOutputHooks HooksFor(Ui& ui, std::function<void()> blanker);

// Fills the colour and palette tables (kept in the settings) with the built-in values.
void ReadColors(common::ProgramSettings& settings);
// Programs the display's 16 palette registers; a register the display refuses is skipped.
void SetPalette(Terminal& terminal, const PaletteTable& palette);
// True in the 30- and 60-row graphics text mode.
bool UsingVGA(const common::ViewerState& viewer);
// Makes f, b the screen's colours; the graphics text mode keeps only f without blink.
void ApplyColors(Screen& screen, const common::ViewerState& viewer, int fore, int back);
// 80 by 25, colours 15 on 0, cleared, cursor at row 1 column 1.
void ScrReset(Screen& screen, common::ViewerState& viewer);

// The line counts a window of `rows` rows can show now (25 always, none above it with
// /NOHI), so a window that grew offers more; a screenLines that no longer fits gives way
// to the largest that does.
void FitLineModes(common::ViewerState& viewer, int rows);

class TextOutput {
 public:
  TextOutput(Screen& screen, Sound& sound, MusicPlayer& music,
             const common::ProgramSettings& settings, common::ViewerState& viewer,
             TextOutputHooks hooks = {});

  TextOutputState& state() { return state_; }
  const TextOutputState& state() const { return state_; }

  void WWIVcolor(int n);
  void ANSIprint(std::string_view line);

 private:
  struct Line;
  void Interpret(Line& line);
  void Character(Line& line, uint8_t c);
  void HeartCode(Line& line);
  bool PipeCode(Line& line);
  void EscapeCharacter(Line& line, uint8_t c);
  void Execute(Line& line, char letter, std::string_view params);
  void GraphicRendition(std::string_view params);
  void PlayMusic(std::string_view tune);
  void CarriageReturn(const Line& line);
  void Tab();
  void Place(uint8_t c);
  bool ClearTextArea();
  bool PagePause();
  void Apply() { ApplyColors(screen_, viewer_, state_.foreColor, state_.backColor); }
  void Move(int row, int col);
  void CountLine();
  int N() const { return viewer_.linesInEffect; }

  Screen& screen_;
  Sound& sound_;
  MusicPlayer& music_;
  const common::ProgramSettings& settings_;
  common::ViewerState& viewer_;
  TextOutputHooks hooks_;
  TextOutputState state_;
};

// Console output: CP437 text to `out`, as UTF-8 or, in other locales, as ASCII.
// CR, LF and TAB pass; other control codes become their glyphs (UTF-8) or '?'.
void CPrint(std::ostream& out, std::string_view cp437, bool utf8);
// True when LC_ALL, LC_CTYPE or LANG (the first one set) names UTF-8.
bool LocaleIsUtf8();

}  // namespace torva::screen
