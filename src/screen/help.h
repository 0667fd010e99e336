/*
 * Help: the key help screen (F1) and the extended help pages taken from the help file
 * TORVA.HLP, which the sysop may edit.  A topic starts with a marker line: character
 * 16, the topic name, character 17, then the topic's title; its text runs to the next
 * line that begins with character 16 or to the end of the file.  Markers match
 * ignoring case and the first match wins.  Pages hold 20 lines (rows 5 to 24).
 *
 * The ten screen topics (DL, FL, IL, LR, ND, NL, PL, PS, SI, SF) are asked for by other
 * screens, which repaint themselves; after any other topic the key help screen is
 * drawn again, since those are asked for from it.  "SF" shows the topic marked F10.
 */
#pragma once

#include <string>
#include <string_view>

#include "common/viewer_state.h"
#include "files/file_access.h"
#include "screen/blanker.h"
#include "screen/images.h"
#include "screen/ui.h"

namespace torva::screen {

inline constexpr std::string_view kHelpFileName = "TORVA.HLP";

class HelpScreens {
 public:
  HelpScreens(Ui& ui, common::ViewerState& viewer, files::FileAccess& files, Notices& notices,
              ConsoleOut console = {}, std::string helpFile = std::string(kHelpFileName));

  void Help();
  void ExtHelp(std::string_view topic);

  // The copy beside the program (installed, or in its build tree), read before the
  // board's: it is the one that matches this program; empty for none.
  std::string installedHelpFile;

 private:
  enum class Found { No, Yes };
  struct Unreadable {};  // a read of the help file failed
  bool ReadLine(int file, std::string& line);
  Found ShowTopic(int file, std::string_view topic);
  void ShowLines(int file);
  void NotFound(std::string_view topic);
  void DrawKeyHelp();
  int Blank() const { return ui_.settings().BLANK_TIME; }

  Ui& ui_;
  common::ViewerState& viewer_;
  files::FileAccess& files_;
  Notices& notices_;
  ConsoleOut console_;
  std::string helpFile_;
};

// The topic of a key on the key help screen; empty for a key without one.
std::string TopicOfKey(const std::string& key);
// True for the topics of the other screens.
bool IsScreenTopic(std::string_view topic);
// The message of the "not found" box: "Error: Help not found for ALT+K key!" and so on.
std::string NotFoundMessage(std::string_view topic);
// A text line of a topic as shown: tabs as blanks, colour codes removed, 76 characters
// at most, no trailing blanks.
std::string HelpLine(std::string_view line);

}  // namespace torva::screen
