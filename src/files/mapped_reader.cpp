/*
 * The sliding window: a window starts at a page boundary at or before the byte asked
 * for and spans kWindowBytes (less at the end of the file).  Reads that do not fit one
 * window (rare: only texts longer than the window) use positioned reads.
 */
#include "files/mapped_reader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "common/bytes.h"

namespace torva::files {
namespace {
constexpr int64_t kWindowBytes = int64_t{8} << 20;
constexpr int64_t kAheadBytes = 16384;
}  // namespace

MappedReader::MappedReader(FileAccess& files, int file, int64_t size)
    : files_(files), file_(file), size_(size) {
  fd_ = files.Descriptor(file);
  page_ = std::max<int64_t>(sysconf(_SC_PAGESIZE), 4096);
}

MappedReader::~MappedReader() {
  Unmap();
}

size_t MappedReader::Bytes(int64_t position, uint8_t* out, size_t count) {
  const int64_t offset = position - 1;
  const int64_t avail = std::clamp<int64_t>(size_ - offset, 0, static_cast<int64_t>(count));
  const auto inside = static_cast<size_t>(avail);
  // Only what lies past the end is zeroed here: copies of whole texts are large.
  std::memset(out + inside, 0, count - inside);
  if (avail == 0) return 0;
  if (const uint8_t* p = Map(offset, avail)) {
    std::memcpy(out, p, inside);
    Ahead(offset + avail);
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

const uint8_t* MappedReader::Map(int64_t offset, int64_t count) {
  if (fd_ < 0 || count > kWindowBytes - page_) return nullptr;
  if (base_ && offset >= start_ && offset + count <= start_ + length_)
    return base_ + (offset - start_);
  Unmap();
  start_ = offset / page_ * page_;
  length_ = std::min(kWindowBytes, size_ - start_);
  void* p = mmap(nullptr, static_cast<size_t>(length_), PROT_READ, MAP_SHARED | MAP_POPULATE, fd_,
                 start_);
  if (p == MAP_FAILED) {
    fd_ = -1;  // positioned reads from here on
    return nullptr;
  }
  base_ = static_cast<const uint8_t*>(p);
  madvise(p, static_cast<size_t>(length_), MADV_SEQUENTIAL);
  return base_ + (offset - start_);
}

// The next header's place depends on this one's length, so the processor cannot fetch
// it early; fetching the bytes just ahead as a stream turns a walk that would wait on
// memory for every header into one bounded by bandwidth.
void MappedReader::Ahead(int64_t offset) {
  const int64_t end = std::min(offset + kAheadBytes, start_ + length_);
  int64_t line = std::max(fetched_, offset) & ~int64_t{63};
  for (; line < end; line += 64) __builtin_prefetch(base_ + (line - start_));
  fetched_ = std::max(fetched_, line);
}

void MappedReader::Unmap() {
  if (base_) munmap(const_cast<uint8_t*>(base_), static_cast<size_t>(length_));
  base_ = nullptr;
}

}  // namespace torva::files
