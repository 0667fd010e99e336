// The key help screen and the extended help pages: topics of keys, "not found" wordings,
// paging, marker matching, the missing-file notice, and the help file that ships with
// the program.
#include "screen/help.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "common/cp437.h"
#include "screen/keys.h"
#include "support/screen_fixture.h"

namespace torva::screen {
namespace {

using test::ScreenFixture;

// A marker line is character 16, the topic, character 17 and then the title. The tones are the low
// one for a refusal or an error and the high one for an acknowledgement.
constexpr char kStart = 16, kEnd = 17;
constexpr double kLoHz = 125, kHiHz = 1000;

std::string Marker(std::string_view topic, std::string_view title) {
  return std::string(1, kStart) + std::string(topic) + kEnd + std::string(title);
}

// A help file from its lines, with the CR LF line ends of the format.
std::string HelpFile(const std::vector<std::string>& lines) {
  // The last line gets its CR LF too, so no line of a test file ends at the bare end of the file.
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// The base class is built first, so the ui, viewer, files and notices that help is given already
// exist. No help file is there until WriteHelp is called, which the missing-file test relies on.
struct HelpFixture : ScreenFixture {
  screen::HelpScreens help{ui, viewer, files, notices,
                           [this](std::string_view t) { console += t; }};

  // Zero keeps the blanker from starting during a scripted pause; the one test that wants it sets
  // its own time.
  HelpFixture() { settings.BLANK_TIME = 0; }
  void WriteHelp(const std::vector<std::string>& lines) {
    board.Write("TORVA.HLP", HelpFile(lines));
  }
  // The screen as it was when the n-th scripted key was taken.
  const Screen& AtKey(size_t n) const { return term.atKeys.at(n); }
  static std::string Row(const Screen& s, int row) { return common::ToUtf8(s.RowText(row), true); }
  // Looks at the heading in row 2 only, so it stays true while a box covers the middle of the
  // screen. A test that needs the box gone must check that too.
  static bool IsKeyHelp(const Screen& s) { return TextOf(s, 2, 6, 18) == "TORVA Command Keys"; }
  // The heading fills columns 3 to 19, which is why the tests look for a topic's title from column
  // 21.
  static bool IsHelpPage(const Screen& s) { return TextOf(s, 2, 3, 17) == "TORVA 2.00 Help -"; }
};

// An empty topic means the key has no help. The digits 1, 5 and 9 count as cursor pad keys but 0
// does not, and ":" shares the topic of F2.
TEST(HelpTopics, EveryKeyOfTheKeyHelpScreenHasItsTopic) {
  struct Case {
    std::string key;
    const char* topic;
  };
  const std::vector<Case> cases = {
      {keys::kHome, "CPAD"},
      {keys::kUp, "CPAD"},
      {keys::kPgUp, "CPAD"},
      {keys::kLeft, "CPAD"},
      {keys::kRight, "CPAD"},
      {keys::kEnd, "CPAD"},
      {keys::kDown, "CPAD"},
      {keys::kPgDn, "CPAD"},
      {"1", "CPAD"},
      {"5", "CPAD"},
      {"9", "CPAD"},
      {keys::Ctrl('D'), "^D"},
      {keys::Ctrl('E'), "^E"},
      {keys::Ctrl('O'), "^O"},
      {keys::Ctrl('R'), "^R"},
      {keys::Ctrl('V'), "^V"},
      {keys::kEnter, "ENTER"},
      {keys::kF1, "F1"},
      {keys::kF2, "F2"},
      {":", "F2"},
      {keys::kF10, "F10"},
      {keys::kCtrlLeft, "^ARROW"},
      {keys::kCtrlRight, "^ARROW"},
      {keys::Alt('A'), ""},
      {"0", ""},
      {"x", ""},
      {keys::Ctrl('A'), ""},
      {keys::kCtrlF5, ""},
      {keys::kEsc, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TopicOfKey(c.key), c.topic) << common::ToUtf8(c.key, true);
  // Each of these ALT keys has a topic of "@" and its letter, so ALT+W gives "@W". A is not among
  // them, in line with the empty topic expected for ALT+A above.
  for (const char letter : std::string_view("WERTUIOPSDFGKLXCVN"))
    EXPECT_EQ(TopicOfKey(keys::Alt(letter)), std::string("@") + letter) << letter;
}

// "@" is worded as ALT+ and "^" as CTRL+, in either case of letters for "^arrow". A topic with no
// wording of its own is named as it is, as XYZ shows.
TEST(HelpTopics, NotFoundWordings) {
  struct Case {
    const char* topic;
    const char* what;
  };
  static constexpr Case kCases[] = {
      {"@K", "ALT+K key!"},
      {"@Z", "ALT+Z key!"},
      {"^D", "CTRL+D key!"},
      {"^ARROW", "CTRL+ARROW keys!"},
      {"^arrow", "CTRL+ARROW keys!"},
      {"F1", "F1 key!"},
      {"F2", "F2 key!"},
      {"F10", "F10 key!"},
      {"ENTER", "ENTER key!"},
      {"CPAD", "cursor pad keys!"},
      {"SF", "search form!"},
      {"DL", "destination list screen!"},
      {"FL", "FLINK data screen!"},
      {"IL", "item list screen!"},
      {"LR", "Linker data screen!"},
      {"ND", "node data screen!"},
      {"NL", "node list screen!"},
      {"PL", "packet list screen!"},
      {"PS", "PackScan data screen!"},
      {"SI", "sub info screen!"},
      {"XYZ", "XYZ!"},
  };
  for (const Case& c : kCases)
    EXPECT_EQ(NotFoundMessage(c.topic), std::string("Error: Help not found for ") + c.what)
        << c.topic;
  for (const char* t : {"DL", "FL", "IL", "LR", "ND", "NL", "PL", "PS", "SI", "SF"})
    EXPECT_TRUE(IsScreenTopic(t)) << t;
  // The match is exact: "dl" is not a screen topic, though the help file's markers are found in
  // either case.
  for (const char* t : {"F10", "@K", "CPAD", "dl"}) EXPECT_FALSE(IsScreenTopic(t)) << t;
}

// A tab becomes one blank, colour codes go, blanks at the end go, and what is left is cut to the
// 76 columns of a page line.
TEST(HelpLine, TabsColoursWidthAndTrailingBlanks) {
  EXPECT_EQ(HelpLine(std::string(100, 'x')), std::string(76, 'x'));
  EXPECT_EQ(HelpLine("a\tb   "), "a b");
  // The literal is split because a hex escape takes every hex digit that follows: "\x033" would be
  // read as one character, not as character 3 and the digit 3.
  EXPECT_EQ(HelpLine("\x03"
                     "3Red |09blue"),
            "Red blue");
  // Leading blanks are kept and count towards the width: 70 blanks leave room for 6 of the 10
  // letters.
  EXPECT_EQ(HelpLine(std::string(70, ' ') + "abcdefghij"), std::string(70, ' ') + "abcdef");
}

TEST(ExtHelp, TopicPageWithTitleAndText) {
  HelpFixture f;
  f.WriteHelp({"lines before the first marker are ignored",
               Marker("F1", "   The key help screen   "), "First line", "\tTabbed |12coloured",
               std::string(100, 'w'), Marker("F10", "Next topic"), "not shown"});
  f.term.Push("k");
  f.help.ExtHelp("F1");
  ASSERT_EQ(f.term.atKeys.size(), 1u);
  const Screen& page = f.AtKey(0);
  EXPECT_TRUE(HelpFixture::IsHelpPage(page));
  // The blanks around the title in the marker line are gone: the text starts right at column 21
  // and blank cells follow it.
  EXPECT_EQ(ScreenFixture::TextOf(page, 2, 21, 22), "The key help screen   ");
  EXPECT_EQ(page.At(2, 21).attr, Attr(11, 1));
  EXPECT_EQ(ScreenFixture::TextOf(page, 5, 3, 12), "First line  ");
  EXPECT_EQ(page.At(5, 3).attr, Attr(15, 1));
  EXPECT_EQ(ScreenFixture::TextOf(page, 6, 3, 17), " Tabbed coloured ");
  // Seventy-six letters fill columns 3 to 78, then comes one blank and the frame in column 80, so
  // the long line was cut before it reached the frame.
  EXPECT_EQ(ScreenFixture::TextOf(page, 7, 3, 78), std::string(76, 'w') + " ║");
  EXPECT_EQ(ScreenFixture::TextOf(page, 8, 3, 9), "         ");  // the next marker ended it
  EXPECT_FALSE(f.viewer.mainScreenShown);
  // The high tone is for opening the file. The key that leaves a page adds none.
  EXPECT_EQ(f.sound.Heard(kHiHz), 1);
  EXPECT_EQ(f.sound.Heard(kLoHz), 0);
  EXPECT_TRUE(HelpFixture::IsKeyHelp(f.screen));  // not a screen topic: back to the key help
}

TEST(ExtHelp, TitleShowsItsFirstFiftyCharacters) {
  HelpFixture f;
  f.WriteHelp({Marker("ENTER", std::string(60, 'T')), "x"});
  f.term.Push("k");
  f.help.ExtHelp("ENTER");
  // Reads 51 cells, one more than the limit, so a fifty-first T would be seen.
  EXPECT_EQ(ScreenFixture::TextOf(f.AtKey(0), 2, 21, 51), std::string(50, 'T') + " ");
}

TEST(ExtHelp, FortyFiveLinesShowInThreePages) {
  HelpFixture f;
  std::vector<std::string> lines = {Marker("CPAD", "Cursor pad")};
  for (int i = 1; i <= 45; ++i) lines.push_back("Line " + std::to_string(i));
  f.WriteHelp(lines);
  // One key for each page, the last included; the check at the end that none is pending shows that
  // no key was left over.
  for (int i = 0; i < 3; ++i) f.term.Push("k");
  f.help.ExtHelp("CPAD");
  ASSERT_EQ(f.term.atKeys.size(), 3u);
  const int firstOfPage[] = {1, 21, 41};
  const int linesOnPage[] = {20, 20, 5};
  for (int p = 0; p < 3; ++p) {
    const Screen& page = f.AtKey(p);
    for (int r = 5; r <= 24; ++r) {
      const int n = firstOfPage[p] + r - 5;
      const std::string want = r - 5 < linesOnPage[p] ? "Line " + std::to_string(n) : std::string();
      EXPECT_EQ(ScreenFixture::TextOf(page, r, 3, 76), want + std::string(76 - want.size(), ' '))
          << "page " << p + 1 << " row " << r;
    }
  }
  EXPECT_EQ(f.term.pending(), 0u);
}

TEST(ExtHelp, LowerCaseMarkerIsFoundAndTheFirstMatchWins) {
  HelpFixture f;
  f.WriteHelp({Marker("@k", "Select a packet"), "from the lower-case marker",
               Marker("@K", "Second"), "not this one"});
  // ALT+K asks for "@K" while the first marker says "@k", so a match that minded case would show
  // the second topic. The next key leaves the page, and Esc leaves the key help.
  f.term.Push(keys::Alt('K'));
  f.term.Push("k");
  f.term.Push(keys::kEsc);
  f.help.Help();
  ASSERT_EQ(f.term.atKeys.size(), 3u);
  EXPECT_TRUE(HelpFixture::IsKeyHelp(f.AtKey(0)));
  EXPECT_EQ(ScreenFixture::TextOf(f.AtKey(1), 2, 21, 15), "Select a packet");
  EXPECT_EQ(ScreenFixture::TextOf(f.AtKey(1), 5, 3, 26), "from the lower-case marker");
  EXPECT_TRUE(HelpFixture::IsKeyHelp(f.AtKey(2)));
}

TEST(ExtHelp, AnyLineBeginningWithCharacter16EndsTheTopic) {
  HelpFixture f;
  // The third line starts with character 16 but has no character 17. It still ends the topic, so
  // neither it nor the line after it is shown.
  f.WriteHelp(
      {Marker("^D", "Mass delete"), "shown", std::string(1, kStart) + "not a marker", "after it"});
  f.term.Push("k");
  f.help.ExtHelp("^D");
  EXPECT_EQ(ScreenFixture::TextOf(f.AtKey(0), 5, 3, 5), "shown");
  EXPECT_EQ(ScreenFixture::TextOf(f.AtKey(0), 6, 3, 8), "        ");
}

TEST(ExtHelp, SearchFormShowsTheF10TopicAndStaysOnItsScreen) {
  HelpFixture f;
  // The file has a marker SF as well, and it must not be used: the search form's help is the text
  // under F10.
  f.WriteHelp({Marker("SF", "not this"), "no", Marker("F10", "Search form"), "the form"});
  f.term.Push("k");
  f.term.Push("k");
  f.help.ExtHelp("F10");
  // Checked between the two calls, since both show the same text and differ only in what they
  // leave behind. F10 goes back to the key help, while SF leaves its page on the screen.
  EXPECT_TRUE(HelpFixture::IsKeyHelp(f.screen));
  f.help.ExtHelp("SF");
  for (size_t n = 0; n < 2; ++n) {
    EXPECT_EQ(ScreenFixture::TextOf(f.AtKey(n), 2, 21, 11), "Search form") << n;
    EXPECT_EQ(ScreenFixture::TextOf(f.AtKey(n), 5, 3, 8), "the form") << n;
  }
  EXPECT_TRUE(HelpFixture::IsHelpPage(f.screen));  // a screen topic: the caller repaints
}

// The box of a missing topic, row by row as it is drawn over the key help screen.
TEST(ExtHelp, MissingTopicShowsTheNotFoundBox) {
  struct Case {
    const char* topic;
    bool keyHelpAfter;
  };
  for (const Case& c : {Case{"@Z", true}, Case{"DL", false}, Case{"SF", false}}) {
    HelpFixture f;
    f.WriteHelp({Marker("F1", "Only this"), "x"});
    // ExtHelp draws the box over what is already there, so the key help has to be on the screen
    // first for the test to see it come back.
    DrawImage(f.screen, f.viewer, ImageId::kKeyHelp, 1, 1);
    f.term.PushPause(2);
    f.term.Push("k");
    const double waited = f.Timed([&] { f.help.ExtHelp(c.topic); });
    EXPECT_NEAR(waited, 2.0, 0.25) << c.topic;
    const std::string m = NotFoundMessage(c.topic);
    const int len = static_cast<int>(m.size());
    // Adding 1 before the integer division does the rounding. The message for "@Z" has 36
    // characters: (75 - 36 + 1) / 2 = 20, where 19.5 would otherwise drop to 19.
    const int col = (75 - len + 1) / 2;  // (75 - len) / 2 rounded half up
    const Screen& box = f.AtKey(0);
    // Built in a loop because the line character takes several bytes in UTF-8 and std::string
    // cannot repeat it by count. It spans the message and a blank on either side; corners and
    // outer margins bring the box to len + 6 cells.
    const std::string rule = [&] {
      std::string r;
      for (int i = 0; i < len + 2; ++i) r += "═";
      return r;
    }();
    EXPECT_EQ(ScreenFixture::TextOf(box, 12, col, len + 6), " ╔" + rule + "╗ ") << c.topic;
    EXPECT_EQ(ScreenFixture::TextOf(box, 13, col, len + 6), " ║ " + m + " ║ ") << c.topic;
    EXPECT_EQ(ScreenFixture::TextOf(box, 14, col, len + 6), " ╚" + rule + "╝ ") << c.topic;
    EXPECT_EQ(box.At(12, col).attr, Attr(15, 3));
    // The message starts three cells in, after the margin, the frame and a blank. The right-hand
    // frame is at col + 3 + len + 1 and has the frame's colours again.
    EXPECT_EQ(box.At(13, col + 3).attr, Attr(14, 3));
    EXPECT_EQ(box.At(13, col + 3 + len + 1).attr, Attr(15, 3));
    EXPECT_EQ(f.sound.Heard(kHiHz), 2) << c.topic;  // the file opened, then the key
    EXPECT_EQ(f.sound.Heard(kLoHz), 1) << c.topic;
    // The heading alone would pass with the box still showing, so a cell of the message is checked
    // as well.
    EXPECT_EQ(HelpFixture::IsKeyHelp(f.screen) && f.screen.At(13, col + 3).attr != Attr(14, 3),
              c.keyHelpAfter)
        << c.topic;
  }
}

TEST(ExtHelp, NotFoundBoxWaitsFifteenSeconds) {
  HelpFixture f;
  f.WriteHelp({Marker("F1", "x")});
  // No key is scripted, so the box has to end by itself.
  EXPECT_NEAR(f.Timed([&] { f.help.ExtHelp("@Z"); }), 15.0, 0.25);
}

TEST(ExtHelp, MissingHelpFileShowsTheNoticeAndTheKeyHelpStays) {
  HelpFixture f;
  // Three keys are taken: ALT+K on the key help, "k" on the notice and Esc on the key help again.
  // The snapshots 0, 1 and 2 follow that order.
  f.term.Push(keys::Alt('K'));
  f.term.PushPause(3);
  f.term.Push("k");  // ends the notice
  f.term.Push(keys::kEsc);
  f.help.Help();
  ASSERT_EQ(f.term.atKeys.size(), 3u);
  EXPECT_EQ(ScreenFixture::TextOf(f.AtKey(1), 12, 21, 38),
            "║ Error: TORVA.HLP is not available! ║");
  // Once the notice is gone every cell of the key help screen is back (row 1 holds the
  // clock, which the waits keep current).
  const Screen& keyHelp = f.AtKey(0);
  for (int r = 2; r <= 25; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(f.screen.At(r, c), keyHelp.At(r, c)) << r << "," << c;
  // It names the command menu beside the image's own keys, which F2 opens for terminals
  // without ALT.
  Screen image(25);
  DrawImage(image, f.viewer, ImageId::kKeyHelp, 1, 1);
  EXPECT_EQ(ScreenFixture::TextOf(keyHelp, 23, 47, 21), "F2 / : = Command Menu");
  for (int r = 2; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      // Skips the 21 cells of the added text, columns 47 to 67 of row 23; everywhere else the
      // screen must equal the plain image.
      if (r == 23 && c >= 47 && c < 68) continue;
      ASSERT_EQ(keyHelp.At(r, c), image.At(r, c)) << r << "," << c;
    }
  }
  EXPECT_EQ(f.sound.Heard(kLoHz), 1);
  EXPECT_EQ(f.sound.Heard(kHiHz), 1);  // the key that ended the notice
}

// A file that opens but fails every read (reading the start of /proc/self/mem gives EIO).
TEST(ExtHelp, UnreadableHelpFileCountsAsMissing) {
  HelpFixture f;
  // Takes the place of the fixture's own help object, so that another path can be given as the
  // help file.
  screen::HelpScreens help{f.ui, f.viewer, f.files, f.notices, {}, "/proc/self/mem"};
  std::vector<int> reported;
  // Collects whatever reaches the general error report. The list must stay empty, because a failed
  // read is to end in the notice alone.
  f.ui.onError = [&](int number, std::string_view) { reported.push_back(number); };
  DrawImage(f.screen, f.viewer, ImageId::kKeyHelp, 1, 1);
  f.term.Push("k");
  help.ExtHelp("@K");
  ASSERT_EQ(f.term.atKeys.size(), 1u);
  EXPECT_EQ(ScreenFixture::TextOf(f.AtKey(0), 12, 23, 34), "Error: TORVA.HLP is not available!");
  EXPECT_TRUE(reported.empty());
  EXPECT_TRUE(f.io.errors.empty());
  EXPECT_TRUE(HelpFixture::IsKeyHelp(f.screen));
  EXPECT_EQ(f.files.NextFree(), 1);  // closed again
}

TEST(Help, RefusesUnlistedKeysAndLeavesOnEsc) {
  HelpFixture f;
  f.WriteHelp({Marker("F1", "x")});
  // Set to true first, so that finding it false afterwards shows that Help() cleared it.
  f.viewer.mainScreenShown = true;
  f.term.Push(keys::Alt('A'));
  f.term.Push(keys::kEsc);
  f.help.Help();
  EXPECT_FALSE(f.viewer.mainScreenShown);
  // The low tone refuses ALT+A, which has no topic. No high tone means that the help file was not
  // opened for it and that Esc is not acknowledged.
  EXPECT_EQ(f.sound.Heard(kLoHz), 1);
  EXPECT_EQ(f.sound.Heard(kHiHz), 0);
  EXPECT_TRUE(HelpFixture::IsKeyHelp(f.screen));
}

TEST(Help, IdleKeyHelpRunsTheBlankerAndComesBack) {
  HelpFixture f;
  // The pause of 11 is just over this time, so the blanker starts before the first key arrives.
  f.settings.BLANK_TIME = 10;
  f.term.PushPause(11);
  f.term.Push("x");  // ends the blanker and is used up there
  f.term.Push(keys::kEsc);
  f.help.Help();
  ASSERT_EQ(f.term.atKeys.size(), 2u);
  bool blanked = false;
  // Goes through all rows of the snapshot, however many it has, because the blanker picks the
  // place of its box and may have changed the number of lines.
  for (int r = 1; r <= f.AtKey(0).rows(); ++r)
    blanked |=
        HelpFixture::Row(f.AtKey(0), r).find("TORVA has blanked the screen") != std::string::npos;
  EXPECT_TRUE(blanked);
  EXPECT_TRUE(HelpFixture::IsKeyHelp(f.AtKey(1)));
}

// The help file that ships with the program: CR LF lines, one topic for every key of the
// key help screen and every screen topic, each found by ExtHelp and nothing cut off.
class ShippedHelpFile : public ::testing::Test {
 protected:
  static std::string Read() {
    // Opened as binary so that CR LF arrives unchanged. A file that cannot be opened reads as an
    // empty string.
    std::ifstream in(std::string(TORVA_SOURCE_DIR) + "/data/TORVA.HLP", std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(ShippedHelpFile, LinesEndInCrLfAndFitThePage) {
  const std::string text = Read();
  ASSERT_FALSE(text.empty());
  size_t start = 0;
  int number = 0;
  while (start < text.size()) {
    ++number;
    const size_t lf = text.find('\n', start);
    ASSERT_NE(lf, std::string::npos) << "line " << number << " has no line end";
    // Has to come before the next check: with an LF right at start, lf - 1 would be a character of
    // the line before, or wrap at the start of the file.
    ASSERT_GT(lf, start) << "line " << number << " ends in a bare LF";
    ASSERT_EQ(text[lf - 1], '\r') << "line " << number << " ends in a bare LF";
    // Leaves out the CR: for "ab" starting at 10 the LF is at 13, and 13 - 1 - 10 gives a length
    // of 2.
    const std::string line = text.substr(start, lf - 1 - start);
    EXPECT_EQ(line.find('\t'), std::string::npos) << "line " << number;
    // Marker lines are left out because they are not page text. The length counts colour codes
    // too, which the page drops, so this is stricter than what is shown.
    if (line.empty() || line[0] != kStart) {
      EXPECT_LE(line.size(), 76u) << "line " << number << " would be cut: " << line;
    }
    start = lf + 1;
  }
}

TEST_F(ShippedHelpFile, ExtHelpFindsEveryTopic) {
  const std::string text = Read();
  std::vector<std::string> topics = {"CPAD", "^D",  "^E",     "^O", "^R", "^V", "ENTER",
                                     "F1",   "F2",  "F10", "^ARROW", "DL", "FL", "IL", "LR",
                                     "ND",   "NL",  "PL",     "PS", "SI", "SF"};
  for (const char letter : std::string_view("WERTUIOPSDFGKLXCVN"))
    topics.push_back(std::string("@") + letter);
  for (const std::string& topic : topics) {
    HelpFixture f;
    f.board.Write("TORVA.HLP", text);
    for (int i = 0; i < 10; ++i) f.term.Push("k");  // enough for every page of a topic
    f.help.ExtHelp(topic);
    ASSERT_FALSE(f.term.atKeys.empty()) << topic;
    const Screen& first = f.AtKey(0);
    EXPECT_TRUE(HelpFixture::IsHelpPage(first)) << topic;
    EXPECT_NE(ScreenFixture::TextOf(first, 2, 21, 10), std::string(10, ' ')) << topic << " title";
    EXPECT_NE(ScreenFixture::TextOf(first, 5, 3, 76), std::string(76, ' ')) << topic << " text";
    // The low tone goes with the not-found box and the missing-file notice, so none means that the
    // topic was found.
    EXPECT_EQ(f.sound.Heard(kLoHz), 0) << topic << " not found";
  }
}

// Every page of a topic that goes on to a next page says so on its last line, since the
// page itself gives no sign that a key shows more.
TEST_F(ShippedHelpFile, APageThatGoesOnSaysSoAtItsBottom) {
  const std::string text = Read();
  std::vector<std::pair<std::string, std::vector<std::string>>> topics;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find("\r\n", start);
    // A last line without CR LF runs to the end of the text; start then lands past the end and the
    // loop stops.
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 2;
    // Splits the way ExtHelp reads: a line starting with character 16 opens a topic, and lines
    // before the first one belong to none.
    if (!line.empty() && line[0] == kStart)
      topics.push_back({line, {}});
    else if (!topics.empty())
      topics.back().second.push_back(line);
  }
  // Without this, a file that split into no topics would pass, as the loop below would check
  // nothing.
  ASSERT_GT(topics.size(), 30u);
  for (const auto& [marker, lines] : topics) {
    for (size_t page = 20; page < lines.size(); page += 20)
      EXPECT_NE(lines[page - 1].find("continued on the next page"), std::string::npos)
          << marker << ", line " << page << ": " << lines[page - 1];
  }
}

// What the help says about a command is what the command does.
TEST_F(ShippedHelpFile, SaysWhatTheProgramDoes) {
  const std::string text = Read();
  // The phrases are searched byte for byte, with CR LF where the file breaks the line, so wrapping
  // that help text differently needs a change here too.
  const struct {
    const char* wrong;  // an earlier wording the program does not bear out
    const char* right;
  } cases[] = {
      {"an\r\nempty answer cancels", "when either answer is empty or outside the packet, the low"},
      {"After the rewrite the packet is read\r\nagain",
       "when nothing was deleted, or nothing is\r\nleft, you are back in the packet list"},
      {"When you deleted items in this packet",
       "When the packet holds deleted items (yours, or items already deleted in"},
      {"When you deleted items in the loaded packet",
       "When the loaded packet holds deleted items (yours, or items already"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text.find(c.wrong), std::string::npos) << c.wrong;
    EXPECT_NE(text.find(c.right), std::string::npos) << c.right;
  }
}

}  // namespace
}  // namespace torva::screen
