/*
 * Error classes and texts, and the mapping of errno values onto error numbers.
 */
#include "common/errors.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <future>
#include <new>
#include <string>
#include <system_error>

namespace torva::common {
namespace {

// Zero and negative numbers are passed over like the listed harmless ones, while a number without
// a class of its own, such as 1000, is Generic. Neighbours can differ: 80 is passed over, 79 and
// 81 are not.
TEST(Errors, Classes) {
  struct Case {
    int number;
    ErrorClass cls;
  };
  const Case cases[] = {
      {0, ErrorClass::PassedOver},  {-4, ErrorClass::PassedOver}, {9, ErrorClass::PassedOver},
      {11, ErrorClass::PassedOver}, {35, ErrorClass::PassedOver}, {52, ErrorClass::PassedOver},
      {53, ErrorClass::PassedOver}, {55, ErrorClass::PassedOver}, {58, ErrorClass::PassedOver},
      {60, ErrorClass::PassedOver}, {62, ErrorClass::PassedOver}, {64, ErrorClass::PassedOver},
      {65, ErrorClass::PassedOver}, {66, ErrorClass::PassedOver}, {70, ErrorClass::PassedOver},
      {80, ErrorClass::PassedOver}, {1, ErrorClass::Generic},     {6, ErrorClass::Generic},
      {8, ErrorClass::Generic},     {36, ErrorClass::Generic},    {54, ErrorClass::Generic},
      {63, ErrorClass::Generic},    {75, ErrorClass::Generic},    {76, ErrorClass::Generic},
      {79, ErrorClass::Generic},    {81, ErrorClass::Generic},    {1000, ErrorClass::Generic},
      {7, ErrorClass::Memory},      {14, ErrorClass::Memory},     {24, ErrorClass::Device},
      {25, ErrorClass::Device},     {57, ErrorClass::Device},     {68, ErrorClass::Device},
      {71, ErrorClass::Device},     {72, ErrorClass::Device},     {61, ErrorClass::DiskFull},
      {67, ErrorClass::Files},
  };
  for (const auto& c : cases) EXPECT_EQ(ClassifyError(c.number), c.cls) << c.number;
}

// The text follows from the class, and only the Generic text carries the number. Passed-over
// errors give an empty text. The blanks closing the disk-full text are part of it.
TEST(Errors, Texts) {
  EXPECT_EQ(ErrorClassText(81), "Error: RTL runtime error #81");
  EXPECT_EQ(ErrorClassText(36), "Error: RTL runtime error #36");
  EXPECT_EQ(ErrorClassText(61), "Error: Disk is full!  ");
  EXPECT_EQ(ErrorClassText(7), "Error: Insufficient memory to process!");
  EXPECT_EQ(ErrorClassText(14), "Error: Insufficient memory to process!");
  EXPECT_EQ(ErrorClassText(57),
            "Error: Unable to read/write drive or device!  [Defective or not ready]");
  EXPECT_EQ(ErrorClassText(67), "Error: Too many files open!  [Increase FILES= in CONFIG.SYS]");
  EXPECT_EQ(ErrorClassText(80), "");
  EXPECT_EQ(ErrorClassText(35), "");
}

// The numbers feed ClassifyError, so the mapping also decides how a failure is treated: ENOENT
// becomes 53 and is passed over, while ENOSPC and EDQUOT both become 61, a full disk.
TEST(Errors, ErrnoMapping) {
  struct Case {
    int err;
    int number;
  };
  const Case cases[] = {
      {ENOENT, 53},  {EACCES, 70},       {ENOSPC, 61}, {EMFILE, 67}, {EIO, 57},
      {ENOTDIR, 76}, {ENAMETOOLONG, 76}, {ENOMEM, 7},  {EEXIST, 58}, {EROFS, 70},
      {EAGAIN, 55},  {EISDIR, 75},       {EBADF, 52},  {EDQUOT, 61}, {EPROTO, 75},
  };
  for (const auto& c : cases) EXPECT_EQ(ErrnoToError(c.err), c.number) << c.err;
}

TEST(Errors, NumbersOfCaughtFailures) {
  EXPECT_EQ(ErrorNumberOf(RunError(61)), 61);
  EXPECT_EQ(ErrorNumberOf(std::bad_alloc()), 7);
  EXPECT_EQ(ErrorNumberOf(std::bad_array_new_length()), 7);
  try {
    // Asking for more than max_size throws std::length_error before any allocation is tried. It
    // gets 14 instead of the 7 of bad_alloc, but both are of class Memory.
    std::string().reserve(std::string().max_size() + 1);
    FAIL() << "reserve past max_size did not throw";
  } catch (const std::exception& e) {
    EXPECT_EQ(ErrorNumberOf(e), 14);
  }
  // A system_error in the generic category carries an errno value, which is mapped as above. It is
  // also a runtime_error, so it has to be recognised before the general case that yields 51.
  EXPECT_EQ(ErrorNumberOf(std::system_error(ENOSPC, std::generic_category())), 61);
  // This code belongs to the future category, so its value is no errno and must not be mapped as
  // one.
  EXPECT_EQ(ErrorNumberOf(std::system_error(std::make_error_code(std::future_errc::no_state))), 51);
  EXPECT_EQ(ErrorNumberOf(std::runtime_error("odd")), 51);
  EXPECT_EQ(ClassifyError(51), ErrorClass::Generic);
}

}  // namespace
}  // namespace torva::common
