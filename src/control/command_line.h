/*
 * The command line of the viewer: the arguments joined with single blanks, tested by
 * substring search on the upper-cased text (so "/logfile" counts as "/LOG" and a "?"
 * anywhere asks for help).  Also the banner and the option help, as CP437 text with the
 * CR LF line ends the console writer turns into the host's line ends.
 */
#pragma once

#include <string>
#include <string_view>

namespace torva::control {

struct CommandLine {
  std::string text;  // upper-cased, leading blanks removed
  bool logErrors = false;
  bool lowMemory = false;
  bool noHighRes = false;
  bool noIni = false;
  bool readOnly = false;
  bool helpWanted = false;
};

// Joins argv[1..] with single blanks.
std::string JoinArguments(int argc, const char* const* argv);

CommandLine ParseCommandLine(std::string_view raw);

// CR LF, "TORVA 2.00ß", CR LF, CR LF.
std::string BannerText();
// The lines of the option help, each ended by CR LF.
std::string OptionHelpText();
// The product banner itself, CP437.
std::string ProductName();

}  // namespace torva::control
