/*
 * Turns a list of items with unknown nodes into one summary line and a full-screen view shown in
 * pages. ShowUnknownNodes redraws its page from the list on each pass, with UnknownNodesSummary on
 * row 2 and one Row per item from row 4 down, then waits for a key. The summary numbers the items
 * that are left out, joined by Runs, but only counts the shortened lists. Between pages nothing is
 * kept but the index of the top item.
 */
#include "views/unknown_nodes.h"

#include <algorithm>
#include <string>

#include "screen/keys.h"

namespace torva::views {
namespace {

// "2, 5-9 and 12".
std::string Runs(const std::vector<int32_t>& items) {
  std::vector<std::string> runs;
  // A run grows while the next number is exactly one larger, so 2, 5, 6, 7, 12 gives "2", "5-7"
  // and "12". Numbers join only in ascending order, and a repeated number starts a new run.
  for (size_t i = 0; i < items.size();) {
    size_t j = i;
    while (j + 1 < items.size() && items[j + 1] == items[j] + 1) ++j;
    runs.push_back(std::to_string(items[i]) + (j > i ? "-" + std::to_string(items[j]) : ""));
    i = j + 1;
  }
  std::string out;
  for (size_t i = 0; i < runs.size(); ++i)
    out += (i == 0 ? "" : i + 1 == runs.size() ? " and " : ", ") + runs[i];
  return out;
}

// A row: the item, what happens to it, and as many of its unknown nodes as fit.
std::string Row(const packet::UnknownNodeItem& u) {
  std::string row = std::to_string(u.item);
  // The size test guards the subtraction, which is unsigned and would wrap for a number of more
  // than 8 digits.
  row.insert(0, row.size() < 8 ? 8 - row.size() : 0, ' ');
  row += u.whole ? "  left out       " : "  list shortened ";
  constexpr size_t kWidth = 79;
  for (size_t i = 0; i < u.removed.size(); ++i) {
    const std::string node = " @" + std::to_string(u.removed[i]);
    const std::string more = " +" + std::to_string(u.removed.size() - i) + " more";
    // While more nodes follow, room for the " +N more" note is held back, so the note still fits
    // in 79 columns when a later node does not. N counts the node that did not fit; the last node
    // needs no reserve.
    if (row.size() + node.size() + (i + 1 < u.removed.size() ? more.size() : 0) > kWidth)
      return row + more;
    row += node;
  }
  return row;
}

}  // namespace

std::string UnknownNodesSummary(const std::vector<packet::UnknownNodeItem>& items) {
  std::vector<int32_t> whole;
  size_t lists = 0;
  for (const auto& u : items) {
    if (u.whole)
      whole.push_back(u.item);
    else
      ++lists;
  }
  std::string out;
  if (!whole.empty())
    out = std::string(whole.size() == 1 ? "Item " : "Items ") + Runs(whole) +
          (whole.size() == 1 ? " is" : " are") + " left out";
  if (lists > 0)
    out += (out.empty() ? "" : "; ") + std::to_string(lists) +
           (lists == 1 ? " list is" : " lists are") + " shortened";
  return out;
}

void ShowUnknownNodes(screen::Ui& ui, const std::vector<packet::UnknownNodeItem>& items) {
  ui.Guarded("ShowUnknownNodes", [&] {
    screen::Screen& s = ui.screen();
    const int rows = s.rows();
    // Items fill rows 4 to rows - 1 and the prompt takes the last row: 25 rows show 21 items. At
    // least one per page keeps the paging moving on a tiny screen.
    const int perPage = std::max(1, rows - 4);
    for (size_t top = 0;;) {
      s.Clear();
      s.PutText(1, 1, "Unknown nodes: what the rewrite drops (DROP_BAD_NODE)",
                screen::Attr(15, 0));
      s.PutText(2, 1, UnknownNodesSummary(items).substr(0, 80), screen::Attr(14, 0));
      for (int r = 0; r < perPage && top + static_cast<size_t>(r) < items.size(); ++r)
        s.PutText(4 + r, 1, Row(items[top + static_cast<size_t>(r)]), screen::Attr(7, 0));
      const bool last = top + static_cast<size_t>(perPage) >= items.size();
      s.PutText(rows, 1, last ? "ESC or any key: back" : "Any key: more    ESC: back",
                screen::Attr(11, 0));
      s.MoveCursor(rows, 1);
      const std::string key = ui.GetKey(ui.settings().BLANK_TIME, false);
      // An empty key from GetKey leaves the view just as ESC does.
      if (key.empty() || key == screen::keys::kEsc || last) return;
      top += static_cast<size_t>(perPage);
    }
  });
}

}  // namespace torva::views
