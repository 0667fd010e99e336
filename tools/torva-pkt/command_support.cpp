#include "command_support.h"

#include <stdlib.h>

#include <filesystem>
#include <iostream>

#include "common/errors.h"

namespace torva::pkt {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  std::string pattern = (fs::temp_directory_path() / "torva-pkt-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw Failure(2, "cannot create a temporary directory");
  path_ = pattern + "/";
  guard_ = files::WorkFile(path_, true);
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  fs::remove_all(path_, ec);
}

int Guard(const std::function<int()>& body) {
  try {
    return body();
  } catch (const Failure& f) {
    std::cerr << "torva-pkt: " << f.what() << "\n";
    return f.status;
  } catch (const common::ProgramExit& e) {
    return e.code() ? e.code() : 2;
  } catch (const common::RunError& e) {
    std::cerr << "torva-pkt: error " << e.number() << ": " << e.what() << "\n";
    return 2;
  }
}

}  // namespace torva::pkt
