/*
 * Error reporting and the exit path.  ReportError classifies a run-time error number:
 * harmless numbers return so the operation goes on with its next step; the others clean
 * up, show the error and end the program.  ExitProg is the only way the program ends
 * after start-up: it closes every file, deletes the packet's index file (a rewrite
 * removes its own work file as it unwinds), optionally draws the final screen, and
 * throws common::ProgramExit, which main catches.  Invariant: after any ending that
 * passes through here, neither the index file nor a work file of this run is left in
 * the network directory.
 *
 * The screen side (repainting the main screen, the fatal lines, the final screen) is
 * reached through hooks, so that this file needs no terminal and tests can watch it.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "common/clock.h"
#include "common/viewer_state.h"
#include "control/console.h"
#include "files/file_access.h"

namespace torva::control {

struct ReportHooks {
  // DrawMainScreen, the item frame and the current item, when mainScreenShown is false.
  std::function<void()> paintMainScreen;
  // ScrReset and these lines from the top of the screen.
  std::function<void(const std::vector<std::string>&)> showFatalLines;
  // ScrReset and the final screen.
  std::function<void()> drawFinalScreen;
  // Memory class: drop the large tables before the message is built.
  std::function<void()> releaseTables;
  // One line for the user (the log refused), shown where the run is.
  std::function<void(const std::string&)> tell;
};

// What the program leaves on the normal screen after the full screen ends.
struct Afterword {
  int rows = 0;  // top rows of the screen to print; 0 prints nothing
};

class ErrorReporter {
 public:
  ErrorReporter(common::ViewerState& state, files::FileAccess& files, common::Clock& clock,
                Console& console);

  ReportHooks hooks;
  const Afterword& afterword() const { return afterword_; }

  void ReportError(int number, std::string_view source);
  void ErrLog(std::string_view line);
  [[noreturn]] void ExitProg(bool finalScreen);

  // Closes every file and deletes the work files; safe to call more than once.
  void CleanUp();

 private:
  void AppendLog(std::string_view line);
  [[noreturn]] void Fatal(int number, std::string_view source);
  [[noreturn]] void Abandon();

  common::ViewerState& state_;
  files::FileAccess& files_;
  common::Clock& clock_;
  Console& console_;
  Afterword afterword_;
  bool reporting_ = false;
  bool exiting_ = false;
  bool toldLink_ = false;  // the log is a symbolic link: said once
};

// "mm-dd-yyyy hh:mm:ss " + packet (13) + "Error nnn in " + source [+ " [Item #n]"].
std::string ReporterLine(const common::LocalTime& now, std::string_view packetName, int number,
                         std::string_view source, int32_t itemNumber);

inline constexpr const char* kErrorLogName = "ERRLOG.TRV";
inline constexpr const char* kContactLine =
    "Please contact the author and inform him of this error code";

}  // namespace torva::control
