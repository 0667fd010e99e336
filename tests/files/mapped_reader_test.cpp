// MappedReader against a file larger than its window: every read gives the file's bytes,
// and the bytes past the end read as 0 whatever the buffer held before.
#include "files/mapped_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/files_temp_dir.h"
#include "support/recording_io.h"

namespace torva::files {
namespace {

constexpr int64_t kWindow = int64_t{8} << 20;

TEST(MappedReader, ReadsTheFileAndZeroesWhatLiesPastItsEnd) {
  test::FilesTempDir dir;
  const int64_t size = 2 * kWindow + 12345;
  std::string bytes(static_cast<size_t>(size), '\0');
  for (int64_t i = 0; i < size; ++i)
    bytes[static_cast<size_t>(i)] = static_cast<char>(i * 7 + i / 251);
  const std::string host = dir.Write("P1.NET", bytes);
  common::FakeClock clock;
  test::RecordingIo io(&clock);
  PathResolver resolver(dir.path());
  FileAccess files(io, clock, resolver);
  const int file = files.NextFree();
  ASSERT_TRUE(files.FOpen(file, 'I', host, 0, true));
  MappedReader reader(files, file, size);

  struct Case {
    int64_t position;  // 1-based
    size_t count;
  };
  const Case cases[] = {
      {1, 24},                                            // the start
      {kWindow - 10, 24},                                 // across a window's end
      {kWindow + 5000, 100},                              // in the next window
      {100, 30},                                          // back to the first
      {2 * kWindow - 100, static_cast<size_t>(kWindow)},  // longer than a window: read by position
      {size - 9, 24},                                     // across the end of the file
      {size + 1, 24},                                     // wholly past it
      {size + 1000, 8},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out(c.count, 0xEE);
    const int64_t inside =
        std::clamp<int64_t>(size - (c.position - 1), 0, static_cast<int64_t>(c.count));
    ASSERT_EQ(reader.Bytes(c.position, out.data(), out.size()), static_cast<size_t>(inside))
        << c.position;
    for (size_t i = 0; i < c.count; ++i) {
      const int64_t at = c.position - 1 + static_cast<int64_t>(i);
      const auto want = at < size ? static_cast<uint8_t>(bytes[static_cast<size_t>(at)]) : 0;
      ASSERT_EQ(out[i], want) << c.position << " + " << i;
    }
  }
  auto byte = [&](int64_t offset) {
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[static_cast<size_t>(offset)]));
  };
  EXPECT_EQ(reader.Word(size - 1), byte(size - 2) | byte(size - 1) << 8);
  EXPECT_EQ(reader.Word(size), byte(size - 1));  // its high byte lies past the end
}

}  // namespace
}  // namespace torva::files
