/*
 * The fields of WWIV's binary records: little-endian integers whatever the host's byte
 * order, and fixed-width text fields.
 */
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace torva::common {

inline uint16_t GetLe16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

inline uint32_t GetLe32(const uint8_t* p) {
  return uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
}

inline void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
}

inline void PutLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The text cut to `width`, the rest of the field NUL.
inline void PutField(uint8_t* p, std::string_view text, size_t width) {
  std::fill(p, p + width, uint8_t{0});
  std::copy_n(text.begin(), std::min(width, text.size()), p);
}

}  // namespace torva::common
