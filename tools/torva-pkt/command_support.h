// What every torva-pkt command stands on: the failure that ends a command with its exit
// status, the private directory that keeps a read-only command's index away from the
// board, the guard that turns failures into one line on standard error, and the services
// of a command over a board directory.
#pragma once

#include <functional>
#include <stdexcept>
#include <string>

#include "batch_io.h"
#include "common/clock.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "files/work_files.h"

namespace torva::pkt {

// Ends a command: `what` goes to standard error after "torva-pkt: ", `status` is the exit.
struct Failure : std::runtime_error {
  Failure(int status, const std::string& what) : std::runtime_error(what), status(status) {}
  int status;
};

// A private directory for a dry run's index, removed with its contents; registered so
// that a closed pipe or a crash removes it too.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  files::WorkFile guard_;
};

// Runs a command body, turning failures into one line on standard error and an exit status.
int Guard(const std::function<int()>& body);

// The services a board command runs on, over the board in `dir`.
struct BoardSession {
  explicit BoardSession(const std::string& dir) : resolver(dir), files(io, clock, resolver) {
    resolver.LoadDriveMapFromEnvironment();
  }
  BatchIo io{false, true};
  common::RealClock clock;
  files::PathResolver resolver;
  files::FileAccess files;
};

}  // namespace torva::pkt
