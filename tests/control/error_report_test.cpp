// ReportError, the error log and the fatal paths, on a viewer run with a loaded packet.
#include "control/error_report.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/errors.h"
#include "screen/keys.h"
#include "support/control_app.h"

namespace torva::control {
namespace {

namespace k = screen::keys;
using test::ControlApp;
using test::MailPacket;

std::string WorkFile(const ControlApp& t) {
  return (std::filesystem::path(t.NetworkPath("P1.NET")).parent_path() / "____TEMP.TRV").string();
}

TEST(ErrorLog, ReporterLineLayout) {
  struct Case {
    std::string packet;
    int number;
    std::string source;
    int32_t item;
    std::string line;
  };
  const Case cases[] = {
      {"P1.NET", 53, "FOpen", 12, "03-14-1998 09:05:00 P1.NET       Error  53 in FOpen [Item #12]"},
      {"", 7, "Main", 0, "03-14-1998 09:05:00              Error   7 in Main"},
      {"ABCDEFGHIJKLMNOP", 100, "Scan", 1,
       "03-14-1998 09:05:00 ABCDEFGHIJKLMError 100 in Scan [Item #1]"},
  };
  common::LocalTime when;
  when.year = 1998, when.month = 3, when.day = 14, when.hour = 9, when.minute = 5, when.second = 0;
  for (const Case& c : cases)
    EXPECT_EQ(ReporterLine(when, c.packet, c.number, c.source, c.item), c.line);
}

// A passed-over error goes on with the next step; with /LOG it leaves exactly one line.
TEST(ErrorLog, PassedOverErrorIsLoggedOnlyWithLogAndTheRunGoesOn) {
  for (const bool log : {true, false}) {
    ControlApp t;
    t.LoadPacket(MailPacket(3));
    t.terminal.Then([&] { t.app->io.ReportError(53, "FOpen"); });
    t.terminal.Key(k::kUp);
    t.terminal.Then([&] { EXPECT_EQ(t.app->state.itemNumber, 2); });
    t.terminal.Keys({k::Alt('X'), "y"});
    EXPECT_EQ(t.Run(log ? "/LOG" : ""), 0);
    EXPECT_EQ(t.dir.Read("ERRLOG.TRV"),
              log ? "03-14-2026 09:05:00 P1.NET       Error  53 in FOpen [Item #1]\r\n" : "");
    EXPECT_EQ(std::filesystem::exists(t.dir / "ERRLOG.TRV"), log);
  }
}

TEST(ErrorReport, FatalErrorWhileBrowsingShowsItsLinesAndCleansUp) {
  struct Case {
    int number;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {81,
       {"Error: RTL runtime error #81", "Error Source: ShowText",
        "Please contact the author and inform him of this error code"}},
      {61, {"Error: Disk is full!", "Error Source: ShowText"}},
  };
  for (const Case& c : cases) {
    ControlApp t;
    t.LoadPacket(MailPacket(3));
    t.terminal.Then([&] {
      std::ofstream(WorkFile(t)) << "half written";
      t.app->io.ReportError(c.number, "ShowText");
    });
    EXPECT_EQ(t.Run(), 0);
    for (size_t i = 0; i < c.lines.size(); ++i) {
      std::string row = t.Row(static_cast<int>(i) + 1);
      row.erase(row.find_last_not_of(' ') + 1);
      EXPECT_EQ(row, c.lines[i]);
    }
    EXPECT_EQ(t.app->reporter.afterword().rows, static_cast<int>(c.lines.size()) + 1);
    EXPECT_EQ(t.app->screen.rows(), 25);
    EXPECT_FALSE(t.FileExists("P1.TRV"));
    EXPECT_TRUE(std::filesystem::exists(WorkFile(t)));  // another run's, not ours to remove
  }
}

TEST(ErrorReport, FatalErrorDuringStartUpGoesToTheConsole) {
  ControlApp t;
  t.AddPacket("P1.NET", MailPacket(1));
  t.Make("/LOG");
  EXPECT_THROW(t.app->reporter.ReportError(76, "FindPacks"), common::ProgramExit);
  EXPECT_EQ(t.console.text,
            "\nError: RTL runtime error #76\nError Source: FindPacks\n"
            "Please contact the author and inform him of this error code\n");
  EXPECT_EQ(t.app->reporter.afterword().rows, 0);  // no final screen
  EXPECT_EQ(t.dir.Read("ERRLOG.TRV"),
            "03-14-2026 09:05:00              Error  76 in FindPacks\r\n");
}

// Every descriptor taken while one lives, so the next open fails with EMFILE.
class NoFreeFiles {
 public:
  NoFreeFiles() {
    getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit low = saved_;
    low.rlim_cur = 64;
    setrlimit(RLIMIT_NOFILE, &low);
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken_.push_back(fd);
  }
  ~NoFreeFiles() {
    for (int fd : taken_) ::close(fd);
    setrlimit(RLIMIT_NOFILE, &saved_);
  }

