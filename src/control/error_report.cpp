/*
 * ReportError, ErrLog and ExitProg.  A failure while the reporter runs (or while the
 * exit path cleans up twice) must not recurse: the second one abandons the report,
 * clears what it can and ends with exit code 0.
 */
#include "control/error_report.h"

#include <cstdio>

#include "common/errors.h"
#include "files/work_files.h"
#include "packet/editing.h"
#include "packet/item_index.h"

namespace torva::control {

namespace {

constexpr int kLastFileNumber = 64;  // every number the program hands out stays below

std::string TwoDigits(int v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}

}  // namespace

std::string ReporterLine(const common::LocalTime& now, std::string_view packetName, int number,
                         std::string_view source, int32_t itemNumber) {
  char date[32];
  std::snprintf(date, sizeof date, "%s-%s-%04d %s:%s:%s ", TwoDigits(now.month).c_str(),
                TwoDigits(now.day).c_str(), now.year, TwoDigits(now.hour).c_str(),
                TwoDigits(now.minute).c_str(), TwoDigits(now.second).c_str());
  std::string packet(packetName.substr(0, 13));
  packet.resize(13, ' ');
  char error[32];
  std::snprintf(error, sizeof error, "Error %3d in ", number);
  std::string line = date + packet + error + std::string(source);
  if (itemNumber > 0) line += " [Item #" + std::to_string(itemNumber) + "]";
  return line;
}

ErrorReporter::ErrorReporter(common::ViewerState& state, files::FileAccess& files,
                             common::Clock& clock, Console& console)
    : state_(state), files_(files), clock_(clock), console_(console) {}

// The log is best effort: a log that cannot be opened, written or closed (no file
// handles left, a full or read-only disk) loses its line and nothing else, so its
// failures never reach the reporter, which may be the one writing it.
void ErrorReporter::AppendLog(std::string_view line) {
  const files::FileAccess::Quiet quiet(files_);
  const int number = files_.NextFree();
  if (!files_.OpenAppend(number, kErrorLogName)) {
    // A link planted at the log's name is not followed (it could aim at any file this
    // account may write); told once, since every later line meets it too.
    if (files_.lastRefusal() == files::Refusal::Link && !toldLink_ && hooks.tell) {
      toldLink_ = true;
      hooks.tell(std::string(kErrorLogName) + " is " + files_.LastCause() +
                 ", not followed: nothing logged");
    }
    return;
  }
  try {
    files_.WriteText(number, std::string(line) + "\r\n");
  } catch (const common::RunError&) {
    // The line is lost; the file is still closed below.
  }
  files_.FClose(number);
}

void ErrorReporter::ErrLog(std::string_view line) {
  if (state_.logErrors) AppendLog(line);
}

void ErrorReporter::ReportError(int number, std::string_view source) {
  if (reporting_) Abandon();
  reporting_ = true;
  try {
    if (!state_.mainScreenShown && !state_.consoleMode && hooks.paintMainScreen)
      hooks.paintMainScreen();
    if (state_.logErrors)
      AppendLog(ReporterLine(clock_.Local(), state_.packetName, number, source, state_.itemNumber));
  } catch (const common::RunError&) {
    Abandon();
  }
  if (common::ClassifyError(number) == common::ErrorClass::PassedOver) {
    reporting_ = false;
    return;
  }
  Fatal(number, source);
}

void ErrorReporter::Fatal(int number, std::string_view source) {
  const common::ErrorClass kind = common::ClassifyError(number);
  if (kind == common::ErrorClass::Memory && hooks.releaseTables) hooks.releaseTables();
  CleanUp();
  const std::string text = common::ErrorClassText(number);
  const std::string where = "Error Source: " + std::string(source);
  const bool generic = kind == common::ErrorClass::Generic;
  if (state_.consoleMode) {
    console_.Write("\r\n" + text + "\r\n");
    console_.Write(where + "\r\n");
    if (generic) console_.Write(std::string(kContactLine) + "\r\n");
  } else {
    std::vector<std::string> lines = {text, where};
    if (generic) lines.emplace_back(kContactLine);
    lines.emplace_back();
    if (hooks.showFatalLines) hooks.showFatalLines(lines);
    afterword_.rows = static_cast<int>(lines.size());
  }
  ExitProg(false);
}

void ErrorReporter::Abandon() {
  exiting_ = true;
  try {
    CleanUp();
  } catch (...) {
  }
  afterword_.rows = 0;
  console_.Close();
  throw common::ProgramExit(0);
}

void ErrorReporter::CleanUp() {
  // First, while nothing is closed yet: each work file of this run that is to go at the
  // end (an extraction's, the settings', a rewrite's before it touches the packet) is
  // removed by its registration, which knows the file without its descriptor.
  files::UnlinkWorkFiles();
  for (int n = 1; n <= kLastFileNumber; ++n)
    if (files_.IsOpen(n)) files_.FClose(n);
  if (!state_.packetName.empty()) {
    const std::string index = packet::Index(state_.networkDir, state_.packetName);
    if (files_.Exists(index)) files_.FKill(index);
  }
  // A work file of another name in the directory belongs to another run and stays.
}

void ErrorReporter::ExitProg(bool finalScreen) {
  if (exiting_) Abandon();
  exiting_ = true;
  try {
    CleanUp();
    if (finalScreen && hooks.drawFinalScreen) {
      hooks.drawFinalScreen();
      afterword_.rows = 4;
    }
  } catch (const common::RunError& e) {
    exiting_ = false;
    reporting_ = false;
    ReportError(e.number(), "ExitProg");
    exiting_ = true;
  }
  console_.Close();
  throw common::ProgramExit(0);
}

}  // namespace torva::control
