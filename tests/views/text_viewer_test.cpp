// The text viewer on a loaded packet, opened with ENTER from the browse loop and read back
// from the in-memory screen: header boxes, line markers, pages, keys, music, the boxes
// of items that cannot be shown, the line modes and the way back to the main screen.
#include "views/text_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <new>
#include <string>

#include "common/errors.h"
#include "screen/keys.h"
#include "support/control_app.h"
#include "support/sound_capture.h"
#include "views/text_rows.h"

namespace torva::views {
namespace {

namespace k = screen::keys;
using screen::Attr;
using test::ControlApp;

packet::ItemHeader Head(uint16_t type, uint16_t minor = 0) {
  packet::ItemHeader h = demo::PacketBuilder::Header(type, minor);
  h.fromSystem = 2;
  h.fromUser = 5;
  h.toSystem = 1;
  h.toUser = 1;
  return h;
}

// Title NUL author CR LF date CR LF body.
std::string Message(const std::string& title, const std::string& body) {
  return title + std::string(1, '\0') + "Sam #5 @2\r\nMon Mar 02 10:00:00 2026\r\n" + body;
}

std::string Numbered(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i)
    text += "Line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\r\n";
  return text;
}

std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// A row without trailing blanks, UTF-8.
std::string Row(const ControlApp& t, int row) {
  std::string s = t.Row(row);
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Row `row` begins with `text` (UTF-8).
testing::AssertionResult Begins(const ControlApp& t, int row, const std::string& text) {
  if (t.Row(row).starts_with(text)) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "row " << row << " is \"" << t.Row(row) << "\"";
}

int N(const ControlApp& t) {
  return t.app->state.linesInEffect;
}

// Script step: wait until the viewer waits at a prompt (the pause mark blinks).
void AtPrompt(ControlApp& t) {
  t.terminal.Until([&t] {
    const screen::Cell& c = t.app->screen.At(N(t), 4);
    return c.ch == 254 && c.attr == Attr(12 + 16, 1);
  });
}

void BackAtMainScreen(ControlApp& t) {
  t.WaitFor(21, "Use cursor keys");
}

// The "Line x of y" numbers of the status bar.
std::string Numbers(const ControlApp& t) {
  std::string s = t.app->screen.RowText(N(t)).substr(30, 16);
  s.erase(0, s.find_first_not_of(' '));
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

TEST(TextViewerBox, MessageHeadersOfMailAndPosts) {
  ControlApp t;
  demo::PacketBuilder p;
  p.AddItem(Head(3, 2100), Message("BBSLIST changes", "Added: @6502\r\n"));
  p.AddItem(Head(2), Message("Your door games", "Hi there!\r\n"));
  p.AddItem(Head(26), std::string("GENCHAT") + '\0' + Message("Still on 2400?", "Anybody?\r\n"));
  p.AddItem(Head(7), std::string("NIGHT OWL") + '\0' + Message("Lost files", "Found them.\r\n"));
  t.LoadPacket(p);
  struct Case {
    const char* third;  // the row after Item #
    const char* title;
    const char* body;
  };
  const Case cases[] = {
      {"║ Post   │ WWIVnet SubType 2100", "║ Title  │ BBSLIST changes", "Added: @6502"},
      {"║ To     │ #1 @1 WWIVnet", "║ Title  │ Your door games", "Hi there!"},
      {"║ Post   │ WWIVnet SubType GENCHAT", "║ Title  │ Still on 2400?", "Anybody?"},
      {"║ To     │ NIGHT OWL", "║ Title  │ Lost files", "Found them."},
  };
  t.terminal.Key("\r");
  int n = 0;
  for (const Case& c : cases) {
    ++n;
    AtPrompt(t);
    t.terminal.Then([&t, &c, n] {
      EXPECT_EQ(Row(t, 1), "╔" + Repeat("═", 8) + "╤" + Repeat("═", 68) + "╗");
      EXPECT_TRUE(Begins(t, 2, "║ Item # │ " + std::to_string(n) + " of 4"));
      EXPECT_TRUE(Begins(t, 3, c.third)) << n;
      EXPECT_TRUE(Begins(t, 4, c.title)) << n;
      EXPECT_TRUE(Begins(t, 5, "║ Author │ Sam #5 @2"));
      EXPECT_TRUE(Begins(t, 6, "║ Date   │ Mon Mar 02 10:00:00 2026"));
      EXPECT_TRUE(Begins(t, 7, "╚════════╧"));
      EXPECT_EQ(Row(t, 8), "");
      EXPECT_EQ(Row(t, 9), c.body);  // the head is not repeated in the text
      EXPECT_EQ(Row(t, 10), "");
      // Heart 7 colours the frame, heart 4 the labels and values; the text starts in 0.
      const auto& s = t.app->screen;
      EXPECT_EQ(s.At(2, 1).attr, Attr(9, 0));
      EXPECT_EQ(s.At(2, 3).attr, Attr(15, 1));
      EXPECT_EQ(s.At(2, 13).attr, Attr(15, 1));
      EXPECT_EQ(s.At(2, 79).attr, Attr(9, 0));
      EXPECT_EQ(s.At(9, 1).attr, Attr(15, 0));
      EXPECT_EQ(s.At(N(t), 1).attr, Attr(14, 1));
      EXPECT_EQ(Numbers(t), "8 of 8");
    });
    t.terminal.Key(k::kRight);
  }
  // RIGHT on the last item wraps to the first.
  AtPrompt(t);
  t.terminal.Then([&t] { EXPECT_TRUE(Begins(t, 2, "║ Item # │ 1 of 4")); });
  t.terminal.Key(k::kLeft);
  AtPrompt(t);
  t.terminal.Then([&t] { EXPECT_TRUE(Begins(t, 2, "║ Item # │ 4 of 4")); });
  t.terminal.Key(k::kEsc);
  BackAtMainScreen(t);
  t.terminal.Then([&t] { EXPECT_EQ(t.app->state.itemNumber, 1); });  // STICKY_LIST off
  EXPECT_EQ(t.Run(), 0);
}

TEST(TextViewerLines, FidoCentredAndOptionalLines) {
  ControlApp t;
  demo::PacketBuilder p;
  const std::string centred79 = "\x02" + std::string(79, 'x') + "\r\n";
  p.AddItem(Head(2), Message("Gated",
                             "\x04"
                             "0FidoAddr:  1:123/456 \r\n"
                             "\x02"
                             "0123456789\r\n" +
                                 centred79 +
                                 "\x04"
                                 "2level two\r\n"));
  t.LoadPacket(p);
  struct Case {
    bool optLines;
    int optVal;
    bool shown;
  };
  const Case cases[] = {{true, 0, true}, {true, 2, true}, {true, 3, false}, {false, 0, false}};
  std::vector<int> totals;
  for (const Case& c : cases) {
    t.terminal.Then([&t, c] {
      t.app->settings.OPT_LINES = c.optLines;
      t.app->settings.OPT_VAL = c.optVal;
    });
    t.terminal.Key("\r");
    AtPrompt(t);
    t.terminal.Then([&t, c, &totals] {
      EXPECT_TRUE(Begins(t, 3, "║ FIDO   │ To 1:123/456"));
      EXPECT_FALSE(t.Shows("FidoAddr"));
      EXPECT_EQ(Row(t, 9), std::string(35, ' ') + "0123456789");
      EXPECT_EQ(t.app->screen.At(10, 1).ch, 2);  // 79 characters: the mark stays
      EXPECT_EQ(t.Shows("level two"), c.shown) << c.optVal;
      const std::string numbers = Numbers(t);
      totals.push_back(std::stoi(numbers.substr(numbers.find("of") + 2)));
    });
    t.terminal.Key(k::kEsc);
    BackAtMainScreen(t);
  }
  EXPECT_EQ(t.Run(), 0);
  ASSERT_EQ(totals.size(), 4u);
  EXPECT_EQ(totals[0], totals[1]);
  EXPECT_EQ(totals[0] - 1, totals[2]);  // each hidden line takes one off the total
  EXPECT_EQ(totals[2], totals[3]);
}

TEST(TextViewerPages, PausesWhenThePageIsFullAndPagesOn) {
  ControlApp t;
  demo::PacketBuilder p;
  p.AddItem(Head(20), Numbered(50));
  t.LoadPacket(p);
  t.terminal.Key("\r");
  AtPrompt(t);
  t.terminal.Then([&t] {
    EXPECT_EQ(Row(t, 1), "Line 01");
    EXPECT_EQ(Row(t, 23), "Line 23");
    EXPECT_EQ(Row(t, 24), "");  // the 24 rows of the page: 23 lines and the cursor row
    EXPECT_TRUE(Begins(t, 25, "║ [■] Pause │ [■] So"));
  });
  t.terminal.Key("x");  // an unlisted key shows the next page
  AtPrompt(t);
  t.terminal.Then([&t] {
    EXPECT_EQ(Row(t, 1), "Line 24");
    EXPECT_EQ(Row(t, 23), "Line 46");
  });
  t.terminal.Key(" ");  // space at a page pause pages on, as in every pager
  AtPrompt(t);
  t.terminal.Then([&t] {
    EXPECT_EQ(Row(t, 23), "Line 50");
    EXPECT_EQ(Numbers(t), "50 of 50");
  });
  t.terminal.Key(" ");  // at the end it leaves
  BackAtMainScreen(t);
  EXPECT_EQ(t.Run(), 0);
}

// Every form feed and ESC[2J pauses with PAUSE on; ESC there ends the viewer, so a text
// of 32,000 of them takes one key, not 32,000.
TEST(TextViewerPages, EscAtAClearPauseEndsTheViewer) {
  for (const std::string& clear : {std::string("\f"), std::string("\x1b[2J")}) {
    SCOPED_TRACE(clear.size());
    ControlApp t;
    demo::PacketBuilder p;
    p.AddItem(Head(20), "Before\r\n" + Repeat(clear, 32000 / static_cast<int>(clear.size())));
    t.LoadPacket(p);
    t.terminal.Key("\r");
    AtPrompt(t);
    t.terminal.Then([&t] { EXPECT_EQ(Row(t, 1), "Before"); });
    t.terminal.Key("x");  // any other key goes on to the next clear
    AtPrompt(t);
    t.terminal.Key(k::kEsc);
    BackAtMainScreen(t);
    EXPECT_EQ(t.Run(), 0);
    EXPECT_TRUE(t.terminal.Done());
  }
}

TEST(TextViewerKeys, SpaceAltPAndAltSWhileTheTextRuns) {
  ControlApp t;
  demo::PacketBuilder p;
  p.AddItem(Head(20), Numbered(50));
  t.LoadPacket(p);
  // Space pauses at once; a second space (or any unlisted key) ends the viewer.
  for (const char* second : {" ", "x"}) {
    t.terminal.Keys({"\r", " "});
    AtPrompt(t);
    t.terminal.Then([&t] { EXPECT_EQ(Row(t, 1), "Line 01"); });
    t.terminal.Key(second);
    BackAtMainScreen(t);
  }
  // q while the text runs leaves, as ESC does.
  t.terminal.Keys({"\r", "q"});
  BackAtMainScreen(t);
  // ALT+P switches the page pause off for the rest of the text and the run; ALT+S sound.
  t.terminal.Keys({"\r", k::Alt('P'), k::Alt('S')});
  AtPrompt(t);
  t.terminal.Then([&t] {
    EXPECT_FALSE(t.app->settings.PAUSE);
    EXPECT_FALSE(t.app->settings.SOUND);
    EXPECT_EQ(Row(t, 23), "Line 50");
    EXPECT_EQ(t.app->screen.At(25, 16).ch, ' ');
    EXPECT_EQ(Numbers(t), "50 of 50");
  });
  t.terminal.Key(k::kEsc);
  BackAtMainScreen(t);
  t.terminal.Then([&t] { EXPECT_FALSE(t.app->settings.PAUSE); });
  EXPECT_EQ(t.Run(), 0);
}

TEST(TextViewerKeys, PKeyPausesAndAnUnlistedKeyGoesOn) {
  ControlApp t;
  demo::PacketBuilder p;
  p.AddItem(Head(20), Numbered(50));
  t.LoadPacket(p);
  t.terminal.Keys({"\r", "p"});
  AtPrompt(t);
  t.terminal.Then([&t] {
    EXPECT_EQ(Row(t, 1), "Line 01");
    EXPECT_EQ(Row(t, 2), "");
  });
  t.terminal.Key("x");
  AtPrompt(t);  // the text went on to the end of the page
  t.terminal.Then([&t] { EXPECT_EQ(Row(t, 23), "Line 23"); });
  t.terminal.Key(k::kEsc);
  BackAtMainScreen(t);
  EXPECT_EQ(t.Run(), 0);
}

// With several items a search step without criteria says so and ends the viewer; with
// one item the viewer ends at once.
TEST(TextViewerKeys, SearchKeysWithoutCriteria) {
  for (const int items : {3, 1}) {
    ControlApp t;
    t.LoadPacket(test::MailPacket(items));
    t.terminal.Key("\r");
    AtPrompt(t);
    t.terminal.Key(k::kCtrlRight);
    if (items > 1) t.WaitFor(21, "No search criteria set - use F10 to define");
    BackAtMainScreen(t);
    EXPECT_EQ(t.Run(), 0);
  }
}

// A prompt left alone ends the viewer after the idle limit.
TEST(TextViewerKeys, IdleEndPromptReturnsToTheMainScreen) {
  ControlApp t;
  t.LoadPacket(test::MailPacket(1));
  t.terminal.Then([&t] { t.app->settings.BLANK_TIME = 0; });  // 300 s, no blanker
  t.terminal.Key("\r");
  AtPrompt(t);
  BackAtMainScreen(t);
  EXPECT_EQ(t.Run(), 0);
}

TEST(TextViewerKeys, LeftAndRightWithOneItem) {
  ControlApp t;
  demo::PacketBuilder p;
  p.AddItem(Head(20), Numbered(5));
  t.LoadPacket(p);
  t.terminal.Keys({"\r", k::kRight, k::kLeft});  // ignored while the text runs
  AtPrompt(t);
  t.terminal.Then([&t] {
    EXPECT_EQ(Row(t, 5), "Line 05");
    EXPECT_EQ(t.app->state.itemNumber, 1);
  });
  t.terminal.Key(k::kRight);  // at a prompt it ends the viewer
  BackAtMainScreen(t);
  EXPECT_EQ(t.Run(), 0);
}

TEST(TextViewerKeys, StickyListKeepsTheItemTheViewerEndedOn) {
  for (const bool sticky : {false, true}) {
    ControlApp t;
    t.LoadPacket(test::MailPacket(3));
    t.terminal.Then([&t, sticky] { t.app->settings.STICKY_LIST = sticky; });
    t.terminal.Key("\r");
    AtPrompt(t);
    t.terminal.Key(k::kRight);
    AtPrompt(t);
    t.terminal.Then([&t] { EXPECT_NE(Row(t, 2).find("2 of 3"), std::string::npos) << Row(t, 2); });
    t.terminal.Key(k::kEsc);
    BackAtMainScreen(t);
    t.terminal.Then([&t, sticky] {
      EXPECT_NE(t.Row(9).find(sticky ? "2 of 3" : "1 of 3"), std::string::npos) << t.Row(9);
      EXPECT_EQ(t.app->screen.rows(), 25);
    });
    EXPECT_EQ(t.Run(), 0);
  }
}

TEST(TextViewerSound, MusicOnlyLinePlaysAndShowsTheNote) {
  test::WavRecorder wav;
  ControlApp t;
  t.sound = &wav.player();
  demo::PacketBuilder p;
  p.AddItem(Head(20), "Tune below\r\n\x1b[M T120L8CDE\x0e\r\n");
  t.LoadPacket(p);
  t.terminal.Key("\r");
  AtPrompt(t);
  t.terminal.Then([&t] {
    EXPECT_EQ(Row(t, 1), "Tune below");
    EXPECT_EQ(Row(t, 2), "");  // the tune draws nothing
    EXPECT_EQ(t.app->screen.At(25, 16).ch, 14);
    EXPECT_EQ(t.app->screen.At(25, 16).attr, Attr(14 + 16, 1));
  });
  t.terminal.Key(k::kEsc);
  BackAtMainScreen(t);
  EXPECT_EQ(t.Run(), 0);
  std::vector<double> notes;
  // The C follows the viewer's opening tone without a gap; D and E stand alone.
  for (const test::Stretch& s : test::Sounded(wav.Played()))
    if (s.hz > 560 && s.hz < 700 && s.seconds > 0.2) notes.push_back(s.hz);
  ASSERT_EQ(notes.size(), 2u);
  EXPECT_NEAR(notes[0], 587.3, 5);  // D and E of octave 4
  EXPECT_NEAR(notes[1], 659.3, 5);
}

TEST(TextViewerBoxes, ItemsWithoutTextOrPastTheEndOfTheFile) {
  ControlApp t;
  demo::PacketBuilder p;
  p.AddItem(Head(2), Message("First", "one\r\n"));
  p.AddItem(Head(packet::kDeletedType), "");
  const int64_t third = p.AddItem(Head(2), Message("Third", "three\r\n"));
  t.LoadPacket(p);
  t.terminal.Keys({k::kUp, "\r"});
  t.WaitFor(14, "It has no text segment!");
  t.terminal.Then([&t] {
    EXPECT_NE(t.Row(9).find("2 of 3"), std::string::npos) << t.Row(9);
    EXPECT_NE(t.Row(10).find("65535/0"), std::string::npos) << t.Row(10);
    EXPECT_NE(t.Row(11).find("0 Bytes"), std::string::npos) << t.Row(11);
    EXPECT_EQ(t.app->screen.RowText(14).find("It has"), 27u);  // column (80 - 23) / 2
  });
  t.terminal.Key(k::kLeft);  // the previous item
  AtPrompt(t);
  t.terminal.Then([&t] { EXPECT_TRUE(Begins(t, 2, "║ Item # │ 1 of 3")); });
  t.terminal.Key(k::kEsc);
  BackAtMainScreen(t);
  // The file loses the third item's text (and the last byte of its header, a zero)
  // while the packet is loaded.
  t.terminal.Then([&t, third] {
    std::filesystem::resize_file(t.NetworkPath("P1.NET"), static_cast<uintmax_t>(third + 22));
  });
  t.terminal.Keys({k::kUp, "\r"});  // from item 2, where the viewer was opened
  t.WaitFor(14, "It is not properly formatted!");
  t.terminal.Key("x");
  BackAtMainScreen(t);
  EXPECT_EQ(t.Run(), 0);
}

TEST(TextViewerBoxes, NoTextBoxWithOneItemEndsOnLeft) {
  ControlApp t;
  demo::PacketBuilder p;
  p.AddItem(Head(packet::kDeletedType), "");
  t.LoadPacket(p);
  t.terminal.Key("\r");
  t.WaitFor(14, "It has no text segment!");
  t.terminal.Key(k::kLeft);
  BackAtMainScreen(t);
  EXPECT_EQ(t.Run(), 0);
}

// A response with a numeric subtype shows its sentence once, after the box.
TEST(TextViewerBox, ShortResponseShowsItsSentenceOnce) {
  ControlApp t;
  demo::PacketBuilder p;
  p.AddItem(Head(20), "Responses follow\r\n");
  p.AddItem(Head(18, 3), std::string(1, '\0'));
  packet::ItemHeader drop = Head(19);
  p.AddItem(drop, std::string("GENCHAT") + '\0' + '\x02');
  t.LoadPacket(p);
  // ENTER has no text to show in so short an item: the viewer reaches it by stepping.
  t.terminal.Key("\r");
  AtPrompt(t);
  t.terminal.Key(k::kRight);
  AtPrompt(t);
  t.terminal.Then([&t] {
    EXPECT_TRUE(Begins(t, 3, "║ To     │ #1 @1 WWIVnet"));
    EXPECT_TRUE(Begins(t, 4, "║ Add    │ 3"));
    EXPECT_TRUE(Begins(t, 5, "║ System │ @2 "));
    EXPECT_EQ(Row(t, 8), "You have been added to the sub.");
    int seen = 0;
    for (int r = 1; r <= 24; ++r) seen += Row(t, r).find("added to the sub") != std::string::npos;
    EXPECT_EQ(seen, 1);
    EXPECT_EQ(Numbers(t), "8 of 8");
  });
  t.terminal.Key(k::kRight);
  AtPrompt(t);
  t.terminal.Then([&t] {
    EXPECT_TRUE(Begins(t, 4, "║ Drop   │ GENCHAT"));
    EXPECT_EQ(Row(t, 8), "You were not subscribed to the sub.");
    EXPECT_EQ(Numbers(t), "8 of 8");
  });
  t.terminal.Key(k::kEsc);
  BackAtMainScreen(t);
  EXPECT_EQ(t.Run(), 0);
}

// With SCR_MAX_REZ the text uses every row but the last; 30 and 60 rows are the graphics
// text mode, where the status bar has no background.
TEST(TextViewerModes, LineCountsWithScrMaxRez) {
  struct Case {
    int rows;
    uint8_t bar, blinking;
  };
  for (const Case c :
       {Case{50, Attr(14, 1), Attr(12 + 16, 1)}, Case{30, Attr(14, 0), Attr(12, 0)}}) {
    ControlApp t;
    t.terminal.rows = c.rows;
    demo::PacketBuilder p;
    p.AddItem(Head(20), Numbered(60));
    t.LoadPacket(p);
    t.terminal.Then([&t, c] {
      t.app->settings.SCR_MAX_REZ = true;
      t.app->state.screenLines = c.rows;
      t.app->state.highResAvailable = true;
    });
    t.terminal.Key("\r");
    t.terminal.Until([&t, c] {
      return t.app->screen.rows() == c.rows && t.app->screen.At(c.rows, 4).ch == 254 &&
             t.app->screen.At(c.rows, 4).attr == c.blinking;
    });
    t.terminal.Then([&t, c] {
      EXPECT_EQ(N(t), c.rows);
      EXPECT_EQ(Row(t, c.rows - 2), "Line " + std::to_string(c.rows - 2));
      EXPECT_EQ(Row(t, c.rows - 1), "");
      EXPECT_NE(Row(t, c.rows).find("Pause"), std::string::npos);
      EXPECT_EQ(t.app->screen.At(c.rows, 1).attr, c.bar) << c.rows;
    });
    t.terminal.Key(k::kEsc);
    BackAtMainScreen(t);
    t.terminal.Then([&t] { EXPECT_EQ(t.app->screen.rows(), 25); });
    EXPECT_EQ(t.Run(), 0);
  }
}

// Lines in colours (heart, pipe and ANSI codes); "Needle" on the lines of `needles`.
std::string Coloured(int count, const std::vector<int>& needles = {}) {
  std::string text;
  char number[8];
  for (int i = 1; i <= count; ++i) {
    std::snprintf(number, sizeof number, "%04d", i);
    text += "\x03" + std::to_string(i % 10) + "Line " + number +
            "\x03"
            "0 |1" +
            std::to_string(i % 6) + "pipe \x1b[1;3" + std::to_string(i % 8) + "mansi\x1b[0m";
    if (std::find(needles.begin(), needles.end(), i) != needles.end()) text += " a Needle here";
    text += "\r\n";
  }
  return text;
}

// The text rows of the screen but the cursor's row: characters and colours.
struct Page {
  std::vector<std::string> rows;
  std::vector<std::vector<uint8_t>> attrs;
  friend bool operator==(const Page&, const Page&) = default;
};

Page PageOf(const ControlApp& t) {
  Page page;
  for (int r = 1; r <= N(t) - 2; ++r) {
    page.rows.push_back(t.app->screen.RowText(r));
    std::vector<uint8_t> attrs;
    for (int c = 1; c <= screen::kColumns; ++c) attrs.push_back(t.app->screen.At(r, c).attr);
    page.attrs.push_back(attrs);
  }
  return page;
}

// ENTER shows items of up to 32,767 bytes; longer ones are reached from the first item.
void LoadAndOpenSecond(ControlApp& t, const std::string& text, size_t kept = kKeptRowBytes,
                       bool pause = true) {
  demo::PacketBuilder p;
  p.AddItem(Head(20), "first\r\n");
  p.AddItem(Head(20), text);
  t.LoadPacket(p);
  t.terminal.Then([&t, kept, pause] {
    t.app->textView.keptRowBytes = kept;
    t.app->settings.PAUSE = pause;
  });
  t.terminal.Key("\r");
  AtPrompt(t);
  t.terminal.Key(k::kRight);
}

// The row whose text begins with `text`, or 0.
int RowBeginning(const ControlApp& t, const std::string& text) {
  for (int r = 1; r < N(t); ++r)
    if (t.Row(r).starts_with(text)) return r;
  return 0;
}

// Paging back shows the rows as they were drawn, from memory or, past what it keeps,
// drawn again from the line positions noted on the way; the live page comes back as it
// was and the text reads on from there.
TEST(TextViewerPaging, BackAndForthThroughColouredText) {
  for (const size_t kept : {kKeptRowBytes, size_t{40} * sizeof(TextRow)}) {
    ControlApp t;
    LoadAndOpenSecond(t, Coloured(2000), kept);
    std::vector<Page> seen;
    for (int i = 0; i < 4; ++i) {  // four pages read forward
      AtPrompt(t);
      t.terminal.Then([&t, &seen] { seen.push_back(PageOf(t)); });
      if (i < 3) t.terminal.Key(k::kPgDn);
    }
    for (int i = 2; i >= 0; --i) {
      t.terminal.Key(i == 1 ? "b" : k::kPgUp);
      t.terminal.Then([&t, &seen, i, kept] {
        EXPECT_TRUE(PageOf(t) == seen[static_cast<size_t>(i)]) << "page " << i << " " << kept;
        EXPECT_EQ(Numbers(t), std::to_string(23 * (i + 1)) + " of 2000");
      });
    }
    int los = 0;
    t.terminal.Then([&t, &los] { los = t.tones.Los(); });
    t.terminal.Key(k::kPgUp);  // nothing before the first page
    t.terminal.Then([&t, &los] { EXPECT_EQ(t.tones.Los(), los + 1); });
    t.terminal.Keys({" ", k::kPgDn, k::kPgDn});  // back at the live page
    t.terminal.Then([&t, &seen] { EXPECT_TRUE(PageOf(t) == seen[3]); });
    t.terminal.Key(k::kPgDn);  // reads on
    AtPrompt(t);
    t.terminal.Then([&t] { EXPECT_TRUE(Begins(t, 23, "Line 0115")); });
    t.terminal.Key(k::kEnd);
    AtPrompt(t);
    t.terminal.Then([&t, &los] { los = t.tones.Los(); });
    t.terminal.Key(k::kPgDn);  // nothing after the last page: the low tone, it stays
    t.terminal.Then([&t, &los] {
      EXPECT_TRUE(Begins(t, 23, "Line 2000"));
      EXPECT_EQ(Numbers(t), "2000 of 2000");
      EXPECT_EQ(t.tones.Los(), los + 1);
    });
    t.terminal.Key(k::kHome);
    t.terminal.Then([&t, &seen] { EXPECT_TRUE(PageOf(t) == seen[0]); });
    t.terminal.Keys({k::kWheelDown, k::kWheelDown});
    t.terminal.Then([&t] { EXPECT_TRUE(Begins(t, 1, "Line 0007")); });
    t.terminal.Key(k::kWheelUp);
    t.terminal.Then([&t] { EXPECT_TRUE(Begins(t, 1, "Line 0004")); });
    t.terminal.Key(k::kEsc);
    BackAtMainScreen(t);
    EXPECT_EQ(t.Run(), 0);
  }
}

// The rows of the text area that hold text.
int TextRowsShown(const ControlApp& t) {
  int n = 0;
  for (int r = 1; r < N(t); ++r) n += !Row(t, r).empty();
  return n;
}

// Paged back, every key goes on from the page shown: Down and j one row on, Up and k one
// row back, ENTER and a letter a page on; q leaves.  Each page, the first included, holds
// 23 rows, and the numbers name its last line.
TEST(TextViewerPaging, KeysAfterPagingBackGoOnFromThePageShown) {
  struct Case {
    std::string key;
    const char* top;  // the first row after the key
  };
  const Case cases[] = {{k::kDown, "Line 0025"}, {"j", "Line 0025"}, {k::kUp, "Line 0023"},
                        {"k", "Line 0023"},      {"\r", "Line 0047"}, {"x", "Line 0047"},
                        {k::kPgDn, "Line 0047"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.top);
    ControlApp t;
    LoadAndOpenSecond(t, Coloured(2000));
    AtPrompt(t);
    t.terminal.Then([&t] {
      EXPECT_EQ(Numbers(t), "23 of 2000");
      EXPECT_EQ(TextRowsShown(t), 23);
    });
    for (int i = 0; i < 3; ++i) {  // on to page 4 of the live text
      t.terminal.Key(k::kPgDn);
      AtPrompt(t);
    }
    t.terminal.Then([&t] {
      EXPECT_TRUE(Begins(t, 1, "Line 0070"));
      EXPECT_EQ(Numbers(t), "92 of 2000");
      EXPECT_EQ(TextRowsShown(t), 23);
    });
    t.terminal.Keys({k::kPgUp, k::kPgUp});
    t.terminal.Then([&t] {
      EXPECT_TRUE(Begins(t, 1, "Line 0024"));
      EXPECT_EQ(Numbers(t), "46 of 2000");
      EXPECT_EQ(TextRowsShown(t), 23);
    });
    t.terminal.Key(c.key);
    t.terminal.Then([&t, &c] {
      EXPECT_TRUE(Begins(t, 1, c.top));
      EXPECT_EQ(Numbers(t), std::to_string(std::stoi(std::string(c.top).substr(5)) + 22) + " of 2000");
    });
    t.terminal.Key("q");
    BackAtMainScreen(t);
    EXPECT_EQ(t.Run(), 0);
  }
}

// The status bar's numbers are never cut, and 100 % is the last line only.
TEST(TextViewerStatus, NumbersAndPercentage) {
  struct Case {
    int64_t shown, total;
    const char *a, *b;
    int percent;
  };
  const Case cases[] = {{22, 73, "22", "73", 30},
                        {14586, 14608, "14586", "14608", 99},
                        {14608, 14608, "14608", "14608", 100},
                        {11930473, 119304730, "11.9M", "119M", 10},
                        {99999, 99999, "99999", "99999", 100},
                        {1, 2147483647, "1", "2.15G", 0}};
  for (const Case& c : cases) {
    const auto [a, b] = StatusCounts(c.shown, c.total, 10);
    EXPECT_EQ(a, c.a) << c.shown;
    EXPECT_EQ(b, c.b) << c.total;
    EXPECT_EQ(StatusPercent(c.shown, c.total), c.percent) << c.shown;
  }
}

// At the live page Down and j read on by one row and wait again; Up shows one row back.
TEST(TextViewerPaging, OneRowAtTheLivePage) {
  ControlApp t;
  LoadAndOpenSecond(t, Coloured(2000));
  AtPrompt(t);
  for (const std::string& key : {k::kDown, std::string("j")}) {
    t.terminal.Key(key);
    AtPrompt(t);
  }
  t.terminal.Then([&t] {
    EXPECT_TRUE(Begins(t, 1, "Line 0003"));
    EXPECT_EQ(Numbers(t), "25 of 2000");
  });
  t.terminal.Key(k::kPgDn);  // a whole page on from there
  AtPrompt(t);
  t.terminal.Then([&t] { EXPECT_TRUE(Begins(t, 1, "Line 0026")); });
  t.terminal.Key(k::kUp);
  t.terminal.Then([&t] {
    EXPECT_TRUE(Begins(t, 1, "Line 0025"));
    EXPECT_EQ(Numbers(t), "47 of 2000");
  });
  t.terminal.Key(k::kEsc);
  BackAtMainScreen(t);
  EXPECT_EQ(t.Run(), 0);
}

// WWIV 5's user colour code |#1 colours what follows it as heart code 1 does, on a WWIV 5
// board only; on a DOS board it is text.
TEST(TextViewerColours, UserColourCodeOfWwiv5) {
  for (const common::BoardKind kind : {common::BoardKind::Wwiv5, common::BoardKind::Dos}) {
    const bool wwiv5 = kind == common::BoardKind::Wwiv5;
    ControlApp t;
    demo::PacketBuilder p;
    p.AddItem(Head(20), "|#1Hello\r\n\x03" "1Hello\r\n");
    t.LoadPacket(p, kind);
    t.terminal.Key("\r");
    AtPrompt(t);
    t.terminal.Then([&t, wwiv5] {
      EXPECT_EQ(Row(t, 1), wwiv5 ? "Hello" : "|#1Hello");
      EXPECT_EQ(Row(t, 2), "Hello");
      const int h = wwiv5 ? 1 : 4;
      for (int i = 0; i < 5; ++i)
        EXPECT_EQ(t.app->screen.At(1, h + i).attr == t.app->screen.At(2, 1 + i).attr, wwiv5) << i;
    });
    t.terminal.Key(k::kEsc);
    BackAtMainScreen(t);
    EXPECT_EQ(t.Run(), 0);
  }
}

// ANSI art of clears, cursor moves, saved positions and scrolling, paged back from its end:
// past a small memory the rows drawn again are the rows kept in a large one.
TEST(TextViewerPaging, AnsiArtDrawnAgainAsFirstDrawn) {
  std::string art;
  for (int f = 0; f < 12; ++f) {
    art += "\x0c\x1b[1;3" + std::to_string(f % 8) + "mframe " + std::to_string(f) + "\r\n";
    for (int i = 0; i < 20 + f; ++i)
      art += "|1" + std::to_string(i % 6) + "row " + std::to_string(i) + "\x1b[s\x1b[2A*\x1b[u\r\n";
    art += "\x1b[5;30H\x1b[44mboxed\x1b[0m\x1b[K\x1b[30;1H\r\n";
  }
  std::vector<std::vector<Page>> runs;
  for (const size_t kept : {kKeptRowBytes, size_t{30} * sizeof(TextRow)}) {
    ControlApp t;
    LoadAndOpenSecond(t, art, kept, false);
    AtPrompt(t);
    std::vector<Page>& pages = runs.emplace_back();
    for (int i = 0; i < 24; ++i) {
      t.terminal.Then([&t, &pages] { pages.push_back(PageOf(t)); });
      t.terminal.Key(i < 12 ? k::kPgUp : k::kWheelDown);
    }
    t.terminal.Key(k::kEsc);
    BackAtMainScreen(t);
    EXPECT_EQ(t.Run(), 0);
  }
  ASSERT_EQ(runs[0].size(), 24u);
  ASSERT_EQ(runs[1].size(), 24u);
  for (size_t i = 0; i < runs[0].size(); ++i) EXPECT_TRUE(runs[0][i] == runs[1][i]) << i;
  EXPECT_FALSE(runs[0][0] == runs[0][11]);
}

// `/` moves to the first row holding the word and marks it whole in the bar colours, the
// word elsewhere in the highlight colours; n reads on to the next row holding it, N goes
// back; past the last one n wraps to the first, before the first N wraps to the last.
TEST(TextViewerFind, SlashNextAndPrevious) {
  ControlApp t;
  LoadAndOpenSecond(t, Coloured(2000, {10, 30, 700, 1999}));
  const uint8_t bar = Attr(1, 7), high = Attr(0, 3);
  // The row of `line` is the current match (whole row in the bar colours) or only has
  // its word highlighted.
  const auto marked = [&t, bar, high](const std::string& line, bool current) {
    const int r = RowBeginning(t, line);
    if (r == 0) return testing::AssertionFailure() << line << " is not on the screen";
    const int col = static_cast<int>(t.app->screen.RowText(r).find("Needle")) + 1;
    const uint8_t want = current ? bar : high;
    for (const int c : {col, col + 5})
      if (t.app->screen.At(r, c).attr != want) return testing::AssertionFailure() << line;
    if ((t.app->screen.At(r, 1).attr == bar) != current || (t.app->screen.At(r, 80).attr == bar) != current)
      return testing::AssertionFailure() << line << ": the row is " << (current ? "not " : "") << "in the bar colours";
    return testing::AssertionSuccess();
  };
  const auto notice = [&t] {
    std::string s = t.app->screen.RowText(25).substr(26, 50);
    return s.erase(s.find_last_not_of(' ') + 1);
  };
  AtPrompt(t);
  t.terminal.Keys({"/", "n", "e", "E", "d", "l", "e", "\r"});
  AtPrompt(t);
  t.terminal.Then([&] {
    EXPECT_TRUE(marked("Line 0010", true));
    EXPECT_EQ(RowBeginning(t, "Line 0010"), 10);  // on the page already: it stays
  });
  t.terminal.Key("n");  // reads on to the page that has it
  AtPrompt(t);
  t.terminal.Then([&] {
    EXPECT_TRUE(marked("Line 0030", true));
    EXPECT_TRUE(marked("Line 0010", false));
  });
  t.terminal.Key("n");  // on past the rows drawn
  AtPrompt(t);
  t.terminal.Then([&] { EXPECT_TRUE(marked("Line 0700", true)); });
  t.terminal.Key("n");
  AtPrompt(t);
  t.terminal.Then([&] { EXPECT_TRUE(marked("Line 1999", true)); });
  t.terminal.Key("n");  // no more: it wraps to the first
  AtPrompt(t);
  t.terminal.Then([&] {
    EXPECT_EQ(RowBeginning(t, "Line 0010"), 1);
    EXPECT_TRUE(marked("Line 0010", true));
    EXPECT_TRUE(marked("Line 0030", false));
    EXPECT_EQ(notice(), "Search wrapped");
  });
  t.terminal.Key("N");  // and back over the start to the last
  AtPrompt(t);
  t.terminal.Then([&] {
    EXPECT_TRUE(marked("Line 1999", true));
    EXPECT_EQ(notice(), "Search wrapped");
  });
  t.terminal.Keys({"N", "N"});
  AtPrompt(t);
  t.terminal.Then([&] {
    EXPECT_EQ(RowBeginning(t, "Line 0030"), 1);
    EXPECT_EQ(Numbers(t), "52 of 2000");  // the last line of the page shown
  });
  t.terminal.Key("/");  // the field starts empty; ENTER takes the word again
  t.terminal.Then([&] { EXPECT_EQ(t.app->screen.RowText(25).substr(8, 6), "      "); });
  t.terminal.Key("\r");
  AtPrompt(t);
  t.terminal.Then([&] { EXPECT_TRUE(marked("Line 0030", true)); });
  int los = 0;
  t.terminal.Then([&] { los = t.tones.Los(); });
  t.terminal.Keys({"/", "W", "O", "M", "B", "A", "T", "\r"});
  AtPrompt(t);
  t.terminal.Then([&] {
    EXPECT_EQ(notice(), "Not found: WOMBAT");
    EXPECT_EQ(t.tones.Los(), los + 1);
  });
  t.terminal.Keys({"/", "x", k::kEsc});  // ESC closes the field: nothing else changes
  AtPrompt(t);
  t.terminal.Then([&] {
    EXPECT_EQ(RowBeginning(t, "Line 0030"), 1);
    EXPECT_EQ(Numbers(t), "52 of 2000");
    EXPECT_TRUE(Begins(t, 25, "║ [■] Pause"));
  });
  t.terminal.Keys({"/", k::kUp, "\r"});  // Up offers the last word found (WOMBAT)
  AtPrompt(t);
  t.terminal.Then([&] { EXPECT_EQ(notice(), "Not found: WOMBAT"); });
  t.terminal.Key(k::kEsc);
  BackAtMainScreen(t);
  EXPECT_EQ(t.Run(), 0);
}

// N before the only match reads the rest of the text for a later one and wraps to the
// last: the match itself, drawn already.
TEST(TextViewerFind, BackwardWrapFindsTheRowsDrawnAlready) {
  ControlApp t;
  LoadAndOpenSecond(t, Coloured(2000, {30}));
  AtPrompt(t);
  t.terminal.Keys({"/", "n", "e", "e", "d", "l", "e", "\r"});
  for (int i = 0; i < 4; ++i) {  // on, until the match has scrolled off the live page
    AtPrompt(t);
    t.terminal.Key(k::kPgDn);
  }
  AtPrompt(t);
  t.terminal.Keys({k::kHome, "N"});
  AtPrompt(t);
  t.terminal.Then([&t] {
    EXPECT_EQ(RowBeginning(t, "Line 0030"), 1);
    EXPECT_NE(t.app->screen.RowText(25).find("Search wrapped"), std::string::npos);
  });
  t.terminal.Key(k::kEsc);
  BackAtMainScreen(t);
  EXPECT_EQ(t.Run(), 0);
}

// Down on the last page of a text that ends there shows the end, not the main screen.
TEST(TextViewerPaging, DownOnTheLastPageStays) {
  ControlApp t;
  LoadAndOpenSecond(t, Coloured(46));
  AtPrompt(t);
  t.terminal.Key(k::kPgDn);
  AtPrompt(t);
  t.terminal.Key(k::kDown);
  AtPrompt(t);
  t.terminal.Then([&t] { EXPECT_EQ(Numbers(t), "46 of 46"); });
  t.terminal.Key(k::kEsc);
  BackAtMainScreen(t);
  EXPECT_EQ(t.Run(), 0);
}

// A 1 MB text without a line end is one line of 13,108 rows: it pages back from the end
// and finds words in memory, and as well past a small memory, drawing it again.
TEST(TextViewerPaging, OneMegabyteOnOneLine) {
  std::string text;
  while (text.size() < (size_t{1} << 20)) text += "abcdefghij";
  text.replace(800 * 80 + 5, 6, "NEEDLE");
  for (const size_t kept : {kKeptRowBytes, size_t{100} * sizeof(TextRow)}) {
    ControlApp t;
    LoadAndOpenSecond(t, text, kept);
    AtPrompt(t);  // one line: its end at once
    t.terminal.Then([&t] { EXPECT_TRUE(Begins(t, 23, "abcdefghij")); });
    t.terminal.Key(k::kHome);
    t.terminal.Then([&t] {
      EXPECT_EQ(Row(t, 1), Repeat("abcdefghij", 8));
      EXPECT_EQ(Numbers(t), "23 of 13108");
    });
    t.terminal.Keys({"/", "n", "e", "e", "d", "l", "e", "\r"});
    t.terminal.Then([&t] {
      EXPECT_TRUE(Begins(t, 1, "abcdeNEEDLE"));
      EXPECT_EQ(t.app->screen.At(1, 6).attr, Attr(1, 7));
    });
    t.terminal.Keys({k::kPgUp, k::kEnd, "N"});
    t.terminal.Then([&t] { EXPECT_TRUE(Begins(t, 1, "abcdeNEEDLE")); });
    t.terminal.Key(k::kEsc);
    BackAtMainScreen(t);
    EXPECT_EQ(t.Run(), 0);
  }
}

// At 24 rows the text has 23 rows and the status bar is on row 24; a terminal that
// shrinks while the viewer shows 50 lines falls back to 25 with the last rows kept.
TEST(TextViewerModes, FollowsTheTerminalsRows) {
  {
    ControlApp t;
    t.terminal.rows = 24;
    demo::PacketBuilder p;
    p.AddItem(Head(20), Numbered(50));
    t.LoadPacket(p);
    t.terminal.Key("\r");
    AtPrompt(t);
    t.terminal.Then([&t] {
      EXPECT_EQ(N(t), 24);
      EXPECT_EQ(Row(t, 22), "Line 22");
      EXPECT_TRUE(Begins(t, 24, "║ [■] Pause"));
    });
    t.terminal.Key(k::kEsc);
    BackAtMainScreen(t);
    EXPECT_EQ(t.Run(), 0);
  }
  ControlApp t;
  t.terminal.rows = 50;
  demo::PacketBuilder p;
  p.AddItem(Head(20), Numbered(80));
  t.LoadPacket(p);
  t.terminal.Then([&t] {
    t.app->settings.SCR_MAX_REZ = true;
    t.app->state.screenLines = 50;
  });
  t.terminal.Key("\r");
  AtPrompt(t);
  t.terminal.Then([&t] {
    EXPECT_EQ(Row(t, 48), "Line 48");
    t.terminal.rows = 25;
  });
  t.terminal.Key(k::kResize);  // not a key of the prompt: the pause stays
  t.terminal.Then([&t] {
    EXPECT_EQ(N(t), 25);
    EXPECT_EQ(Row(t, 23), "Line 48");
    EXPECT_EQ(t.app->screen.At(25, 4).attr, Attr(12 + 16, 1));  // still at the pause
  });
  t.terminal.Key(k::kPgUp);
  t.terminal.Then([&t] { EXPECT_EQ(Row(t, 1), "Line 03"); });
  t.terminal.Keys({k::kPgDn, "x"});
  AtPrompt(t);
  t.terminal.Then([&t] { EXPECT_EQ(Row(t, 23), "Line 71"); });
  t.terminal.Key(k::kEsc);
  BackAtMainScreen(t);
  EXPECT_EQ(t.Run(), 0);
}

// A packet that cannot be opened again when the viewer steps on is given up: the error
// pause (on a WWIV 5 board naming a removal by a board program as such, and the list read
// again), then the packet list, with no index left behind.
TEST(TextViewerFailures, PacketGoneWhileViewing) {
  struct Case {
    common::BoardKind kind;
    bool removed;
    const char* said;
  };
  const Case cases[] = {
      // network1 removes the p*.net it has read: said as such, and the list is read again.
      {common::BoardKind::Wwiv5, true, "P1.NET was removed by another program: back to the list"},
      {common::BoardKind::Wwiv5, false, "Error: Unable to reopen packet!"},
      {common::BoardKind::Dos, true, "Error: Unable to reopen packet!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    ControlApp t;
    t.AddPacket("P2.NET", test::MailPacket(1));
    t.LoadPacket(test::MailPacket(2), c.kind);
    t.terminal.Key("\r");
    AtPrompt(t);
    t.terminal.Then([&t, &c] {
      const std::string path = t.NetworkPath("P1.NET");
      std::filesystem::remove(path);
      if (!c.removed) test::MailPacket(3).WriteTo(path);
    });
    t.terminal.Key(k::kRight);
    t.WaitFor(21, c.said);
    t.terminal.Key("x");
    t.WaitFor(21, "Use cursor pad keys to select packet");
    t.terminal.Then([&t, &c] {
      EXPECT_FALSE(t.FileExists("P1.TRV"));  // the index goes with the packet it described
      if (c.kind == common::BoardKind::Wwiv5) {
        EXPECT_EQ(t.Shows("P1.NET"), !c.removed);
      }
    });
    EXPECT_EQ(t.Run(), 0);
  }
}

// Out of memory while showing: the error box, a key, the main screen; a failure the
// viewer passes over returns there without a word.
TEST(TextViewerFailures, OutOfMemoryBoxAndPassedOverErrors) {
  ControlApp t;
  t.LoadPacket(test::MailPacket(2));
  t.terminal.Then([&t] { t.StandIn().textBar = [](int, int, int) { throw std::bad_alloc(); }; });
  t.terminal.Key("\r");
  t.WaitFor(13, "ERROR: Unable to display item!  Press any key...");
  t.terminal.Key("x");
  BackAtMainScreen(t);
  t.terminal.Then(
      [&t] { t.StandIn().textBar = [](int, int, int) { throw common::RunError(11, "divide"); }; });
  t.terminal.Key("\r");
  BackAtMainScreen(t);
  t.terminal.Then([&t] { EXPECT_EQ(t.app->reporter.afterword().rows, 0); });
  EXPECT_EQ(t.Run(), 0);
}

// The rows of ENTER that do not open the viewer.
TEST(ViewDispatch, ItemsThatAreNotShownOrAskFirst) {
  ControlApp t;
  demo::PacketBuilder p;
  p.AddItem(Head(packet::kDeletedType), std::string(33000, 'x'));
  p.AddItem(Head(2), "");
  p.AddItem(Head(16), "GENCHAT");
  packet::ItemHeader packed = Head(20);
  packed.method = 2;
  p.AddItem(packed, "compressed bytes");
  t.LoadPacket(p);
  t.terminal.Key("\r");
  t.terminal.Key("x");
  t.terminal.Keys({k::kUp, "\r", "x"});
  t.terminal.Keys({k::kUp, "\r", "x"});
  t.terminal.Keys({k::kUp, "\r"});
  t.WaitFor(21, "Item may not display properly!  Try anyway?");
  t.terminal.Key("y");
  AtPrompt(t);
  t.terminal.Then([&t] { EXPECT_EQ(Row(t, 1), "compressed bytes"); });
  t.terminal.Key(k::kEsc);
  BackAtMainScreen(t);
  EXPECT_EQ(t.Run(), 0);
  const auto& shown = t.terminal.messages;
  const auto saw = [&shown](const std::string& m) {
    return std::find(shown.begin(), shown.end(), m) != shown.end();
  };
  EXPECT_TRUE(saw("Error: Can't display this item!"));
  EXPECT_EQ(std::count(shown.begin(), shown.end(), "This item has no text segment!"), 2);
}

}  // namespace
}  // namespace torva::views
