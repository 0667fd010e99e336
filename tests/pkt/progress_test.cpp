// torva-pkt's progress line on a terminal that is a file, timed by the fake clock.
#include "progress.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace torva::pkt {
namespace {

// Runs the progress functions against a temporary file in place of the terminal and compares the
// exact bytes they write, with time moved by hand on a fake clock. Start points the progress
// settings at the file, and Written returns what has been added since its last call. It uses pread
// with its own offset, so reading does not move the file position that writing relies on. The
// settings outlive a test, so TearDown points them back at standard error before closing the file.
class ProgressTest : public ::testing::Test {
 protected:
  void SetUp() override { file_ = std::tmpfile(); }
  void TearDown() override {
    progress::Configure(Verbosity::Normal, false, STDERR_FILENO, clock_);
    std::fclose(file_);
  }
  void Start(Verbosity v, bool terminal, bool outputThere = false) {
    progress::Configure(v, terminal, fileno(file_), clock_, outputThere);
  }
  // What was written since the last call.
  std::string Written() {
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = ::pread(fileno(file_), buffer, sizeof buffer, read_)) > 0; read_ += n)
      out.append(buffer, static_cast<size_t>(n));
    return out;
  }

  common::FakeClock clock_;
  std::FILE* file_ = nullptr;
  off_t read_ = 0;
};

TEST_F(ProgressTest, OnATerminalTheLineComesAfterHalfASecondUpdatesInPlaceAndGoes) {
  Start(Verbosity::Normal, true);
  progress::Step("Pre-scanning P1.NET");
  progress::Percent(10);
  clock_.Advance(0.3);
  progress::Alive();
  EXPECT_EQ(Written(), "") << "quick work shows nothing";
  // Makes 0.6 s since the step began, past the half second, so the next call draws.
  clock_.Advance(0.3);
  progress::Percent(40);
  EXPECT_EQ(Written(), "\rPre-scanning P1.NET 40%\x1b[K");
  progress::Percent(41);
  EXPECT_EQ(Written(), "") << "redrawn at most ten times a second";
  // The 41% held back above is kept, not dropped: once a tenth of a second has passed, Alive()
  // draws it.
  clock_.Advance(0.2);
  progress::Alive();
  EXPECT_EQ(Written(), "\rPre-scanning P1.NET 41%\x1b[K");
  progress::Line("[P1.NET] Byte 108 - Invalid list length");
  EXPECT_EQ(Written(), "\r\x1b[K[P1.NET] Byte 108 - Invalid list length\n")
      << "a warning takes a line of its own";
  // The new step starts without a percentage; 41% is not carried over.
  progress::Step("Rewriting packet P1.NET");
  EXPECT_EQ(Written(), "\rRewriting packet P1.NET\x1b[K") << "a new step shows at once";
  progress::Done();
  EXPECT_EQ(Written(), "\r\x1b[K");
  // A full second is longer than both the first delay and the redraw interval, so silence here
  // comes from Done().
  clock_.Advance(1);
  progress::Alive();
  EXPECT_EQ(Written(), "") << "nothing after the step ended";
}

// Standard output on the same terminal (a dump read there) shows the work itself: no line
// is drawn among it, though remarks for the person still are.
TEST_F(ProgressTest, WithoutATerminalOrQuietNothingVerboseEveryStepAsALine) {
  struct Case {
    Verbosity verbosity;
    bool terminal;
    const char* written;
    bool remarks;
    bool outputThere = false;
  };
  const Case cases[] = {
      {Verbosity::Normal, false, "", false},
      {Verbosity::Quiet, true, "", false},
      {Verbosity::Verbose, false, "Pre-scanning P1.NET\n", true},
      {Verbosity::Verbose, true, "Pre-scanning P1.NET\n", true},
      {Verbosity::Normal, true, "", true, true},
      {Verbosity::Verbose, true, "Pre-scanning P1.NET\n", true, true},
  };
  for (const Case& c : cases) {
    Start(c.verbosity, c.terminal, c.outputThere);
    progress::Step("Pre-scanning P1.NET");
    // Ten times the half-second delay, so an empty result means the line is suppressed, not merely
    // late.
    clock_.Advance(5);
    progress::Percent(50);
    progress::Alive();
    progress::Done();
    // Also empties the output for the next case, as all cases share one file and read offset.
    EXPECT_EQ(Written(), c.written) << static_cast<int>(c.verbosity) << c.terminal;
    EXPECT_EQ(progress::Remarks(), c.remarks) << static_cast<int>(c.verbosity) << c.terminal;
  }
  Start(Verbosity::Normal, true);
  EXPECT_TRUE(progress::Remarks()) << "a person at a terminal is told";
}

}  // namespace
}  // namespace torva::pkt
