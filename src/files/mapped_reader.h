/*
 * MappedReader: reads a file opened through FileAccess through a sliding window of a few
 * MiB (read into a buffer, not mapped, so another program cutting the file short cannot
 * end this one), so walking a packet of any size keeps resident memory flat.  Positions
 * are 1-based; bytes past the end of the file read as 0.  Writes of this program to the
 * file go through Patch, which keeps the window current.
 */
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "files/file_access.h"

namespace torva::files {

class MappedReader {
 public:
  MappedReader(FileAccess& files, int file, int64_t size);
  ~MappedReader();
  MappedReader(const MappedReader&) = delete;
  MappedReader& operator=(const MappedReader&) = delete;

  // Copies count bytes at position into out; returns how many lay inside the file (the
  // rest of out is zeroed).
  size_t Bytes(int64_t position, uint8_t* out, size_t count);
  uint16_t Word(int64_t position);
  // The bytes this program wrote at a position, into the window where it holds them.
  void Patch(int64_t position, const uint8_t* data, size_t count);
  int64_t size() const { return size_; }

 private:
  const uint8_t* Map(int64_t offset, int64_t count);

  FileAccess& files_;
  int file_;
  int64_t size_;
  int fd_ = -1;
  int64_t page_ = 4096;
  std::unique_ptr<uint8_t[]> window_;
  int64_t capacity_ = 0;
  int64_t start_ = 0, length_ = 0;
};

}  // namespace torva::files
