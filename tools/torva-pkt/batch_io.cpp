/*
 * Everything the engine says arrives here as CP437 and leaves as UTF-8 with control
 * characters shown as their glyphs, so a packet can never send escape sequences to the
 * user's terminal through a message.
 */
#include "batch_io.h"

#include <unistd.h>

#include <csignal>
#include <iostream>

#include "common/cp437.h"
#include "common/errors.h"
#include "files/work_files.h"
#include "progress.h"

namespace torva::pkt {
namespace {

std::string Visible(std::string_view cp437) {
  // Console errors come framed by line ends ("\r\nError: ...\r\n"); a line is a line.
  while (!cp437.empty() && (cp437.front() == '\r' || cp437.front() == '\n')) cp437.remove_prefix(1);
  while (!cp437.empty() && (cp437.back() == '\r' || cp437.back() == '\n')) cp437.remove_suffix(1);
  return common::ToUtf8(cp437, true);
}

constexpr std::string_view kOpening = "Opening ";
constexpr std::string_view kError = "Error: ";
constexpr std::string_view kLoadAnyway = "Do you want to load it anyway?";

// The engine's words for the step it is at, as opposed to what it found.
bool IsStep(std::string_view line) {
  for (std::string_view step : {"■ ", "Pre-scanning ", "Rewriting packet ", "Reading BBSDATA.NET",
                                "Sorting node number data"})
    if (line.starts_with(step)) return true;
  return false;
}

// A line without the key prompt that the screen adds: nobody presses keys here.
std::string WithoutKeyPrompt(std::string line) {
  constexpr std::string_view kPrompt = "Press any key...";
  if (line.ends_with(kPrompt)) line.resize(line.size() - kPrompt.size());
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

volatile std::sig_atomic_t interrupted = 0;
volatile std::sig_atomic_t onlyTicks = 0;
constexpr char kInterrupted[] = "torva-pkt: interrupted\n";

// A command that never ticks (a dump writing its output) would not end at all; a second
// later it ends here, its private files unlinked.  A rewrite is left to its tick, so that
// what it says about the packet stays true.
extern "C" void OnNoTick(int) {
  if (onlyTicks) return;
  files::UnlinkWorkFiles();
  [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, kInterrupted, sizeof kInterrupted - 1);
  ::_exit(130);
}

extern "C" void OnInterrupt(int) {
  interrupted = 1;
  if (!onlyTicks) ::alarm(1);
}

}  // namespace

BatchIo::~BatchIo() {
  if (!lastError_.empty() && !errorTaken_) progress::Line("torva-pkt: " + lastError_);
}

// A refused open's cause ("[Permission denied]") goes with the caller's own line that
// follows it ("Unable to locate or open CONFIG.DAT!"), so the one failure line says both.
void BatchIo::TakeError(std::string text) {
  constexpr std::string_view kRefused = "Unable to open file!  ";
  if (text.starts_with(kRefused)) {
    openCause_ = text.substr(kRefused.size());
  } else if (!openCause_.empty()) {
    text += " " + openCause_;
    openCause_.clear();
  }
  lastError_ = std::move(text);
  errorTaken_ = false;
}

void BatchIo::Message(int, std::string_view text, bool) {
  // One line per item deleted or restored would flood a batch run over a big range.
  if (text.empty() || text.starts_with("Deleting item #") || text.starts_with("Restoring item #"))
    return;
  std::string line = WithoutKeyPrompt(Visible(text));
  if (line.empty()) return;
  if (line.back() == '?') {  // asked of the user: YesOrNo tells the answer instead
    question_ = std::move(line);
    return;
  }
  if (line.starts_with(kError)) {
    TakeError(line.substr(kError.size()));
  } else if (line.find(" was changed by another program: ") != std::string::npos) {
    // A refused write, whose command fails with this line.
    lastError_ = line;
    errorTaken_ = false;
  } else if (IsStep(line)) {
    progress::Step(line);
  } else if (line.starts_with("Opening [")) {
    // The name line of a refused open: the command's failure line names the file and
    // the cause, so it is said once.
  } else if (line.starts_with(kOpening)) {
    // Waiting for a file that another program holds is worth telling unless told not to.
    if (progress::Level() != Verbosity::Quiet) progress::Line(line);
  } else {
    Echo(line);
  }
  messages_.push_back(std::move(line));
}

void BatchIo::ConsoleWrite(std::string_view text) {
  const std::string line = WithoutKeyPrompt(Visible(text));
  if (line.empty()) return;
  if (line.starts_with(kError)) {
    TakeError(line.substr(kError.size()));
    return;
  }
  if (IsStep(line))
    progress::Step(line);
  else
    Echo(line);
}

void BatchIo::Progress(int percent, int64_t) {
  progress::Percent(percent);
}

void BatchIo::CatchInterrupts() {
  std::signal(SIGALRM, OnNoTick);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) std::signal(sig, OnInterrupt);
}

void BatchIo::OnlyTicksEnd() {
  onlyTicks = 1;
}

void BatchIo::Tick() {
  progress::Alive();
  if (!interrupted) return;
  interrupted = 0;
  ::alarm(0);
  progress::Clear();
  std::cerr << kInterrupted;
  throw common::ProgramExit(130);
}

void BatchIo::Delay(double seconds, bool keyEnds) {
  if (clock_ && !keyEnds) clock_->Sleep(seconds);
}

bool BatchIo::YesOrNo() {
  ++questions_;
  std::string answer;
  const bool load = question_ == kLoadAnyway;
  if (load)
    answer = yes_ ? "Loading it anyway." : "Not loading it (--yes loads it).";
  else
    answer = yes_ ? "Going ahead." : "Not going ahead (--yes would).";
  question_.clear();
  // A load turned down ends the command in a failure line that says so.
  if (yes_ || !load) Echo(answer);
  messages_.push_back(answer);
  return yes_;
}

void BatchIo::ErrLog(std::string_view line) {
  std::string text = Visible(line);
  Echo(text);
  log_.push_back(std::move(text));
}

void BatchIo::ReportError(int number, std::string_view source) {
  if (common::ClassifyError(number) == common::ErrorClass::PassedOver) return;
  const std::string what = common::ErrorClassText(number);
  lastError_ = "error " + std::to_string(number) + " in " + std::string(source) +
               (what.empty() ? "" : ": " + Visible(what));
  errorTaken_ = true;
  progress::Line("torva-pkt: " + lastError_);
  throw common::ProgramExit(2);
}

std::vector<std::string> BatchIo::Notices() const {
  std::vector<std::string> out;
  for (const auto& m : messages_)
    if (!m.starts_with("Pre-scanning ") && !m.starts_with(kOpening)) out.push_back(m);
  return out;
}

void BatchIo::Clear() {
  messages_.clear();
  log_.clear();
  lastError_.clear();
  question_.clear();
  questions_ = 0;
}

void BatchIo::Echo(const std::string& utf8) const {
  if (echo_) progress::Line(utf8);
}

}  // namespace torva::pkt