 private:
  rlimit saved_{};
  std::vector<int> taken_;
};

// A link planted at the log's name is not followed, whatever it names: the line is lost,
// the victim keeps its bytes, and the refusal is told once, however many lines follow.
// As root, a second name of another user's file is refused the same way.
TEST(ErrorLog, ALinkAtTheLogsNameIsNotFollowed) {
  for (const bool hard : {false, true}) {
    if (hard && ::geteuid() != 0) continue;  // another user's file needs root to make
    ControlApp t;
    const std::string victim = t.dir.Write("private/victim", "secret");
    if (hard) {
      ASSERT_EQ(::chown(victim.c_str(), 4321, 4321), 0);
      std::filesystem::create_hard_link(victim, t.dir / "ERRLOG.TRV");
    } else {
      std::filesystem::create_symlink(victim, t.dir / "ERRLOG.TRV");
    }
    t.LoadPacket(MailPacket(3));
    std::vector<std::string> told;
    t.terminal.Then([&] {
      t.app->reporter.hooks.tell = [&](const std::string& line) { told.push_back(line); };
      t.app->io.ErrLog("first");
      t.app->io.ErrLog("second");
    });
    t.terminal.Keys({k::Alt('X'), "y"});
    EXPECT_EQ(t.Run("/LOG"), 0);
    EXPECT_EQ(told, std::vector<std::string>{
                        hard ? "ERRLOG.TRV is a file of several names of another user, not "
                               "followed: nothing logged"
                             : "ERRLOG.TRV is a symbolic link, not followed: nothing logged"});
    EXPECT_EQ(t.dir.Read("private/victim"), "secret");
  }
}

// The error log is best effort: when it cannot be opened the error is reported as it
// is, with its message and the clean-up, instead of ending the run without a word.
TEST(ErrorLog, ALogThatCannotBeOpenedLosesItsLineAndNothingElse) {
  ControlApp t;
  t.LoadPacket(MailPacket(3));
  t.terminal.Then([&] {
    const NoFreeFiles none;
    t.app->io.ReportError(61, "ShowText");
  });
  EXPECT_EQ(t.Run("/LOG"), 0);
  EXPECT_EQ(t.Row(1).substr(0, 20), "Error: Disk is full!");
  EXPECT_EQ(t.Row(2).substr(0, 22), "Error Source: ShowText");
  EXPECT_EQ(t.app->reporter.afterword().rows, 3);
  EXPECT_FALSE(t.FileExists("P1.TRV"));
}

// A failure inside the reporter ends the program at once instead of recursing.
TEST(ErrorReport, FailureWhileReportingEndsTheRun) {
  ControlApp t;
  t.LoadPacket(MailPacket(3));
  t.terminal.Then([&] {
    t.app->state.mainScreenShown = false;
    t.app->reporter.hooks.paintMainScreen = [&] { t.app->io.ReportError(53, "ShowItem"); };
    t.app->io.ReportError(53, "GetItem");
    ADD_FAILURE() << "the reporter returned";
  });
  EXPECT_EQ(t.Run(), 0);
  EXPECT_FALSE(t.FileExists("P1.TRV"));
  EXPECT_EQ(t.app->reporter.afterword().rows, 0);
}

}  // namespace
}  // namespace torva::control
