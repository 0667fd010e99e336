// MappedReader against a file larger than its window: every read gives the file's bytes,
// and the bytes past the end read as 0 whatever the buffer held before.
#include "files/mapped_reader.h"

#include <gtest/gtest.h>
#include <unistd.h>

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
  FileAccess files(io, resolver);
  const int file = files.NextFree();
  ASSERT_TRUE(files.OpenRead(file, host));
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

// Another program cuts the file short while it is being read (a rewrite of a shared
// packet): what is gone reads as 0, and the reader lives on.
TEST(MappedReader, AFileCutShortWhileReadReadsAsZeroes) {
  test::FilesTempDir dir;
  const std::string host = dir.Write("P1.NET", std::string(static_cast<size_t>(3 * kWindow), 'a'));
  common::FakeClock clock;
  test::RecordingIo io(&clock);
  PathResolver resolver(dir.path());
  FileAccess files(io, resolver);
  const int file = files.NextFree();
  ASSERT_TRUE(files.OpenRead(file, host, 0, Sharing::PerWrite));
  MappedReader reader(files, file, 3 * kWindow);
  std::vector<uint8_t> out(24);
  ASSERT_EQ(reader.Bytes(1, out.data(), out.size()), 24u);
  ASSERT_EQ(::truncate(host.c_str(), 100), 0);
  for (const int64_t at : {int64_t{50}, kWindow + 1, 2 * kWindow + 7}) {
    reader.Bytes(at, out.data(), out.size());
    if (at > 100) {
      EXPECT_EQ(out, std::vector<uint8_t>(24, 0)) << at;
    }
  }
  // What this program writes shows in the window it has.
  reader.Bytes(1, out.data(), 4);
  const uint8_t mark[2] = {'x', 'y'};
  reader.Patch(3, mark, 2);
  ASSERT_EQ(reader.Bytes(1, out.data(), 4), 4u);
  EXPECT_EQ(std::string(out.begin(), out.begin() + 4), "aaxy");
}

}  // namespace
}  // namespace torva::files
