/*
 * Key help and extended help.  The help file is read line by line through FileAccess
 * (opened as a file that must exist, closed before the procedure returns, also when a
 * read fails); nothing from it reaches the screen but CP437 cells, so an edited help
 * file cannot send anything to the terminal.
 */
#include "screen/help.h"

#include <array>
#include <cctype>
#include <cmath>

#include "common/errors.h"
#include "common/text.h"
#include "screen/keys.h"

namespace torva::screen {
namespace {

// ShowTopic joins these two marks around a topic name to find its marker line, and ShowLines takes
// the start mark at the front of a line as the end of the text.
constexpr char kMarkStart = 16;
constexpr char kMarkEnd = 17;
// Rows 5 to 24 give the 20 lines of a page; 76 cells from column 3 end at column 78.
constexpr int kTextRow = 5, kLastTextRow = 24, kTextCol = 3, kTextWidth = 76;
constexpr int kTitleWidth = 50;

struct ScreenTopic {
  std::string_view topic, wording;
};
constexpr std::array<ScreenTopic, 10> kScreenTopics = {{
    {"DL", "destination list"},
    {"FL", "FLINK data"},
    {"IL", "item list"},
    {"LR", "Linker data"},
    {"ND", "node data"},
    {"NL", "node list"},
    {"PL", "packet list"},
    {"PS", "PackScan data"},
    {"SI", "sub info"},
    {"SF", "search form"},
}};

std::string Upper(std::string_view text) {
  std::string out(text);
  // toupper is undefined for negative values, so characters from 128 up go through unsigned char
  // first.
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool StartsWithNoCase(std::string_view line, std::string_view prefix) {
  return line.size() >= prefix.size() && Upper(line.substr(0, prefix.size())) == Upper(prefix);
}

std::string Trim(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  // A text of blanks only has no first character to cut from, and substr would throw on npos.
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Keys listed on the key help screen, by topic.
std::string ExtendedTopic(int code) {
  // These are the extended codes that kPcKeys in the key decoder gives: LEFT is 75 with or without
  // shift and so CPAD, while CTRL+LEFT is 115 and so ^ARROW.
  switch (code) {
    case 71:
    case 72:
    case 73:
    case 75:
    case 77:
    case 79:
    case 80:
    case 81:
      return "CPAD";
    case 59:
      return "F1";
    case 60:
      return "F2";
    case 68:
      return "F10";
    case 115:
    case 116:
      return "^ARROW";
    default:
      break;
  }
  // The ALT codes are not repeated here: each letter's key text is compared with that of the code.
  // A letter outside this list gets no topic.
  for (const char letter : std::string_view("WERTUIOPSDFGKLXCVN"))
    if (keys::Alt(letter) == keys::Ext(code)) return std::string("@") + letter;
  return {};
}

}  // namespace

std::string TopicOfKey(const std::string& key) {
  // An extended key is character 0 and then its code. The cast keeps codes above 127, such as 133
  // for F11, from turning negative.
  if (key.size() == 2 && key[0] == '\0') return ExtendedTopic(static_cast<unsigned char>(key[1]));
  if (key.size() != 1) return {};
  const char c = key[0];
  if (c >= '1' && c <= '9') return "CPAD";
  if (c == '\r') return "ENTER";
  if (c == ':') return "F2";
  // CTRL+letter arrives as the low five bits of the letter: 'D' is 68, and 68 & 31 is 4.
  for (const char letter : std::string_view("DEORV"))
    if (c == (letter & 31)) return std::string("^") + letter;
  return {};
}

bool IsScreenTopic(std::string_view topic) {
  for (const ScreenTopic& s : kScreenTopics)
    if (s.topic == topic) return true;
  return false;
}

std::string NotFoundMessage(std::string_view t) {
  std::string what;
  if (!t.empty() && t[0] == '@' && t.size() >= 2) {
    what = "ALT+" + std::string(1, t[1]) + " key!";
  } else if (!t.empty() && t[0] == '^' && t.size() == 2) {
    what = "CTRL+" + std::string(1, t[1]) + " key!";
  } else if (!t.empty() && t[0] == '^' && t.size() > 2) {
    // "^ARROW" gives "CTRL+ARROW keys!", whereas the two-character "^D" above gives "CTRL+D key!".
    what = "CTRL+" + Upper(t.substr(1)) + " keys!";
  } else if (t == "F1" || t == "F2" || t == "F10" || t == "ENTER") {
    what = std::string(t) + " key!";
  } else if (t == "CPAD") {
    what = "cursor pad keys!";
  } else if (t == "SF") {
    what = "search form!";
  } else {
    what = std::string(t) + "!";
    // A screen topic replaces the plain name, so "DL" becomes "destination list screen!"; an
    // unknown topic keeps its own name.
    for (const ScreenTopic& s : kScreenTopics)
      if (s.topic == t) what = std::string(s.wording) + " screen!";
  }
  return "Error: Help not found for " + what;
}

std::string HelpLine(std::string_view line) {
  // Tabs and colour codes go before the cut, so the 76 characters are counted on the text as
  // shown. Trailing blanks go last, since the cut itself may end on one.
  std::string shown = common::NoColor(common::NoTabs(line));
  if (shown.size() > static_cast<size_t>(kTextWidth)) shown.resize(kTextWidth);
  while (!shown.empty() && shown.back() == ' ') shown.pop_back();
  return shown;
}

HelpScreens::HelpScreens(Ui& ui, common::ViewerState& viewer, files::FileAccess& files,
                         Notices& notices, ConsoleOut console, std::string helpFile)
    : ui_(ui),
      viewer_(viewer),
      files_(files),
      notices_(notices),
      console_(std::move(console)),
      helpFile_(std::move(helpFile)) {}

void HelpScreens::Help() {
  ui_.Guarded("Help", [&] {
    viewer_.mainScreenShown = false;
    DrawKeyHelp();
    for (;;) {
      const std::string key = ui_.GetKey(Blank(), true);
      if (key.empty()) {
        // An empty key means that no key came. With a blank time set, the blanker runs and the key
        // help is drawn anew; with zero the loop just asks again.
        if (Blank() > 0) {
          notices_.Blanker();
          DrawKeyHelp();
        }
      } else if (key == keys::kEsc) {
        return;
      } else if (const std::string topic = TopicOfKey(key); !topic.empty()) {
        ExtHelp(topic);
      } else {
        ui_.LoTone();
      }
    }
  });
}

void HelpScreens::DrawKeyHelp() {
  // The image writes all of its cells, so the menu line has to be put on after it.
  DrawImage(ui_.screen(), viewer_, ImageId::kKeyHelp, 1, 1, console_);
  // The menu for terminals without ALT, in the free corner beside the last group.
  ui_.screen().PutText(23, 47, "F2 / : = Command Menu", Attr(0, 7));
}

void HelpScreens::ExtHelp(std::string_view topic) {
  const int file = files_.NextFree();
  const std::string& name = installedHelpFile.empty() ? helpFile_ : installedHelpFile;
  if (!files_.OpenRead(file, name)) {
    notices_.Disabled(ImageId::kNoticeHelpMissing, topic != "SF");
    return;
  }
  Found found = Found::No;
  bool unreadable = false;
  try {
    ui_.HiTone();
    found = ShowTopic(file, topic);
  } catch (const Unreadable&) {
    // A help file that opens but cannot be read counts as missing: the sysop learns
    // the help is not available, and nothing is reported as a program error.
    unreadable = true;
  } catch (const common::RunError& e) {
    // Both ways out of this handler, the rethrow and the return, skip the close below, so the file
    // is closed here first.
    files_.FClose(file);
    if (!ui_.onError) throw;
    ui_.onError(e.number(), "ExtHelp");
    return;
  }
  // Closed before a notice or the "not found" box goes up, so the file is not held open meanwhile.
  files_.FClose(file);
  if (unreadable) {
    notices_.Disabled(ImageId::kNoticeHelpMissing, topic != "SF");
  } else if (found == Found::No) {
    NotFound(topic);
  }
  if (!IsScreenTopic(topic)) DrawKeyHelp();
}

bool HelpScreens::ReadLine(int file, std::string& line) {
  try {
    return files_.ReadLine(file, line);
  } catch (const common::RunError&) {
    // The change of type lets ExtHelp tell a failed read from a RunError raised while drawing or
    // waiting for a key. The end of the file is no failure: it comes back as false.
    throw Unreadable{};
  }
}

HelpScreens::Found HelpScreens::ShowTopic(int file, std::string_view topic) {
  // The end mark is part of the search text, so a search for F1 does not stop at the line for F10.
  const std::string marker =
      std::string(1, kMarkStart) + std::string(topic == "SF" ? "F10" : topic) + kMarkEnd;
  std::string line;
  while (ReadLine(file, line)) {
    if (!StartsWithNoCase(line, marker)) continue;
    Screen& screen = ui_.screen();
    viewer_.mainScreenShown = false;
    // The page is drawn only once the marker is found; a missing topic leaves the screen as it was
    // for NotFound to put its box on.
    DrawImage(screen, viewer_, ImageId::kHelpPage, 1, 1, console_);
    std::string title = Trim(std::string_view(line).substr(marker.size()));
    if (title.size() > static_cast<size_t>(kTitleWidth)) title.resize(kTitleWidth);
    screen.SetColor(11, 1);
    screen.PutText(2, 21, title, screen.attr());
    // The file stands just after the marker line, so ShowLines reads on from there without a
    // search of its own.
    ShowLines(file);
    if (ui_.GetKey(Blank(), false).empty() && Blank() > 0) notices_.Blanker();
    return Found::Yes;
  }
  return Found::No;
}

// The topic's text from the line after its marker, 20 lines to a page.
void HelpScreens::ShowLines(int file) {
  Screen& screen = ui_.screen();
  int row = kTextRow;
  std::string line;
  // The test for an empty line comes first, so that line[0] is read only where there is one; empty
  // lines stay in the text as blank rows.
  while (ReadLine(file, line) && (line.empty() || line[0] != kMarkStart)) {
    // The wait comes only when another line is at hand: the 20th line fills row 24, and a topic of
    // exactly 20 lines gets no empty second page.
    if (row > kLastTextRow) {
      ui_.GetKey(Blank(), false);
      // The whole text area is blanked, or shorter lines would leave the ends of the last page's
      // lines standing.
      for (int r = kTextRow; r <= kLastTextRow; ++r)
        screen.Fill(r, kTextCol, kTextWidth, ' ', Attr(15, 1));
      row = kTextRow;
    }
    screen.SetColor(15, 1);
    screen.PutText(row++, kTextCol, HelpLine(line), screen.attr());
  }
}

void HelpScreens::NotFound(std::string_view topic) {
  ui_.LoTone();
  const std::string m = NotFoundMessage(topic);
  const int len = static_cast<int>(m.size());
  // The box is len + 6 columns wide, which centres it on 80 columns. "Error: Help not found for F1
  // key!" has 33 characters, so the box starts at column 21 and ends at 59. Halves round up: 36
  // characters give 19.5 and so column 20.
  const int col = static_cast<int>(std::lround((75.0 - len) / 2));
  const std::string rule = [&] {
    std::string r;
    // The two extra characters cover the blank on either side of the message.
    for (int i = 0; i < len + 2; ++i) r += static_cast<char>(205);  // ═
    return r;
  }();
  Screen& screen = ui_.screen();
  const uint8_t frame = Attr(15, 3);
  screen.SetAttr(frame);
  screen.PutText(12, col, " \xC9" + rule + "\xBB ", frame);
  screen.PutText(13, col, " \xBA ", frame);
  // The message goes in a colour of its own, between side pieces of three cells each; that makes
  // this row as wide as the rules above and below.
  screen.PutText(13, col + 3, m, Attr(14, 3));
  screen.PutText(13, col + 3 + len, " \xBA ", frame);
  screen.PutText(14, col, " \xC8" + rule + "\xBC ", frame);
  ui_.Delay(15, true, topic != "SF");
}

}  // namespace torva::screen
