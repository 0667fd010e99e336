/*
 * The program's version line for --version: name, version and, when the build came
 * from a git checkout, its commit ("-dirty" when the tree had changes).
 */
#pragma once

#include <string>
#include <string_view>

namespace torva::common {

// "torva 2.00 (commit 0123456789ab)", or without the part in brackets when unknown.
std::string VersionLine(std::string_view program);

}  // namespace torva::common
