/*
 * Run-time failures carry the conventional error numbers of the program (53 file not
 * found, 61 disk full, 7 out of memory, ...).  An operation throws RunError; the
 * operation's boundary catches it and hands the number with its own name to
 * ReportError, which passes it over or ends the program.  ProgramExit is the one way
 * the program ends after start-up; main catches it after clean-up.
 */
#pragma once

#include <exception>
#include <stdexcept>
#include <string>
#include <string_view>

namespace torva::common {

class RunError : public std::runtime_error {
 public:
  explicit RunError(int number, std::string detail = {})
      : std::runtime_error(detail.empty() ? "error " + std::to_string(number) : detail),
        number_(number) {}
  int number() const { return number_; }

 private:
  int number_;
};

// Thrown by ExitProg; carries the process exit code.
class ProgramExit {
 public:
  explicit ProgramExit(int code) : code_(code) {}
  int code() const { return code_; }

 private:
  int code_;
};

enum class ErrorClass { PassedOver, Generic, Memory, Device, DiskFull, Files };

ErrorClass ClassifyError(int number);

// The message of a fatal class, such as "Error: Disk is full!  "; empty when passed over.
std::string ErrorClassText(int number);

// Maps an errno value onto the program's error numbers (ENOENT 53, EACCES 70, ...).
int ErrnoToError(int errnoValue);

// The error number of a caught failure, for an operation's boundary: a RunError's own
// number, 7 for a failed allocation, 14 for a text grown past its limit, the mapped
// errno of a system error, and 51 (internal error, a generic one) for anything else.
int ErrorNumberOf(const std::exception& failure);

}  // namespace torva::common
