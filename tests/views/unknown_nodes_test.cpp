// What DROP_BAD_NODE takes from a rewrite, as F1 at ALT+C's question shows it: the
// summary line, a row per item that fits the screen's width, and paging.
#include "views/unknown_nodes.h"

#include <gtest/gtest.h>

#include "common/cp437.h"
#include "screen/keys.h"
#include "support/ui_fixture.h"

namespace torva::views {
namespace {

using packet::UnknownNodeItem;

TEST(UnknownNodes, TheSummaryNamesTheItemsLeftOutAndCountsTheShortenedLists) {
  const UnknownNodeItem out11{11, {6}, true}, out12{12, {6}, true}, out18{18, {100}, true},
      list14{14, {6}, false}, list15{15, {7}, false};
  struct Case {
    std::vector<UnknownNodeItem> items;
    std::string summary;
  };
  const Case cases[] = {
      {{out11, out12, list14, out18}, "Items 11-12 and 18 are left out; 1 list is shortened"},
      {{out11}, "Item 11 is left out"},
      {{list14, list15}, "2 lists are shortened"},
      {{out11, out12, out18, list14}, "Items 11-12 and 18 are left out; 1 list is shortened"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnknownNodesSummary(c.items), c.summary);
}

TEST(UnknownNodes, RowsFitTheScreenAndPageOnUntilTheLast) {
  test::UiFixture f;
  std::vector<UnknownNodeItem> items;
  UnknownNodeItem wide{1, {}, true};
  for (uint16_t n = 100; n < 400; ++n) wide.removed.push_back(n);
  items.push_back(wide);
  for (int32_t i = 2; i <= 30; ++i) items.push_back({i, {6}, false});
  f.term.Push(" ");  // to the second page, the last
  f.term.Push(" ");  // back
  ShowUnknownNodes(f.ui, items);
  EXPECT_EQ(f.term.pending(), 0u);
  // 21 rows to a page of 25: the second page starts at item 22 and says it is the last.
  EXPECT_EQ(common::ToUtf8(f.screen.RowText(4), true).substr(0, 40),
            "      22  list shortened  @6            ");
  EXPECT_NE(f.screen.RowText(25).find("ESC or any key: back"), std::string::npos);

  test::UiFixture g;
  g.term.Push(screen::keys::kEsc);
  ShowUnknownNodes(g.ui, items);
  const std::string first = g.screen.RowText(4);
  EXPECT_EQ(first.substr(0, 31), "       1  left out        @100 ");
  EXPECT_NE(first.find("more"), std::string::npos) << first;
  EXPECT_EQ(first.find_last_not_of(' ') + 1 <= 79, true) << first;
  EXPECT_NE(g.screen.RowText(25).find("Any key: more"), std::string::npos);
}

}  // namespace
}  // namespace torva::views
