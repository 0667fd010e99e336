/*
 * Copies screen rows, finds words in them and keeps the newest rows in a deque whose front is row
 * number first_.
 */
#include "views/text_rows.h"

namespace torva::views {

namespace {

uint8_t Upper(uint8_t c) {
  return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c;
}

}  // namespace

TextRow RowOf(const screen::Screen& screen, int row) {
  TextRow out;
  for (int c = 1; c <= screen::kColumns; ++c) out[static_cast<size_t>(c - 1)] = screen.At(row, c);
  return out;
}

std::vector<int> MatchColumns(const TextRow& row, std::string_view word) {
  std::vector<int> at;
  // An empty word would otherwise match at each column.
  if (word.empty() || word.size() > row.size()) return at;
  // Matches may overlap: "AA" in "AAA" gives 0 and 1.
  for (size_t start = 0; start + word.size() <= row.size(); ++start) {
    size_t i = 0;
    while (i < word.size() && Upper(row[start + i].ch) == static_cast<uint8_t>(word[i])) ++i;
    if (i == word.size()) at.push_back(static_cast<int>(start));
  }
  return at;
}

void TextRows::Push(const TextRow& row) {
  rows_.push_back(row);
  // With a limit of 3, the fourth push drops row 0 and first_ becomes 1, so the kept rows retain
  // their numbers.
  if (rows_.size() > limit_) {
    rows_.pop_front();
    ++first_;
  }
}

void TextRows::Clear() {
  rows_.clear();
  first_ = 0;
}

const TextRow* TextRows::At(int64_t i) const {
  if (i < first_ || i >= count()) return nullptr;
  return &rows_[static_cast<size_t>(i - first_)];
}

}  // namespace torva::views
