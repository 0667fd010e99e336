// IsMatch and DoSearch over small packets built in the test.
#include "search/matching.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "common/dates.h"
#include "packet/editing.h"
#include "support/packet_fixture.h"

namespace torva::search {
namespace {

using demo::PacketBuilder;
using packet::ItemHeader;

// Checks which items a search form picks and in what order DoSearch visits them. A test adds items
// to b and has them written and loaded before it searches; Matches then gives one flag per item,
// in packet order. It asks both IsMatch, item by item, and a Matcher sweep over the loaded packet,
// so one expectation covers both paths. The TextCriterion tests leave the packet out and hand
// Matcher::Test a header and a byte source in memory, which suits long and random texts.
class MatchingTest : public test::PacketTest {
 protected:
  uint32_t Now() const { return common::Stamp(clock); }
  ItemHeader Item(uint16_t mainType, uint16_t minorType = 0) {
    return PacketBuilder::Header(mainType, minorType, Now());
  }
  void LoadBuilt() {
    Write(b);
    ASSERT_TRUE(Load());
  }
  // Whether each item matches, in order, through IsMatch and through the sweep, which
  // must agree.
  std::vector<bool> Matches(const SearchForm& form) {
    // swept starts at full length and all false because the sweep reports only the matches; an
    // item it passes over has to keep its false.
    std::vector<bool> one, swept(static_cast<size_t>(loaded.itemCount()), false);
    for (int32_t n = 1; n <= loaded.itemCount(); ++n)
      one.push_back(IsMatch(form, loaded, n) == Match::Yes);
    Matcher m(form, Now());
    EXPECT_TRUE(
        m.ForEachMatch(loaded, [&](int32_t n) { swept[static_cast<size_t>(n - 1)] = true; }));
    EXPECT_EQ(one, swept);
    return one;
  }
  static SearchForm Form(std::initializer_list<std::pair<Field, const char*>> fields,
                         bool all = false, bool deleted = false) {
    SearchForm f;
    // A text that ApplyField does not take as a criterion fails the test here, rather than leaving
    // a form that quietly searches for less.
    for (const auto& [field, text] : fields) EXPECT_EQ(ApplyField(f, field, text), Applied::Set);
    f.matchOnAll = all ? kSet : 0;
    f.includeDeleted = deleted ? kSet : 0;
    return f;
  }
  PacketBuilder b;
};

TEST_F(MatchingTest, MainTypeAtMostTenInEitherMode) {
  for (uint16_t t : {2, 10, 26}) b.AddItem(Item(t), "x");
  LoadBuilt();
  for (bool all : {false, true})
    EXPECT_EQ(Matches(Form({{Field::MainType, "<=10"}}, all)),
              (std::vector<bool>{true, true, false}));
}

TEST_F(MatchingTest, MatchOnAllNeedsEveryCriterionAndAnyOneIsEnoughWithout) {
  ItemHeader fromOne = Item(2);
  fromOne.fromUser = 1;
  fromOne.fromSystem = 5;
  ItemHeader fromTwo = fromOne;
  fromTwo.fromUser = 2;
  b.AddItem(fromOne, "x");
  b.AddItem(fromTwo, "x");
  b.AddItem(Item(7), "Hi, would you say hello to Bob?");
  b.AddItem(Item(7), "nothing here");
  LoadBuilt();
  EXPECT_EQ(Matches(Form({{Field::MainType, "2"}, {Field::From, "1@5"}}, true)),
            (std::vector<bool>{true, false, false, false}));
  // Items 1 and 2 pass on their type, item 3 on its text alone; item 4 has neither.
  EXPECT_EQ(Matches(Form({{Field::MainType, "2"}, {Field::Text, "HELLO"}}, false)),
            (std::vector<bool>{true, true, true, false}));
  EXPECT_EQ(Matches(Form({{Field::From, "@5"}})), (std::vector<bool>{true, true, false, false}));
}

TEST_F(MatchingTest, DeletedItemsOnlyWithIncludeDeletedAndWithoutTheirLostCriteria) {
  ItemHeader gone = Item(packet::kDeletedType);
  b.AddItem(gone, "SAY HELLO");
  b.AddItem(Item(2), "say hello");
  b.AddItem(Item(3), "say hello");
  LoadBuilt();
  const auto form = [](bool deleted) {
    return Form({{Field::MainType, "2"}, {Field::Text, "HELLO"}}, true, deleted);
  };
  EXPECT_EQ(Matches(form(false)), (std::vector<bool>{false, true, false}));
  // The original main type is lost on deletion, so that criterion is left out for item 1 and its
  // text decides; item 3 still fails on its type.
  EXPECT_EQ(Matches(form(true)), (std::vector<bool>{true, true, false}));
  // With only criteria a deleted item no longer carries, nothing is left to meet.
  EXPECT_EQ(Matches(Form({{Field::MainType, "<=64"}}, true, true)),
            (std::vector<bool>{false, true, true}));
  EXPECT_EQ(Matches(Form({{Field::MainType, "<=64"}}, false, true)),
            (std::vector<bool>{false, true, true}));
}

TEST_F(MatchingTest, AgeInWholeDays) {
  for (int hours : {23, 24, 36, 47, 48}) {
    ItemHeader h = Item(2);
    // Ages round down: 23 hours are 0 days, 24 to 47 hours are 1 day and 48 hours are 2.
    h.date = Now() - static_cast<uint32_t>(hours) * 3600;
    b.AddItem(h, "x");
  }
  LoadBuilt();
  EXPECT_EQ(Matches(Form({{Field::Age, "1"}})),
            (std::vector<bool>{false, true, true, true, false}));
  EXPECT_EQ(Matches(Form({{Field::Age, "0"}})),
            (std::vector<bool>{true, false, false, false, false}));
  EXPECT_EQ(Matches(Form({{Field::Age, ">=2"}})),
            (std::vector<bool>{false, false, false, false, true}));
}

TEST_F(MatchingTest, ToLooksThroughTheDestinationListInOrder) {
  const uint16_t list[] = {7, 5, 9};
  ItemHeader listed = Item(3);
  listed.toSystem = 0;
  listed.toUser = 0;
  b.AddItem(listed, "GENERAL\0text", list);
  ItemHeader single = Item(2);
  single.toSystem = 5;
  single.toUser = 3;
  b.AddItem(single, "x");
  b.AddItem(Item(2), "x");  // to @2
  LoadBuilt();
  EXPECT_EQ(Matches(Form({{Field::To, "@5"}})), (std::vector<bool>{true, true, false}));
  // The list holds systems without users, so its entry 5 cannot meet 3@5; only the second item,
  // addressed to user 3, fits.
  EXPECT_EQ(Matches(Form({{Field::To, "3@5"}})), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(Matches(Form({{Field::To, "@9"}})), (std::vector<bool>{true, false, false}));
}

TEST_F(MatchingTest, SubtypeSizeMethodAndMinorType) {
  // The length is given because the text holds a zero byte: 7 + 1 + 5 = 13 bytes, which the Size
  // criteria below count in full.
  const std::string post("GENERAL\0Hello", 13);
  b.AddItem(Item(26), post);
  ItemHeader packed = Item(2);
  packed.method = 1;
  b.AddItem(packed, std::string(40, 'a'));
  b.AddItem(Item(3, 4), "y");
  LoadBuilt();
  // For type 26 the subtype is the name before the zero byte, compared without regard to case; for
  // the type 3 item it is the minor type number.
  EXPECT_EQ(Matches(Form({{Field::Subtype, "general"}})), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Matches(Form({{Field::Subtype, "4"}})), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(Matches(Form({{Field::Size, ">13"}})), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(Matches(Form({{Field::Size, "13"}})), (std::vector<bool>{true, false, false}));
  EXPECT_EQ(Matches(Form({{Field::Method, "<>0"}})), (std::vector<bool>{false, true, false}));
  EXPECT_EQ(Matches(Form({{Field::MinorType, "4"}})), (std::vector<bool>{false, false, true}));
}

TEST_F(MatchingTest, TextIgnoresCaseAndFindsTheWordAnywhere) {
  b.AddItem(Item(2), "hello");        // the whole text
  b.AddItem(Item(2), "   xx HeLLo");  // at the very end
  b.AddItem(Item(2), "HELL O");
  // The last of the 5000 h's begins the word; a search that skips too far ahead after a failed
  // partial match would miss it.
  b.AddItem(Item(2), std::string(5000, 'h') + "ello");
  b.AddItem(Item(2), "");
  LoadBuilt();
  EXPECT_EQ(Matches(Form({{Field::Text, "hello"}})),
            (std::vector<bool>{true, true, false, true, false}));
}

// Item text held in memory at position 1.
class MemoryText final : public ByteSource {
 public:
  // Keeps a reference, not a copy, so the string must outlive this object.
  explicit MemoryText(const std::string& text) : text_(text) {}
  size_t Read(int64_t position, uint8_t* out, size_t count) override {
    // Positions count from 1. With a text of 10 bytes, a request for 5 at position 8 starts at
    // offset 7 and gets the 3 bytes left; a position past the end gets 0.
    const size_t from = static_cast<size_t>(position - 1);
    const size_t n = from >= text_.size() ? 0 : std::min(count, text_.size() - from);
    std::memcpy(out, text_.data() + from, n);
    return n;
  }

 private:
  const std::string& text_;
};

TEST(TextCriterion, AgreesWithAPlainCaseFoldedSearch) {
  // Letters of both cases, the bytes one bit 5 away from letters ("@", "`", "[", "{"),
  // blanks and bytes above 127, which never fold.
  const std::string alphabet = "aAbBzZ@`[{ \xe1\xc1";
  // Folds a to z alone, by 32. Clearing bit 5 of every byte instead would also turn "`" into "@"
  // and "{" into "[", and find matches that are none.
  const auto fold = [](std::string t) {
    for (char& c : t)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return t;
  };
  std::mt19937 rng(7);
  const auto random = [&](size_t n) {
    std::string t;
    for (size_t i = 0; i < n; ++i) t += alphabet[rng() % alphabet.size()];
    return t;
  };
  int found = 0;
  for (int round = 0; round < 4000; ++round) {
    const std::string text = random(rng() % 40);
    SearchForm form;
    if (ApplyField(form, Field::Text, random(1 + rng() % 9)) != Applied::Set) continue;
    ItemHeader h = PacketBuilder::Header(2);
    h.length = static_cast<int32_t>(text.size());
    MemoryText bytes(text);
    Matcher m(form, 0);
    // Only the text is folded here; form.text is used as ApplyField stored it, which must be in
    // upper case.
    const bool expected = fold(text).find(form.text) != std::string::npos;
    found += expected;
    ASSERT_EQ(m.Test(h, {}, 1, bytes), expected)
        << "text '" << text << "' needle '" << form.text << "'";
  }
  // Guards against a run in which hardly any needle occurs, where a matcher that says no each time
  // would pass.
  EXPECT_GT(found, 100);
}

TEST(TextCriterion, OnADosBoardTextsAbove32767BytesNeverMatch) {
  SearchForm form;
  ApplyField(form, Field::Text, "HELLO");
  Matcher m(form, 0);
  for (const auto& [length, matches] : {std::pair{32767, true}, std::pair{32768, false}}) {
    // The word fills the last five bytes, so it is found only if the text is searched to its very
    // end; 32767 is the largest signed 16-bit number.
    const std::string text = std::string(static_cast<size_t>(length) - 5, 'x') + "hello";
    ItemHeader h = PacketBuilder::Header(2);
    h.length = length;
    MemoryText bytes(text);
    EXPECT_EQ(m.Test(h, {}, 1, bytes), matches) << length;
    EXPECT_EQ(m.Test(h, {}, 1, bytes, common::BoardKind::Wwiv5), true) << length;
  }
}

// The text is read a bounded chunk at a time; a match across a chunk's end is found.
TEST(TextCriterion, OnAWwivFiveBoardTheWholeTextIsSearchedInBoundedReads) {
  class Counted final : public ByteSource {
   public:
    explicit Counted(const std::string& text) : text_(text) {}
    size_t Read(int64_t position, uint8_t* out, size_t count) override {
      largest = std::max(largest, count);
      return text_.Read(position, out, count);
    }
    size_t largest = 0;

   private:
    MemoryText text_;
  };
  SearchForm form;
  ApplyField(form, Field::Text, "HELLO");
  Matcher m(form, 0);
  constexpr size_t kChunk = 64 * 1024, kLength = 1 << 20;
  std::vector<size_t> places = {0, kLength - 5};
  // Starts from 65528 to 65537: those from 65532 to 65535 split the word over the end of the first
  // 64 KiB.
  for (size_t at = kChunk - 8; at <= kChunk + 1; ++at) places.push_back(at);
  // If four bytes are carried over from chunk to chunk, the second one ends at 131068 instead of
  // 131072; starts from 131060 to 131070 straddle either end.
  for (size_t at = 2 * kChunk - 12; at <= 2 * kChunk - 2; ++at) places.push_back(at);
  ItemHeader h = PacketBuilder::Header(2);
  h.length = static_cast<int32_t>(kLength);
  for (const size_t at : places) {
    std::string text(kLength, 'x');
    text.replace(at, 5, "hElLo");
    Counted bytes(text);
    EXPECT_TRUE(m.Test(h, {}, 1, bytes, common::BoardKind::Wwiv5)) << at;
    EXPECT_LE(bytes.largest, kChunk) << at;
    EXPECT_FALSE(m.Test(h, {}, 1, bytes)) << at;
  }
  // "HELL" at a chunk's end and "O" far away are no match; nor is a text cut short
  // by the end of the file before the word.
  std::string text(kLength, 'x');
  text.replace(kChunk - 4, 4, "hell");
  text[kChunk + 100] = 'o';
  MemoryText apart(text);
  EXPECT_FALSE(m.Test(h, {}, 1, apart, common::BoardKind::Wwiv5));
  // The header still promises 1 MiB but the bytes stop at 192 KiB, so the search has to end when
  // the source runs dry.
  const std::string cut = std::string(3 * kChunk, 'x');
  MemoryText shorter(cut);
  EXPECT_FALSE(m.Test(h, {}, 1, shorter, common::BoardKind::Wwiv5));
}

TEST_F(MatchingTest, ADeletedItemsSizeCountsItsFoldedList) {
  const uint16_t list[] = {3, 4};
  ItemHeader h = Item(3);
  h.toSystem = 0;
  b.AddItem(h, std::string(10, 'a'), list);
  LoadBuilt();
  ASSERT_EQ(packet::DeleteItem(loaded, 1, 1), 1);
  // Ten bytes of text and two list entries of 2 bytes each make 14.
  EXPECT_EQ(Matches(Form({{Field::Size, "14"}}, false, true)), (std::vector<bool>{true}));
}

TEST_F(MatchingTest, ADryRunsRepairsAreSeenByTheSweepToo) {
  b.AddItem(Item(2), "hello");
  b.AddFill(40);  // unreadable bytes: recovery puts a deleted placeholder over them
  b.AddItem(Item(3), "hello");
  Write(b);
  packet::ScanOptions options;
  options.dryRun = true;
  ASSERT_TRUE(Load(options));
  ASSERT_FALSE(loaded.overlayWrites().empty());
  ASSERT_EQ(loaded.itemCount(), 3);
  EXPECT_EQ(Matches(Form({{Field::Size, ">=5"}}, false, true)),
            (std::vector<bool>{true, true, true}));
  // The placeholder is longer than 5, so it passes the form above and fails this one; a sweep that
  // read the file alone would find fill bytes where its header belongs.
  EXPECT_EQ(Matches(Form({{Field::Size, "5"}}, false, true)),
            (std::vector<bool>{true, false, true}));
  EXPECT_EQ(FileBytes(), b.bytes());  // and nothing was written
}

TEST_F(MatchingTest, DoSearchWrapsBothWaysAndTestsTheCurrentItemLast) {
  for (uint16_t t : {2, 3, 2, 3}) b.AddItem(Item(t), "x");
  LoadBuilt();
  const SearchForm twos = Form({{Field::MainType, "2"}});
  std::vector<int32_t> shown;
  SearchHooks hooks;
  hooks.showItem = [&](int32_t n) { shown.push_back(n); };
  EXPECT_EQ(DoSearch(twos, loaded, 4, Direction::Forward, true, hooks), 1);
  EXPECT_EQ(DoSearch(twos, loaded, 1, Direction::Backward, true, hooks), 3);
  // Item 1 has type 2 itself, but the search begins with the next item and so reaches 3 first.
  EXPECT_EQ(DoSearch(twos, loaded, 1, Direction::Forward, true, hooks), 3);
  EXPECT_EQ(shown, (std::vector<int32_t>{1, 3, 3}));
  EXPECT_TRUE(io.Saw("Match found!"));
  const SearchForm fours = Form({{Field::MainType, "4"}});
  EXPECT_EQ(DoSearch(fours, loaded, 2, Direction::Forward, true, hooks), kNoMatch);
  // The only match is the current item: it is found, last.
  const SearchForm threes = Form({{Field::MainType, "3"}, {Field::Size, "1"}}, true);
  // Going back from 4, item 3 fails on its type and item 2 meets both criteria, before the turn of
  // item 4 comes.
  EXPECT_EQ(DoSearch(threes, loaded, 4, Direction::Backward, true, hooks), 2);
}

TEST_F(MatchingTest, DoSearchProgressAndItsRefusals) {
  for (int i = 0; i < 5; ++i) b.AddItem(Item(2), "x");
  LoadBuilt();
  std::vector<std::pair<int32_t, int>> progress;
  int mainScreens = 0;
  SearchHooks hooks;
  hooks.progress = [&](int32_t n, int p) { progress.emplace_back(n, p); };
  hooks.showMainScreen = [&] { ++mainScreens; };
  EXPECT_EQ(DoSearch(Form({{Field::MainType, "9"}}), loaded, 2, Direction::Forward, false, hooks),
            kNoMatch);
  // The percentage is the item's place in the packet, not the share of work done: item 3 of 5
  // gives 60 although it is tested first.
  EXPECT_EQ(progress,
            (std::vector<std::pair<int32_t, int>>{{3, 60}, {4, 80}, {5, 100}, {1, 20}, {2, 40}}));
  EXPECT_EQ(mainScreens, 0);

  EXPECT_EQ(DoSearch(SearchForm{}, loaded, 2, Direction::Forward, false, hooks), kNoCriteria);
  EXPECT_EQ(mainScreens, 1);
  EXPECT_TRUE(io.Saw("1c|No search criteria set - use F10 to define"));
  EXPECT_TRUE(io.Saw("2c|Press any key..."));
  EXPECT_EQ(io.delays.back(), 5);

  loaded.Close();
  EXPECT_EQ(DoSearch(Form({{Field::MainType, "9"}}), loaded, 2, Direction::Forward, false, hooks),
            kUnreadable);
  EXPECT_TRUE(io.Saw("1c|Error: Unable to read packet!"));
  EXPECT_EQ(io.delays.back(), 15);
  // The count runs on from the refusal before: each of the two refusals shows the main screen
  // once, while the fruitless search above did not.
  EXPECT_EQ(mainScreens, 2);
}

}  // namespace
}  // namespace torva::search
