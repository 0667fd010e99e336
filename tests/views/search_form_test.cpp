// The search form screen on the in-memory terminal: the values in their fields, the
// field editor's ESC and ENTER, help, the blanker and refused keys.
#include "views/search_form.h"

#include <gtest/gtest.h>

#include <functional>

#include "screen/keys.h"
#include "support/ui_fixture.h"

namespace torva::views {
namespace {

namespace k = screen::keys;
using search::Field;

// Help and the blanker as the test sets them; the form uses nothing else of the host.
class FormHost final : public ViewHost {
 public:
  std::function<void(const char* topic)> help;
  std::function<void()> blanker;
  void DrawMainScreen() override {}
  void DrawPanel(Panel) override {}
  void DrawImage(screen::ImageId, int, int) override {}
  void ShowStat() override {}
  void ShowPct(int, int, int, bool) override {}
  void Help(const char* topic) override {
    // An empty std::function throws when called, so a test that sets no handler gets a call that
    // does nothing.
    if (help) help(topic);
  }
  void Blanker() override {
    if (blanker) blanker();
  }
  void LowMemoryNotice() override {}
};

// Each test fills `form` or queues keys first, then calls Run, and reads the screen and `form`
// once the form has returned. Both outlive a Run, so a second one starts from the criteria the
// first left.
class SearchFormScreen : public ::testing::Test {
 protected:
  // Returns the full width of the field, trailing blanks included, so expected values must be
  // padded. Columns count from 1 and the string from 0, hence the `- 1`.
  std::string Cells(Field field) const {
    const FormPlace p = PlaceOf(field);
    return t.screen.RowText(p.row).substr(static_cast<size_t>(p.col - 1),
                                          static_cast<size_t>(p.width));
  }
  void Keys(std::initializer_list<std::string> keys) {
    for (const auto& key : keys) t.term.Push(key);
  }
  void Run() {
    // Queued behind the test's own keys, this ESC is what ends the form; keys pushed after Run
    // would come too late for it.
    t.term.Push(k::kEsc);
    SetSearch(t.ui, state, form, hooks);
  }
  test::UiFixture t;
  common::ViewerState state;
  search::SearchForm form;
  FormHost hooks;
};

TEST_F(SearchFormScreen, ShowsEveryValueInItsFieldInYellowOnBlue) {
  search::ApplyField(form, Field::MainType, "<=10");
  search::ApplyField(form, Field::MinorType, "<>100");
  search::ApplyField(form, Field::Subtype, "general");
  search::ApplyField(form, Field::From, "5@1234");
  search::ApplyField(form, Field::To, "1234");
  search::ApplyField(form, Field::Age, ">30");
  search::ApplyField(form, Field::Size, "<=32767");
  search::ApplyField(form, Field::Method, "998");
  search::ApplyField(form, Field::Text, "hello world");
  form.matchOnAll = search::kSet;
  // Set beforehand so that the check after Run shows the form itself cleared it.
  state.mainScreenShown = true;
  Run();
  EXPECT_FALSE(state.mainScreenShown);
  EXPECT_EQ(Cells(Field::MainType), "<=10");
  EXPECT_EQ(Cells(Field::MinorType), "<>100  ");
  EXPECT_EQ(Cells(Field::Subtype), "GENERAL");
  EXPECT_EQ(Cells(Field::From), "5@1234     ");
  // A system typed without a user comes back with the @ in front: 1234 reads @1234, then six
  // blanks fill the 11 cells.
  EXPECT_EQ(Cells(Field::To), "@1234      ");
  EXPECT_EQ(Cells(Field::Age), ">30  ");
  EXPECT_EQ(Cells(Field::Size), "<=32767");
  EXPECT_EQ(Cells(Field::Method), "998  ");
  EXPECT_EQ(Cells(Field::Text), "HELLO WORLD" + std::string(61, ' '));
  // Index 66 is column 67. Only `matchOnAll` was set, so row 8 reads Y while row 7 stays N.
  EXPECT_EQ(t.screen.RowText(7).substr(66, 1), "N");
  EXPECT_EQ(t.screen.RowText(8).substr(66, 1), "Y");
  for (Field f : {Field::MainType, Field::Text})
    EXPECT_EQ(t.screen.At(PlaceOf(f).row, PlaceOf(f).col).attr, screen::Attr(14, 1));
  EXPECT_NE(t.screen.RowText(2).find("S E A R C H   F O R M"), std::string::npos);
}

TEST_F(SearchFormScreen, EscInAFieldEmptiesItAndEnterThenClearsTheCriterion) {
  search::ApplyField(form, Field::Age, "5");
  // The first ESC only empties the field and ENTER accepts it empty; the ESC that Run adds then
  // leaves the form.
  Keys({"f", k::kEsc, "\r"});
  Run();
  EXPECT_EQ(form.ageTest, search::kNotSet);
  EXPECT_EQ(Cells(Field::Age), "     ");
}

TEST_F(SearchFormScreen, ANumberTooLargeForTheFieldCannotBeTypedPastItsWidth) {
  Keys({"A", "1", "2", "3", "4", "5", "\r"});  // the field holds four characters: 1234
  Run();
  EXPECT_EQ(form.mainTypeTest, search::kNotSet);  // 1234 is outside 1..64
  Keys({"A", "x", "6", "4", "\r"});               // x is not a character the field takes
  Run();
  EXPECT_EQ(form.mainType, 64);
}

TEST_F(SearchFormScreen, HelpBlankerAndRefusedKeys) {
  std::vector<std::string> topics;
  int blanked = 0;
  hooks.help = [&](const char* topic) {
    // Wiping the screen here and in the blanker makes the title check at the end prove a redraw.
    topics.emplace_back(topic);
    t.screen.Clear();
  };
  hooks.blanker = [&] {
    ++blanked;
    t.screen.Clear();
  };
  t.settings.BLANK_TIME = 10;
  // One more than BLANK_TIME, and ahead of the keys, so the blanker runs exactly once.
  t.term.PushPause(11);
  Keys({"?", k::kF1, "Q", "5"});
  // Counted before Run so that only the form's own tones enter the difference: one each for Q and
  // 5.
  const int before = t.sound.Heard(125);
  Run();
  EXPECT_EQ(topics, (std::vector<std::string>{"SF", "SF"}));
  EXPECT_EQ(blanked, 1);
  EXPECT_EQ(t.sound.Heard(125) - before, 2);
  EXPECT_NE(t.screen.RowText(2).find("S E A R C H   F O R M"), std::string::npos);  // drawn again
}

}  // namespace
}  // namespace torva::views
