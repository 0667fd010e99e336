/*
 * The blanker and the notices.  Waits count time as every other wait does (Ui::Since,
 * midnight included).  The blanker prefers the tallest text mode the display offers
 * (50 rows, else 43), so the box has room to wander; without high line counts it uses
 * the line count of the full-screen displays.
 */
#include "screen/blanker.h"

#include <algorithm>
#include <vector>

#include "screen/text_output.h"

namespace torva::screen {
namespace {

constexpr int kBoxWidth = 55;
constexpr int kBoxHeight = 13;
constexpr double kNoticeSeconds = 15;

}  // namespace

bool IsNotice(ImageId id) {
  return id == ImageId::kNoticeLowMem || id == ImageId::kNoticeNoHi ||
         id == ImageId::kNoticeNoHighRes || id == ImageId::kNoticeHelpMissing;
}

Notices::Notices(Ui& ui, common::ViewerState& viewer, uint32_t seed, ConsoleOut console)
    : ui_(ui), viewer_(viewer), console_(std::move(console)), random_(seed) {}

int Notices::BlankerRows() const {
  if (!viewer_.highResAvailable) return viewer_.screenLines;
  const int tallest = *std::max_element(viewer_.lineModes.begin(), viewer_.lineModes.end());
  return tallest >= 50 ? 50 : tallest >= 43 ? 43 : 25;
}

int Notices::Random(int low, int high) {
  return std::uniform_int_distribution<int>(low, std::max(low, high))(random_);
}

// Up to 5 seconds with the box on screen; true when a key ended the blanker.
bool Notices::WaitOnBox() {
  const double start = ui_.clock().SecondsSinceMidnight();
  for (;;) {
    ui_.ShowClock(false);
    const double left = kMoveSeconds - ui_.Since(start);
    if (left <= 0) return false;
    const std::string key = ui_.PollKey(left);
    if (!key.empty()) {
      ui_.HiTone();
      ui_.CheckBreak(key);
      return true;
    }
  }
}

void Notices::Blanker() {
  ui_.Guarded("Blanker", [&] {
    ui_.Bleep();
    // The box covers whatever was shown, so the caller's DrawMainScreen must repaint.
    viewer_.mainScreenShown = false;
    Screen& screen = ui_.screen();
    const int rows = BlankerRows();
    viewer_.linesInEffect = rows;
    screen.SetRows(rows);
    screen.SetColor(15, 0);
    screen.Clear(Attr(15, 0));
    screen.ShowCursor(false);
    // A window of 24 rows shows a screen of 25 without its bottom row.
    const int shown = std::min(rows, std::max(24, ui_.terminal().Rows()));
    boxCol_ = Random(1, kColumns - kBoxWidth - 1);
    boxRow_ = Random(1, shown - kBoxHeight - 1);
    for (;;) {
      DrawImage(screen, viewer_, ImageId::kBlankerBox, boxRow_, boxCol_, console_);
      if (WaitOnBox()) break;
      for (int r = boxRow_; r <= boxRow_ + kBoxHeight; ++r)
        screen.Fill(r, boxCol_, kBoxWidth, ' ', screen.attr());
      boxCol_ = Random(1, kColumns - kBoxWidth);
      boxRow_ = Random(1, shown - kBoxHeight);
    }
    ScrReset(screen, viewer_);
  });
}

void Notices::Disabled(ImageId notice, bool clock) {
  if (!IsNotice(notice)) return;
  ui_.Guarded("Disabled", [&] {
    const Image& image = GetImage(notice);
    const int top = (26 - image.height) / 2;
    const int left = (81 - image.width) / 2;
    ui_.LoTone();
    Screen& screen = ui_.screen();
    // One row and one column more than the box, as the box's callers expect.
    struct Saved {
      int row, col;
      Cell cell;
    };
    std::vector<Saved> saved;
    for (int r = top; r <= std::min(top + image.height, screen.rows()); ++r)
      for (int c = left; c <= std::min(left + image.width, kColumns); ++c)
        saved.push_back({r, c, screen.At(r, c)});
    DrawImage(screen, viewer_, notice, top, left, console_);
    ui_.Delay(kNoticeSeconds, true, clock);
    for (const Saved& s : saved) screen.Put(s.row, s.col, s.cell.ch, s.cell.attr);
    if (!saved.empty()) screen.SetAttr(saved.back().cell.attr);
  });
}

}  // namespace torva::screen
