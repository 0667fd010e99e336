/*
 * Turns failures into the program's error numbers and sorts those numbers into classes with their
 * messages. A caught exception goes through ErrorNumberOf, which passes a system error's errno on
 * to ErrnoToError; ClassifyError then picks the class that ErrorClassText words. No state is kept
 * between calls.
 */
#include "common/errors.h"

#include <cerrno>
#include <new>
#include <system_error>

namespace torva::common {

namespace {

// Tested before the other classes, so a number added here loses its more specific class.
// Everything above 80 counts, but 80 itself, zero and negatives do not.
bool IsGeneric(int n) {
  if (n > 80) return true;
  if ((n >= 1 && n <= 6) || n == 8 || n == 10 || n == 12 || n == 13) return true;
  if ((n >= 15 && n <= 23) || (n >= 26 && n <= 34) || (n >= 36 && n <= 51)) return true;
  return n == 54 || n == 56 || n == 59 || n == 63 || n == 69 || (n >= 73 && n <= 79);
}

}  // namespace

ErrorClass ClassifyError(int n) {
  if (IsGeneric(n)) return ErrorClass::Generic;
  if (n == 7 || n == 14) return ErrorClass::Memory;
  if (n == 24 || n == 25 || n == 57 || n == 68 || n == 71 || n == 72) return ErrorClass::Device;
  if (n == 61) return ErrorClass::DiskFull;
  if (n == 67) return ErrorClass::Files;
  // Whatever no test claimed ends here, such as 53, 55, 70 or 0, and has an empty text.
  return ErrorClass::PassedOver;
}

std::string ErrorClassText(int n) {
  switch (ClassifyError(n)) {
    case ErrorClass::Generic:
      return "Error: RTL runtime error #" + std::to_string(n);
    case ErrorClass::Memory:
      return "Error: Insufficient memory to process!";
    case ErrorClass::Device:
      return "Error: Unable to read/write drive or device!  [Defective or not ready]";
    case ErrorClass::DiskFull:
      return "Error: Disk is full!  ";
    case ErrorClass::Files:
      return "Error: Too many files open!  [Increase FILES= in CONFIG.SYS]";
    case ErrorClass::PassedOver:
      break;
  }
  return {};
}

// The number chosen also decides the class: EACCES gives 70, which is passed over, EIO gives 57, a
// device error, and an unlisted errno gives 75, a generic one.
int ErrnoToError(int e) {
  switch (e) {
    case ENOENT:
      return 53;
    case EACCES:
    case EPERM:
    case EROFS:
      return 70;
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
      return 55;
    case EEXIST:
      return 58;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return 61;
    case EMFILE:
    case ENFILE:
      return 67;
    case EIO:
      return 57;
    case ENXIO:
    case ENODEV:
      return 68;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return 76;
    case EISDIR:
      return 75;
    case EINVAL:
      return 64;
    case EBADF:
      return 52;
    case ENOMEM:
      return 7;
    default:
      return 75;
  }
}

int ErrorNumberOf(const std::exception& failure) {
  if (const auto* run = dynamic_cast<const RunError*>(&failure)) return run->number();
  if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr) return 7;
  if (dynamic_cast<const std::length_error*>(&failure) != nullptr) return 14;
  if (const auto* sys = dynamic_cast<const std::system_error*>(&failure)) {
    if (sys->code().category() == std::generic_category() ||
        sys->code().category() == std::system_category())
      return ErrnoToError(sys->code().value());
  }
  // A system error of any other category also ends here, since its code need not be an errno.
  return 51;
}

}  // namespace torva::common
