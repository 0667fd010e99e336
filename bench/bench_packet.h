/*
 * The benchmarks' generated packets, kept in TORVA_BENCH_DIR (default /tmp/torva-bench)
 * between runs; the same n gives the same bytes.  PacketFile: n items (texts of 100 to
 * 2,000 bytes, one item in ten with a destination list, one in twenty deleted).
 * MailPacketFile: n mail items with a title, author and date and a body of a few lines,
 * some of them with heart and pipe colour codes, as an extraction takes them.
 * LongItemPacketFile: one item of a 1 GiB text on a WWIV 5 board, mostly a hole.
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

// A packet file written in 4 MiB pieces, so a generator of a million items holds one piece.
class PieceWriter {
 public:
  explicit PieceWriter(const std::string& path) : out_(std::fopen(path.c_str(), "wb")) {
    if (!out_) std::abort();
  }
  ~PieceWriter() {
    Flush();
    std::fclose(out_);
  }
  PieceWriter(const PieceWriter&) = delete;
  PieceWriter& operator=(const PieceWriter&) = delete;
  // The builder of the current piece; written out once it passes 4 MiB.
  demo::PacketBuilder& piece() { return piece_; }
  void Next() {
    if (piece_.size() > (4 << 20)) Flush();
  }

 private:
  void Flush() {
    std::fwrite(piece_.bytes().data(), 1, piece_.bytes().size(), out_);
    piece_ = {};
  }
  std::FILE* out_;
  demo::PacketBuilder piece_;
};

// Writes an n-item packet in 4 MiB pieces; the same seed gives the same packet.
inline void Generate(const std::string& path, int n) {
  std::mt19937 rng(20240601u + static_cast<unsigned>(n));
  PieceWriter out(path);
  demo::PacketBuilder& chunk = out.piece();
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
    out.Next();
  }
}

// The n-item packet, generated when missing.
inline std::string PacketFile(int n) {
  const std::string path = BenchDir() + "P" + std::to_string(n) + ".NET";
  if (!fs::exists(path)) Generate(path, n);
  return path;
}

// Writes an n-item packet of mail in 4 MiB pieces.
inline void GenerateMail(const std::string& path, int n) {
  std::mt19937 rng(20261225u + static_cast<unsigned>(n));
  PieceWriter out(path);
  static const char* const kLines[] = {
      "Thanks for the files, they came through fine on the second try.",
      "\x03"
      "3The board is back up\x03"
      "0 after the storm; the node list is current.",
      "|09Anyone running the new |15network software|07 on a 486?",
      "Meet at the usual place on Saturday.",
      "",
  };
  demo::PacketBuilder& chunk = out.piece();
  for (int i = 0; i < n; ++i) {
    std::string text = "Re: item " + std::to_string(i) + std::string(1, '\0') + "Sysop #1 @" +
                       std::to_string(1 + i % 400) + "\r\nSat Dec 25 12:00:00 2026\r\n";
    const int lines = 2 + static_cast<int>(rng() % 8);
    for (int l = 0; l < lines; ++l) text += std::string(kLines[rng() % 5]) + "\r\n";
    packet::ItemHeader h = demo::PacketBuilder::Header(2, 0, 946684800u + static_cast<uint32_t>(i));
    h.toSystem = 1;
    h.toUser = 1;
    chunk.AddItem(h, text);
    out.Next();
  }
}

inline std::string MailPacketFile(int n) {
  const std::string path = BenchDir() + "M" + std::to_string(n) + ".NET";
  if (!fs::exists(path)) GenerateMail(path, n);
  return path;
}

// A packet of one item of mail whose text is 1 GiB, on a WWIV 5 board (a directory with a
// config.json), where a text may be that long: the message's head and first line, then
// a hole, so the file takes almost no disk.
inline std::string LongItemPacketFile() {
  const std::string dir = BenchDir() + "wwiv5/";
  const std::string path = dir + "LONG.NET";
  if (fs::exists(path)) return path;
  fs::create_directories(dir);
  if (std::FILE* config = std::fopen((dir + "config.json").c_str(), "wb")) {
    std::fputs("{}\n", config);
    std::fclose(config);
  }
  constexpr int64_t kLength = int64_t{1} << 30;
  const std::string head =
      std::string("A long letter\0Sysop #1 @1\r\nSat Dec 25 12:00:00 2026\r\nDear all,\r\n", 53);
  packet::ItemHeader h = demo::PacketBuilder::Header(2, 0, 1798200000u);
  h.toSystem = 1;
  h.toUser = 1;
  h.length = static_cast<int32_t>(kLength);
  const auto raw = h.Bytes();
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::abort();
  std::fwrite(raw.data(), 1, raw.size(), out);
  std::fwrite(head.data(), 1, head.size(), out);
  std::fclose(out);
  fs::resize_file(path, raw.size() + static_cast<uint64_t>(kLength));
  return path;
}

}  // namespace torva::bench
