/*
 * The rows a text in the viewer has rendered and scrolled (or cleared) off the text
 * area, oldest first, so that paging back shows them again without reading or drawing
 * anything.  At most `limit` rows are kept; older ones are dropped, and the viewer draws
 * them again from the line positions it noted on the way.  Rows are numbered from 0 in
 * the order they left the screen; numbers are 64-bit, so a text of any length fits.
 */
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "screen/screen.h"

namespace torva::views {

using TextRow = std::array<screen::Cell, screen::kColumns>;

TextRow RowOf(const screen::Screen& screen, int row);

// The columns (0-based) where `word` starts in the row, ignoring ASCII case; `word` is
// in upper case, as the field editor returns it.
std::vector<int> MatchColumns(const TextRow& row, std::string_view word);

// The status bar's "shown of total" numbers in at most `room` digits together: as they
// are, or both written short ("11.9M"), never cut.
std::pair<std::string, std::string> StatusCounts(int64_t shown, int64_t total, size_t room);
// The percentage read: 100 only on the last line.
int StatusPercent(int64_t shown, int64_t total);

class TextRows {
 public:
  explicit TextRows(size_t limit) : limit_(limit > 0 ? limit : 1) {}

  void Push(const TextRow& row);
  void Clear();
  // Rows pushed so far (the number the next one gets).
  int64_t count() const { return first_ + static_cast<int64_t>(rows_.size()); }
  // The oldest row still kept.
  int64_t first() const { return first_; }
  // Row i when it is still kept, else null.
  const TextRow* At(int64_t i) const;

 private:
  size_t limit_;
  std::deque<TextRow> rows_;
  int64_t first_ = 0;
};

}  // namespace torva::views
