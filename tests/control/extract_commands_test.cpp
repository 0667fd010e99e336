// ALT+E and CTRL+E through the key table: every question of the extraction dialog, the
// refusals, and the files the dialog leaves in the gfiles and network directories.
#include "control/extract_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>

#include "common/cp437.h"
#include "packet/file_size_limit.h"
#include "screen/keys.h"
#include "search/search_form.h"
#include "support/control_app.h"
#include "views/extract_dialog.h"

namespace torva::control {
namespace {

namespace k = screen::keys;
using test::ControlApp;
using Strings = std::vector<std::string>;

// The length 6 keeps the NUL that ends the title; built from the bare literal, the string would
// stop before it. The sender and date lines follow, each closed by CR LF, and the letter's text
// comes after them.
const std::string kHead = std::string("Hello\0", 6) + "SYSOP #1 @1\r\nSat Jan 01 10:00:00 2000\r\n";

// Each body carries its item's number, counted from 1 as on the screen, so an extracted file shows
// which items went into it and in what order.
demo::PacketBuilder Letters(int count) {
  demo::PacketBuilder p;
  for (int i = 1; i <= count; ++i) {
    packet::ItemHeader h = demo::PacketBuilder::Header(2);
    h.fromSystem = 2;
    h.toSystem = 3;
    h.toUser = 5;
    p.AddItem(h, kHead + "Letter " + std::to_string(i) + "\r\n");
  }
  return p;
}

// What an extraction without the header writes for letter `i`: title, sender and date are gone,
// and an empty line follows the text. Joining several of these gives the expected content of a
// range.
std::string Body(int i) {
  return "Letter " + std::to_string(i) + "\r\n\r\n";
}

// Waits for `shown` on message line 1, then types the keys.
void At(ControlApp& t, const std::string& shown, std::initializer_list<std::string> keys) {
  t.WaitFor(21, shown);
  t.terminal.Keys(keys);
}

// Sends the text one key at a time and closes it with Enter. An empty text sends Enter alone,
// which is how the tests give an empty answer.
void Type(ControlApp& t, const std::string& text) {
  for (const char c : text) t.terminal.Key(std::string(1, c));
  t.terminal.Key(k::kEnter);
}

// The dialog up to the first option question: directory, name, and A/O when asked.
void Start(ControlApp& t, const std::string& key, char dir, const std::string& name,
           std::optional<char> exists = {}) {
  t.terminal.Key(key);
  At(t, "Extract to: [G]files Dir, [N]et Dir, or [C]ancel?", {std::string(1, dir)});
  t.WaitFor(21, "Write To Filename: ");
  Type(t, name);
  // Pass `exists` only when the target is already there, since the step waits for a question that
  // is not asked about a new file. Leave it out to answer that question in the test itself.
  if (exists) At(t, "File exists!  [A]ppend, [O]verwrite, or [C]ancel?", {std::string(1, *exists)});
}

// Yes or no to the four option questions and "Proceed?".
void Options(ControlApp& t, const std::string& answers) {
  // The answer at position i goes to question i, so the string may hold five characters at most. A
  // shorter one stops early: four leave "Proceed?" unanswered, for tests where another question
  // comes first.
  const char* questions[] = {"Include message header?", "Include optional lines?",
                             "Include WWIVansi / pipe code color?", "Force LF after CR?",
                             "Proceed using these settings?"};
  for (size_t i = 0; i < answers.size(); ++i) At(t, questions[i], {std::string(1, answers[i])});
}

// The count message, then the browse loop again.
void Done(ControlApp& t, const std::string& count) {
  t.WaitFor(21, count);
  t.WaitFor(21, "Use cursor keys");
}

// Looks through the recorded messages for one equal to `text` as a whole; a message that merely
// contains it does not count.
bool Said(const ControlApp& t, const std::string& text) {
  for (const std::string& m : t.terminal.messages)
    if (m == text) return true;
  return false;
}

std::string Gfile(const ControlApp& t, const std::string& name) {
  return t.dir / ("GFILES/" + name);
}

TEST(ExtractCommand, AltEWritesThePostWithItsHeaderInTheGfilesDirectory) {
  ControlApp t;
  t.LoadPacket(Letters(2));
  Start(t, k::Alt('E'), 'g', "LETTER.TXT");
  Options(t, "ynnny");
  Done(t, "1 item extracted");
  EXPECT_EQ(t.Run(), 0);
  const std::string bytes = demo::ReadWholeFile(Gfile(t, "LETTER.TXT"));
  // The header is seven lines of 81 bytes: 79 columns, one byte each in code page 437, plus CR LF.
  // With an empty line and the 12 bytes of the body that makes 567 + 2 + 12 = 581. ASSERT stops
  // the test on a wrong size, before substr could throw on a short file.
  ASSERT_EQ(bytes.size(), 7 * 81 + 2 + Body(1).size());
  EXPECT_EQ(bytes.substr(81, 81),
            common::Cp("║ Item # │ 1 of 2") + std::string(61, ' ') + common::Cp("║") + "\r\n");
  EXPECT_EQ(bytes.substr(7 * 81), "\r\n" + Body(1));
}

// Item 1 has main type 4 and is refused as no post or e-mail. Item 2 has the right type but method
// 1, and is refused for that. The key "8" steps from one to the other.
TEST(ExtractCommand, AltERefusesWhatIsNotMailOrPlainText) {
  demo::PacketBuilder p;
  p.AddItem(demo::PacketBuilder::Header(4), "a file request");
  packet::ItemHeader compressed = demo::PacketBuilder::Header(2);
  compressed.method = 1;
  p.AddItem(compressed, kHead);
  ControlApp t;
  t.LoadPacket(p);
  t.terminal.Key(k::Alt('E'));
  t.WaitFor(21, "Can't extract - not a post or e-mail!");
  t.terminal.Key("x");
  t.WaitFor(21, "Use cursor keys");
  t.terminal.Keys({"8", k::Alt('E')});
  t.WaitFor(21, "Can't extract - text is Method<>0!");
  t.terminal.Key("x");
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
}

TEST(ExtractCommand, CancelAtTheDirectoryOrTheNameWritesNothing) {
  ControlApp t;
  t.LoadPacket(Letters(1));
  t.terminal.Key(k::Alt('E'));
  // The "x" is no valid choice and leaves the question open, so the "c" still answers it. Escape
  // at this question and an empty file name are the other two ways out tried below.
  At(t, "Extract to: [G]files Dir, [N]et Dir, or [C]ancel?", {"x", "c"});
  Done(t, "0 items extracted");
  t.terminal.Key(k::Ctrl('E'));
  At(t, "Extract to: [G]files Dir, [N]et Dir, or [C]ancel?", {k::kEsc});
  Done(t, "0 items extracted");
  t.terminal.Key(k::Alt('E'));
  At(t, "Extract to: [G]files Dir, [N]et Dir, or [C]ancel?", {"g"});
  t.WaitFor(21, "Write To Filename: ");
  Type(t, "");
  Done(t, "0 items extracted");
  EXPECT_EQ(t.Run(), 0);
  // An empty directory also rules out a work file left by any of the three cancelled dialogs.
  EXPECT_TRUE(std::filesystem::is_empty(t.dir / "GFILES"));
}

TEST(ExtractCommand, FileNamesMustBeEightDotThreeAndNotThePacket) {
  for (const char* ok : {"LETTER.TXT", "NOTES", "A.B", "X\"Y"})
    EXPECT_TRUE(views::AcceptableFileName(ok, "P1.NET")) << ok;
  // The packet name is given in lower case here, so refusing "P1.NET" shows that the comparison
  // ignores case. The others break the 8.3 form by a long stem, a second dot and a long extension.
  for (const char* bad : {"LONGFILENAME", "A.B.C", "P1.NET", "LETTER.TEXT"})
    EXPECT_FALSE(views::AcceptableFileName(bad, "p1.net")) << bad;

  ControlApp t;
  t.LoadPacket(Letters(1));
  // In the network directory this name is the loaded packet itself; writing to it would destroy
  // what is being read. The last line checks that its bytes are unchanged.
  Start(t, k::Alt('E'), 'n', "P1.NET");
  t.WaitFor(21, "Error: Invalid filename!");
  t.terminal.Key("x");
  Done(t, "0 items extracted");
  Start(t, k::Alt('E'), 'g', "A.B.C");
  t.WaitFor(21, "Error: Invalid filename!");
  t.terminal.Key("x");
  t.WaitFor(21, "Use cursor keys");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(t.PacketBytes("P1.NET"), Letters(1).bytes());
}

TEST(ExtractCommand, TheExistsQuestionAppendsOverwritesAndCancelsWithoutLoss) {
  ControlApp t;
  t.LoadPacket(Letters(2));
  t.terminal.Then([&] { t.dir.Write("GFILES/KEEP.TXT", "old\r\n"); });
  // Overwrite, then no at "Proceed?": the old file must stay as it was.
  Start(t, k::Alt('E'), 'g', "KEEP.TXT", 'o');
  // The fifth "n" declines to proceed. Choosing overwrite must not have touched the target by
  // then, so the old text is still expected.
  Options(t, "nnnnn");
  Done(t, "0 items extracted");
  t.terminal.Then([&] { EXPECT_EQ(t.dir.Read("GFILES/KEEP.TXT"), "old\r\n"); });
  Start(t, k::Alt('E'), 'g', "KEEP.TXT", 'a');
  Options(t, "nnnny");
  Done(t, "1 item extracted");
  t.terminal.Then([&] { EXPECT_EQ(t.dir.Read("GFILES/KEEP.TXT"), "old\r\n" + Body(1)); });
  // Moves to item 2, so the overwrite that follows leaves Body(2), which cannot be mistaken for
  // the text appended before.
  t.terminal.Key("8");
  Start(t, k::Alt('E'), 'g', "KEEP.TXT", 'o');
  Options(t, "nnnny");
  Done(t, "1 item extracted");
  t.terminal.Then([&] { EXPECT_EQ(t.dir.Read("GFILES/KEEP.TXT"), Body(2)); });
  Start(t, k::Alt('E'), 'g', "KEEP.TXT");
  At(t, "File exists!", {"z", k::kEsc});  // a wrong key sounds the low tone and waits on
  Done(t, "0 items extracted");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(t.dir.Read("GFILES/KEEP.TXT"), Body(2));
}

TEST(ExtractCommand, AFileHoldingAPacketIsRefused) {
  ControlApp t;
  t.LoadPacket(Letters(1));
  // The target is recognized by its content, which is a complete packet. Even appending is
  // refused, and the file must keep its bytes.
  t.terminal.Then([&] { t.dir.Write("GFILES/SAVED.NET", Letters(1).bytes()); });
  Start(t, k::Alt('E'), 'g', "SAVED.NET", 'a');
  t.WaitFor(21, "Error: File appears to be a net packet.  Can't extract!");
  t.terminal.Key("x");
  Done(t, "0 items extracted");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(t.dir.Read("GFILES/SAVED.NET"), Letters(1).bytes());
}

TEST(ExtractCommand, CtrlEAsksTheRangeAndConfirmsEachItem) {
  ControlApp t;
  t.LoadPacket(Letters(4));
  Start(t, k::Ctrl('E'), 'n', "RANGE.TXT");
  Options(t, "nnnny");
  t.WaitFor(21, "Extract from item [1-4]: ");
  Type(t, "9");  // out of range: the low tone, asked again
  t.WaitFor(21, "Extract from item [1-4]: ");
  // The range runs downwards from 4 to 2, and items are offered and written in that order. With 4
  // and 2 confirmed and 3 declined, the file is Body(4) followed by Body(2).
  Type(t, "4");
  t.WaitFor(21, "Extract to item [1-4]: ");
  Type(t, "2");
  At(t, "Confirm each item?", {"y"});
  At(t, "Extract this item?", {"y"});
  // The item in question has to be on the screen before it is confirmed, so the test waits for its
  // number first.
  t.WaitFor(9, "3 of 4");
  At(t, "Extract this item?", {"n"});
  t.WaitFor(9, "2 of 4");
  At(t, "Extract this item?", {"y"});
  Done(t, "2 items extracted");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(t.PacketBytes("RANGE.TXT"), Body(4) + Body(2));
  EXPECT_GE(t.tones.Los(), 1);
}

// CTRL+BREAK (what SIGINT, SIGTERM, SIGHUP and SIGQUIT become in the full screen) at
// any question after the work file was made ends the run without leaving it.
TEST(ExtractCommand, AnEndingAtAnyQuestionLeavesNoWorkFileAndTheOldFile) {
  // Each entry must match a question in `steps` exactly, or the loop below would run through the
  // whole dialog without stopping.
  const std::vector<std::string> stops = {"Include message header?", "Force LF after CR?",
                                          "Proceed using these settings?",
                                          "Extract from item [1-4]: ", "Confirm each item?",
                                          "Extract this item?"};
  for (const std::string& stop : stops) {
    SCOPED_TRACE(stop);
    ControlApp t;
    t.LoadPacket(Letters(4));
    t.terminal.Then([&] { t.dir.Write("GFILES/KEEP.TXT", "old\r\n"); });
    Start(t, k::Ctrl('E'), 'g', "KEEP.TXT", 'o');
    // The whole dialog in order. Each pass answers up to its stop and breaks there, leaving that
    // question open when CTRL+BREAK arrives. The answer to the last question is therefore not sent
    // in any pass.
    const std::vector<std::pair<std::string, std::string>> steps = {
        {"Include message header?", "n"},
        {"Include optional lines?", "n"},
        {"Include WWIVansi / pipe code color?", "n"},
        {"Force LF after CR?", "n"},
        {"Proceed using these settings?", "y"},
        {"Extract from item [1-4]: ", "1"},
        {"Extract to item [1-4]: ", "4"},
        {"Confirm each item?", "y"},
        {"Extract this item?", "y"}};
    for (const auto& [question, answer] : steps) {
      t.WaitFor(21, question);
      if (question == stop) break;
      // Prompts ending in a colon and a blank read a line and need Enter; the others take a single
      // key.
      if (question.ends_with(": "))
        Type(t, answer);
      else
        t.terminal.Key(answer);
    }
    t.terminal.Key(k::kCtrlBreak);
    EXPECT_EQ(t.Run(), 0);
    Strings left;
    for (const auto& e : std::filesystem::directory_iterator(t.dir / "GFILES"))
      left.push_back(e.path().filename().string());
    // Lists the whole directory instead of asking for a work file by name, so a leftover is found
    // whatever it is called.
    EXPECT_EQ(left, Strings{"KEEP.TXT"});
    EXPECT_EQ(t.dir.Read("GFILES/KEEP.TXT"), "old\r\n");
  }
}

TEST(ExtractCommand, ATargetThatIsNotAFileIsRefusedInOneLine) {
  ControlApp t;
  t.LoadPacket(Letters(1));
  // Opening a FIFO for writing normally blocks until a reader appears, and there is none here, so
  // the target's kind has to be found out without such an open. The append or overwrite question
  // still comes first, and the refusal follows the answer.
  t.terminal.Then([&] { ASSERT_EQ(::mkfifo(Gfile(t, "PIPE").c_str(), 0644), 0); });
  Start(t, k::Alt('E'), 'g', "PIPE", 'o');
  t.WaitFor(21, "Error: PIPE is a FIFO, not a file.  Can't extract!");
  t.terminal.Key("x");
  Done(t, "0 items extracted");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_TRUE(std::filesystem::is_fifo(Gfile(t, "PIPE")));
}

TEST(ExtractCommand, CtrlEWithASearchFormAsksForOnlyMatchingItems) {
  ControlApp t;
  t.LoadPacket(Letters(4));
  t.terminal.Then([&] {
    // The form asks for capitals while the letters say "Letter 3", so the match ignores case. It
    // picks one of the four items.
    ASSERT_EQ(search::ApplyField(t.app->searchForm, search::Field::Text, "LETTER 3"),
              search::Applied::Set);
  });
  Start(t, k::Ctrl('E'), 'n', "MATCH.TXT");
  // Four answers, not five: with a search form defined, the question about matching items comes
  // before "Proceed?".
  Options(t, "nnnn");
  At(t, "Extract only items matching defined search form?", {"y"});
  At(t, "Proceed using these settings?", {"y"});
  t.WaitFor(21, "Extract from item [1-4]: ");
  Type(t, "1");
  t.WaitFor(21, "Extract to item [1-4]: ");
  Type(t, "4");
  At(t, "Confirm each item?", {"n"});
  Done(t, "1 item extracted");
  // ALT+E is one item: the question is not asked.
  Start(t, k::Alt('E'), 'n', "ONE.TXT");
  Options(t, "nnnny");
  Done(t, "1 item extracted");
  EXPECT_EQ(t.Run(), 0);
  EXPECT_EQ(t.PacketBytes("MATCH.TXT"), Body(3));
  EXPECT_EQ(t.PacketBytes("ONE.TXT"), Body(1));
}

TEST(ExtractCommand, AFullDiskKeepsTheOldFileAndSaysSo) {
  demo::PacketBuilder p;
  for (int i = 0; i < 12; ++i) {
    packet::ItemHeader h = demo::PacketBuilder::Header(2);
    h.toSystem = 3;
    // Each item has 3000 bytes of its own letter, so the twelve together need over 36000 bytes,
    // more than twice the limit of 16384 set below.
    p.AddItem(h, kHead + std::string(3000, 'a' + i) + "\r\n");
  }
  ControlApp t;
  t.LoadPacket(p);
  const std::string old = "an earlier extraction\r\n";
  // Declared outside the callbacks because one sets the limit and a later one lifts it. The limit
  // starts after the last question, so only the extraction meets it, and ends before the key that
  // dismisses the error, so the rest of the run writes normally.
  std::optional<test::FileSizeLimit> full;
  t.terminal.Then([&] { t.dir.Write("GFILES/ALL.TXT", old); });
  Start(t, k::Ctrl('E'), 'g', "ALL.TXT", 'o');
  Options(t, "nnnny");
  t.WaitFor(21, "Extract from item");
  Type(t, "1");
  t.WaitFor(21, "Extract to item");
  Type(t, "12");
  At(t, "Confirm each item?", {"n"});
  t.terminal.Then([&] { full.emplace(16 * 1024); });
  t.WaitFor(21, "Error: Disk is full!  Can't continue extract!");
  t.terminal.Then([&] { full.reset(); });
  t.terminal.Key("x");
  Done(t, "0 items extracted");
  EXPECT_EQ(t.Run(), 0);
  // The failure comes after overwrite was chosen and writing had begun, and the earlier text must
  // still be complete.
  EXPECT_EQ(t.dir.Read("GFILES/ALL.TXT"), old);
  EXPECT_TRUE(Said(t, "Press any key..."));
}

}  // namespace
}  // namespace torva::control
