/*
 * Joins the program name with the build's version and adds the commit in brackets only when it is
 * non-empty.
 */
#include "common/version.h"

#include "build_info.h"

namespace torva::common {

std::string VersionLine(std::string_view program) {
  std::string line = std::string(program) + " " + TORVA_VERSION;
  const std::string_view commit = TORVA_COMMIT;
  if (!commit.empty()) line += " (commit " + std::string(commit) + ")";
  return line;
}

}  // namespace torva::common
