/*
 * The item is drawn exactly as the viewer draws it, header box included, into an 80 x 25
 * cell grid of its own; rows leave the grid when they scroll off its top, and the rows
 * on the grid when a clear (ESC [ J, form feed) or the end of the text comes, each as one
 * line of text in the terminal's own colour sequences.  Only those sequences reach the
 * output: the item's own escape sequences are interpreted into cells or dropped, never
 * passed on, so no packet can move the cursor, change the title or write the clipboard
 * of the terminal it is read on.
 */
#include "render_command.h"

#include <iostream>

#include "common/viewer_state.h"
#include "items/item_text.h"
#include "screen/music.h"
#include "screen/screen.h"
#include "screen/sound.h"
#include "screen/text_output.h"

namespace torva::pkt {

namespace {

constexpr int kRows = 25;

class Renderer {
 public:
  Renderer(std::ostream& out, int optVal, common::BoardKind kind)
      : out_(out), utf8_(screen::LocaleIsUtf8()) {
    viewer_.boardKind = kind;  // WWIV 5's |#n colour codes
    settings_.PAUSE = true;  // a clear first lets the picture so far be written
    settings_.SOUND = false;
    settings_.OPT_LINES = true;
    settings_.OPT_VAL = optVal;
    viewer_.consoleMode = false;
    screen_.SetScrollSink([this](const screen::Screen& s) { Write(s, 1, 1); });
    screen_.SetTextRows(kRows - 1);
  }

  void Draw(packet::LoadedPacket& packet, const items::ItemText& item) {
    screen::TextOutputHooks hooks;
    hooks.getKey = [this](int) {
      Flush();
      return std::string("x");
    };
    hooks.reportError = [](int, std::string_view) {};
    screen::TextOutput text(screen_, sound_, music_, settings_, viewer_, hooks);
    text.state().pageLines = 1;
    text.state().linesTotal = item.linesTotal;
    text.WWIVcolor(0);
    const auto print = [&text](const std::string& line, bool music) {
      text.state().suppressOutput = music;
      text.ANSIprint(line);
      text.state().suppressOutput = false;
      if (text.state().heartColorUsed) text.WWIVcolor(0);
    };
    for (const std::string& line : item.box) print(line, false);
    items::DisplayLines lines(packet, item, settings_.OPT_LINES, settings_.OPT_VAL);
    items::DisplayLine line;
    while (lines.Next(line))
      if (line.shown) print(line.text, line.musicOnly);
    Flush();
  }

 private:
  // The text rows up to the last one holding anything.
  void Flush() {
    int last = 0;
    for (int r = 1; r < kRows; ++r)
      if (!screen::RowsToAnsi(screen_, r, r, false).starts_with("\n")) last = r;
    Write(screen_, 1, last);
  }
  void Write(const screen::Screen& s, int first, int last) {
    out_ << screen::RowsToAnsi(s, first, last, true, utf8_);
  }

  std::ostream& out_;
  bool utf8_;
  common::ProgramSettings settings_;
  common::ViewerState viewer_;
  screen::Screen screen_{kRows};
  screen::NullSound sound_;
  screen::MusicPlayer music_{sound_};
};

}  // namespace

int RenderItem(packet::LoadedPacket& packet, int32_t n, int optVal, std::ostream& out) {
  const items::ItemText item =
      items::ReadItemText(packet, n, {packet.ownNode(), "", packet.itemCount()});
  if (item.problem == items::TextProblem::Unreadable) {
    std::cerr << "torva-pkt: item " << n << " cannot be read\n";
    return 2;
  }
  if (item.problem != items::TextProblem::None) {
    std::cerr << "torva-pkt: item " << n << ": " << items::ProblemText(item.problem) << "\n";
    return 0;
  }
  Renderer(out, optVal, packet.boardKind()).Draw(packet, item);
  out.flush();
  return 0;
}

}  // namespace torva::pkt
