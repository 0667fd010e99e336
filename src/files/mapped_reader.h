/*
 * MappedReader: reads a file opened through FileAccess through a sliding read-only
 * mapping of a few MiB, so walking a packet of any size keeps resident memory flat.
 * Positions are 1-based; bytes past the end of the file read as 0.  MAP_SHARED keeps it
 * coherent with positioned writes to the same file.  When mapping is not possible it
 * falls back to positioned reads.
 */
#pragma once

#include <array>
#include <cstdint>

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
  int64_t size() const { return size_; }

 private:
  const uint8_t* Map(int64_t offset, int64_t count);
  void Unmap();
  void Ahead(int64_t offset);

  FileAccess& files_;
  int file_;
  int64_t size_;
  int fd_ = -1;
  int64_t page_ = 4096;
  const uint8_t* base_ = nullptr;
  int64_t start_ = 0, length_ = 0;
  int64_t fetched_ = 0;  // file offset up to which bytes have been asked for ahead
};

}  // namespace torva::files
