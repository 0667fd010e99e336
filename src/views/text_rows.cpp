/*
 * Copies screen rows, finds words in them, formats the status bar's numbers and keeps a bounded
 * queue of rows. TextRows numbers rows by adding first_ to their place in the queue, so dropping
 * old rows never renumbers the rest.
 */
#include "views/text_rows.h"

#include <algorithm>
#include <cstdio>

namespace torva::views {

namespace {

// A count in at most five characters: 119, 11.9M.
std::string Compact(int64_t n) {
  if (n < 100000) return std::to_string(n);
  static constexpr const char* kUnits = "KMGTP";
  double v = static_cast<double>(n);
  int unit = -1;
  // The limit is 999.5 because %.0f would round that up to four digits. 11900000 is divided twice
  // and prints as 11.9M.
  while (v >= 999.5 && unit < 4) {
    v /= 1000;
    ++unit;
  }
  char text[16];
  std::snprintf(text, sizeof text, v < 9.95 ? "%.2f%c" : v < 99.95 ? "%.1f%c" : "%.0f%c", v,
                kUnits[unit]);
  return text;
}

}  // namespace

std::pair<std::string, std::string> StatusCounts(int64_t shown, int64_t total, size_t room) {
  std::string a = std::to_string(shown), b = std::to_string(total);
  if (a.size() + b.size() > room) return {Compact(shown), Compact(total)};
  return {a, b};
}

int StatusPercent(int64_t shown, int64_t total) {
  if (total <= 0 || shown >= total) return 100;
  // Division truncates, so 1999 of 2000 reads 99.
  return static_cast<int>(std::clamp<int64_t>(shown * 100 / total, 0, 99));
}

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
  if (word.empty() || word.size() > row.size()) return at;
  // Overlapping matches count: AA in AAA gives 0 and 1.
  for (size_t start = 0; start + word.size() <= row.size(); ++start) {
    size_t i = 0;
    while (i < word.size() && Upper(row[start + i].ch) == static_cast<uint8_t>(word[i])) ++i;
    if (i == word.size()) at.push_back(static_cast<int>(start));
  }
  return at;
}

void TextRows::Push(const TextRow& row) {
  rows_.push_back(row);
  // With a limit of 3, the fourth push leaves first_ at 1 and count() at 4.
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
