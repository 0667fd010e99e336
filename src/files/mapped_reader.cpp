/*
 * The sliding window: a window starts at a page boundary at or before the byte asked
 * for and spans kWindowBytes (less at the end of the file), read with positioned reads
 * into a buffer of the reader's own.  A packet is shared with programs that may cut it
 * short at any moment, which would end a process reading it through a mapping with
 * SIGBUS; bytes the file no longer has read as 0 instead.  Reads that do not fit one
 * window (rare: only texts longer than the window) use positioned reads.
 */
#include "files/mapped_reader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/bytes.h"
#include "common/errors.h"

namespace torva::files {
namespace {
// Small enough that the headers read just after a window is filled are still in cache.
constexpr int64_t kWindowBytes = int64_t{1} << 20;
}  // namespace

MappedReader::MappedReader(FileAccess& files, int file, int64_t size)
    : files_(files), file_(file), size_(size) {
  fd_ = files.Descriptor(file);
  page_ = std::max<int64_t>(sysconf(_SC_PAGESIZE), 4096);
}

MappedReader::~MappedReader() = default;

size_t MappedReader::Bytes(int64_t position, uint8_t* out, size_t count) {
  const int64_t offset = position - 1;
  const int64_t avail = std::clamp<int64_t>(size_ - offset, 0, static_cast<int64_t>(count));
  const auto inside = static_cast<size_t>(avail);
  // Only what lies past the end is zeroed here: copies of whole texts are large.
  std::memset(out + inside, 0, count - inside);
  if (avail == 0) return 0;
  if (const uint8_t* p = Map(offset, avail)) {
    std::memcpy(out, p, inside);
    return inside;
  }
  std::memset(out, 0, inside);
  return files_.Read(file_, position, out, inside);
}

uint16_t MappedReader::Word(int64_t position) {
  std::array<uint8_t, 2> raw{};
  Bytes(position, raw.data(), raw.size());
  return common::GetLe16(raw.data());
}

void MappedReader::Patch(int64_t position, const uint8_t* data, size_t count) {
  const int64_t offset = position - 1;
  for (size_t i = 0; i < count; ++i) {
    const int64_t at = offset + static_cast<int64_t>(i);
    if (at >= start_ && at < start_ + length_) window_[static_cast<size_t>(at - start_)] = data[i];
  }
}

const uint8_t* MappedReader::Map(int64_t offset, int64_t count) {
  if (fd_ < 0 || count > kWindowBytes - page_) return nullptr;
  if (length_ > 0 && offset >= start_ && offset + count <= start_ + length_)
    return window_.get() + (offset - start_);
  if (!window_) {
    // No larger than the file: a small packet's walk allocates little, and nothing is
    // cleared that a read fills anyway.
    capacity_ = std::min(kWindowBytes, (size_ / page_ + 2) * page_);
    window_.reset(new uint8_t[static_cast<size_t>(capacity_)]);
  }
  start_ = offset / page_ * page_;
  length_ = std::min(capacity_, size_ - start_);
  int64_t got = 0;
  while (got < length_) {
    const ssize_t n = ::pread(fd_, window_.get() + got, static_cast<size_t>(length_ - got),
                              static_cast<off_t>(start_ + got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      length_ = 0;
      throw common::RunError(common::ErrnoToError(errno), "read");
    }
    if (n == 0) break;  // cut short since
    got += n;
  }
  std::memset(window_.get() + got, 0, static_cast<size_t>(length_ - got));
  return window_.get() + (offset - start_);
}

}  // namespace torva::files
