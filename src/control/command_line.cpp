/*
 * Command line tests, banner and option help.  The tests are deliberately loose
 * substring tests: sysops have typed these options for years in any case and spacing.
 */
#include "control/command_line.h"

#include <array>

#include "common/cp437.h"
#include "common/text.h"

namespace torva::control {

namespace {

// Used only to tell whether the text holds a known option at all. The flags are tested one by one
// in ParseCommandLine, so a new option has to be added in both places.
constexpr std::array<std::string_view, 5> kOptions = {"/LOG", "/LOMEM", "/NOHI", "/NOINI",
                                                      "/READONLY"};

constexpr std::array<std::string_view, 14> kHelpLines = {
    "The following command line options are recognized by TORVA:",
    "",
    "    /LOG   - Enables logging of internal errors to ERRLOG.TRV",
    "    /LOMEM - Conserves memory by not loading BBSDATA.NET and REGIONS.DAT",
    "    /NOHI  - Disables all detection and use of high-resolution text modes",
    "             [Forces 25-line mode for ALL displays]",
    "    /NOINI - Forces TORVA.INI options to be ignored, causing the program's",
    "             default values to be used.",
    "    /READONLY - Views packets without ever writing to them: damage is not",
    "                repaired, and every key that would change a packet is refused",
    "",
    "Unrecognized options will be ignored.  See your user manual TORVA200.DOC for",
    "configuration and operating instructions",
    "",
};

bool Has(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

}  // namespace

std::string JoinArguments(int argc, const char* const* argv) {
  std::string text;
  // Starts at 1 to skip the program's own name; without arguments the text stays empty.
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

CommandLine ParseCommandLine(std::string_view raw) {
  CommandLine line;
  const size_t first = raw.find_first_not_of(' ');
  // For an empty or all-blank text the search gives npos, and substr would throw on that, so the
  // case is settled first.
  line.text = common::Upper(first == std::string_view::npos ? "" : raw.substr(first));
  const std::string& t = line.text;
  line.logErrors = Has(t, "/LOG");
  line.lowMemory = Has(t, "/LOMEM");
  line.noHighRes = Has(t, "/NOHI");
  line.noIni = Has(t, "/NOINI");
  line.readOnly = Has(t, "/READONLY");
  line.helpWanted = Has(t, "?") || Has(t, "HELP");
  // Text without a known option asks for help: "/FOO" alone does, "/FOO /LOG" does not, and an
  // empty command line simply starts the program.
  if (!line.helpWanted && !t.empty()) {
    bool any = false;
    for (std::string_view option : kOptions) any = any || Has(t, option);
    line.helpWanted = !any;
  }
  return line;
}

std::string ProductName() {
  return common::Cp("TORVA 2.00ß");
}

std::string BannerText() {
  return "\r\n" + ProductName() + "\r\n\r\n";
}

std::string OptionHelpText() {
  std::string text;
  // The table holds the lines bare; the line end is added here, so its empty strings come out as
  // blank lines.
  for (std::string_view line : kHelpLines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace torva::control
