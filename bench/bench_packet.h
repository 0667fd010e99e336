/*
 * The benchmarks' generated packet: n items (texts of 100 to 2,000 bytes, one item in
 * ten with a destination list, one in twenty deleted), kept in TORVA_BENCH_DIR (default
 * /tmp/torva-bench) between runs; the same n gives the same bytes.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <span>
#include <string>

#include "demo/packet_builder.h"
#include "packet/item_header.h"

namespace torva::bench {

namespace fs = std::filesystem;

inline std::string BenchDir() {
  const char* env = std::getenv("TORVA_BENCH_DIR");
  std::string dir = env ? env : "/tmp/torva-bench";
  fs::create_directories(dir);
  return dir + "/";
}

// Writes an n-item packet in 4 MiB pieces; the same seed gives the same packet.
inline void Generate(const std::string& path, int n) {
  std::mt19937 rng(20240601u + static_cast<unsigned>(n));
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::abort();
  demo::PacketBuilder chunk;
  for (int i = 0; i < n; ++i) {
    const int kind = static_cast<int>(rng() % 20);
    const size_t length = 100 + rng() % 1901;
    std::string text(length, static_cast<char>('a' + i % 26));
    packet::ItemHeader h = demo::PacketBuilder::Header(2, 0, 946684800u + static_cast<uint32_t>(i));
    if (kind == 0) h.mainType = packet::kDeletedType;
    if (kind == 1 || kind == 2) {
      h = demo::PacketBuilder::Header(3, 1, 946684800u);
      h.toSystem = 0;
      const uint16_t list[] = {1, 2, 3, 4, 5};
      chunk.AddItem(h, text, std::span(list, 2 + rng() % 4));
    } else {
      chunk.AddItem(h, text);
    }
    if (chunk.size() > (4 << 20)) {
      std::fwrite(chunk.bytes().data(), 1, chunk.bytes().size(), out);
      chunk = {};
    }
  }
  std::fwrite(chunk.bytes().data(), 1, chunk.bytes().size(), out);
  std::fclose(out);
}

// The n-item packet, generated when missing.
inline std::string PacketFile(int n) {
  const std::string path = BenchDir() + "P" + std::to_string(n) + ".NET";
  if (!fs::exists(path)) Generate(path, n);
  return path;
}

}  // namespace torva::bench
