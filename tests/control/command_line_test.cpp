// Command line tests, banner and option help as the console shows them.
#include "control/command_line.h"

#include <gtest/gtest.h>

#include "control/console.h"

namespace torva::control {
namespace {

struct LineCase {
  const char* text;
  // The cases fill these by position, so their order matters. readOnly comes last with a default,
  // which lets rows that don't test it leave it out.
  bool help, log, lomem, nohi, noini, readOnly = false;
};

// Unknown text such as "/X" asks for help only when no known option stands beside it: "/X /LOG"
// just logs, and blank text asks for nothing. A "?" anywhere asks for help even next to an option,
// so the one in "C:\A?B.NET /LOG" counts too.
TEST(CommandLine, OptionTestsAreSubstringTestsOnUpperCasedText) {
  const LineCase cases[] = {
      {"", false, false, false, false, false},
      {"   ", false, false, false, false, false},
      {"/X", true, false, false, false, false},
      {"/X /LOG", false, true, false, false, false},
      {"help", true, false, false, false, false},
      {"Help", true, false, false, false, false},
      {"/?", true, false, false, false, false},
      {"/LOG ?", true, true, false, false, false},
      {"/lomem", false, false, true, false, false},
      {"/logfile", false, true, false, false, false},
      {"/NOHI /NOINI", false, false, false, true, true},
      {"C:\\A?B.NET /LOG", true, true, false, false, false},
      {"/readonly", false, false, false, false, false, true},
      {"/X /READONLY /LOG", false, true, false, false, false, true},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.text);
    const CommandLine line = ParseCommandLine(c.text);
    EXPECT_EQ(line.helpWanted, c.help);
    EXPECT_EQ(line.logErrors, c.log);
    EXPECT_EQ(line.lowMemory, c.lomem);
    EXPECT_EQ(line.noHighRes, c.nohi);
    EXPECT_EQ(line.noIni, c.noini);
    EXPECT_EQ(line.readOnly, c.readOnly);
  }
}

// The program name in argv[0] is left out. With a count of 1 the result is empty although the
// array holds more, so the count sets the end.
TEST(CommandLine, ArgumentsAreJoinedWithSingleBlanks) {
  const char* argv[] = {"torva", "/log", "/NOHI"};
  EXPECT_EQ(JoinArguments(3, argv), "/log /NOHI");
  EXPECT_EQ(JoinArguments(1, argv), "");
}

TEST(CommandLine, BannerAndHelpShowInTheLocaleCharacters) {
  MemoryConsole console;
  console.Write(BannerText());
  console.Write(OptionHelpText());
  const std::string& t = console.text;
  // 15 bytes, not characters: a newline, ten for "TORVA 2.00", two for the sign and two newlines.
  EXPECT_EQ(t.substr(0, 15), "\nTORVA 2.00\xC3\x9F\n\n");  // the beta sign in UTF-8
  EXPECT_NE(t.find("\nThe following command line options are recognized by TORVA:\n\n"
                   "    /LOG   - Enables logging of internal errors to ERRLOG.TRV\n"),
            std::string::npos);
  EXPECT_NE(t.find("             default values to be used.\n"
                   "    /READONLY - Views packets without ever writing to them: damage is not\n"
                   "                repaired, and every key that would change a packet is refused\n"
                   "\nUnrecognized options will be "
                   "ignored.  See your user manual TORVA200.DOC for\n"
                   "configuration and operating instructions\n\n"),
            std::string::npos);
  EXPECT_EQ(t.substr(t.size() - 14), "instructions\n\n");
}

TEST(Console, KeepsALoneCarriageReturnAndNeverPassesControlBytes) {
  EXPECT_EQ(ConsoleText("Tries = 1\r", true), "Tries = 1\r");
  EXPECT_EQ(ConsoleText("\xFE x\r\n", false), "* x\n");
  EXPECT_EQ(ConsoleText("\xFE x\r\n", true), "\xE2\x96\xA0 x\n");
  // An escape in a name from the board's files shows as its glyph, not as a sequence.
  EXPECT_EQ(ConsoleText("Net\x1B[2J\r\n", true), "Net\xE2\x86\x90[2J\n");
  // In ASCII the escape byte becomes "<" and the bell byte 7 becomes ".".
  EXPECT_EQ(ConsoleText("Net\x1B[2J\x07\r\n", false), "Net<[2J.\n");
}

}  // namespace
}  // namespace torva::control
