/*
 * Fuzz target: arbitrary bytes scanned as a packet, on a file in a private directory.
 * Properties checked on every input:
 *   - the scan ends (libFuzzer's timeout catches a hang);
 *   - a refused packet is left byte for byte as it was;
 *   - every index entry lies inside the file and the entries follow each other without
 *     gaps to the end of the file; the only bytes outside them are the ones the rules
 *     pass over: fewer than 24 bytes before the first item, and one stray byte at the end;
 *   - a second scan of the repaired file writes nothing and finds the same entries, when
 *     the first item starts at byte 1.  Leading bytes that the rules pass over are read
 *     again by the next scan together with the headers recovery wrote after them, so
 *     such a packet can look different the second time; that is the rules' behaviour;
 *   - a dry run of the original bytes finds the same entries and the same final size;
 *   - every item's text reads as the viewer reads it, without a memory or UB report.
 * Inputs of odd length are scanned by a WWIV 5 board's rules, the others by a DOS board's.
 */
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/clock.h"
#include "demo/packet_builder.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "items/item_text.h"
#include "packet/item_index.h"
#include "packet/packet_format.h"
#include "packet/scan.h"
#include "fuzz_support.h"

namespace {

using namespace torva;
using fuzz::QuietIo;
using fuzz::Require;
using fuzz::WorkDir;
using fuzz::WriteAll;

struct ScanResult {
  bool loaded = false;
  std::vector<packet::ItemIndex> entries;
  int64_t size = 0;
};

// Each item's text as the viewer reads it (message head, subtype, lines), so that the
// readers of item texts meet every item the scan accepts.
void ReadEveryText(packet::LoadedPacket& loaded) {
  const items::TextContext context{42, "FUZZNET", loaded.itemCount()};
  for (int32_t n = 1; n <= loaded.itemCount(); ++n) {
    if (!loaded.GetItem(n)) continue;
    // The raw text as torva-pkt's listing hands it over: an empty one has no bytes at all.
    const packet::CurrentItem& c = loaded.current();
    std::vector<uint8_t> text(static_cast<size_t>(std::max(c.length, 0)));
    text.resize(loaded.ReadBytes(c.textPosition, text.data(), text.size()));
    if (packet::HasMessageHead(c.mainType))
      Require(packet::ReadMessageHead(c.mainType, c.minorType, text).bodyStart <= text.size(),
              "a message head lies inside its text");
    const items::ItemText item = items::ReadItemText(loaded, n, context);
    if (item.problem != items::TextProblem::None) continue;
    items::DisplayLines lines(loaded, item, true, 0);
    items::DisplayLine line;
    while (lines.Next(line)) {
    }
  }
}

ScanResult ScanOnce(const std::string& dir, bool dryRun, const std::string& indexDir,
                    common::BoardKind kind) {
  QuietIo io;
  common::FakeClock clock;
  files::PathResolver resolver(dir);
  files::FileAccess files(io, resolver);
  packet::LoadedPacket loaded(files, io, clock);
  packet::ScanOptions options;
  options.ownNode = 42;
  options.dryRun = dryRun;
  options.indexDirectory = indexDir;
  options.boardKind = kind;
  ScanResult r;
  r.loaded = loaded.Scan(dir, "P1.NET", options);
  if (!r.loaded) return r;
  r.size = loaded.FileSize();
  if (!dryRun) ReadEveryText(loaded);
  // A private index has no name; its descriptor reaches it all the same.
  const std::string raw = demo::ReadWholeFile(
      loaded.indexName().empty()
          ? "/proc/self/fd/" + std::to_string(files.Descriptor(loaded.indexFile()))
          : loaded.indexName());
  Require(raw.size() == static_cast<size_t>(loaded.itemCount()) * packet::kItemIndexSize,
          "index file holds one record per item");
  for (size_t at = 0; at < raw.size(); at += packet::kItemIndexSize)
    r.entries.push_back(
        packet::ItemIndex::Decode(reinterpret_cast<const uint8_t*>(raw.data()) + at));
  return r;
}

void CheckCoverage(const ScanResult& r, const std::string& bytes) {
  const auto size = static_cast<int64_t>(bytes.size());
  Require(r.size == size, "reported size is the file's size");
  Require(!r.entries.empty(), "a loaded packet has an item");
  Require(r.entries.front().position >= 1 && r.entries.front().position <= 24,
          "fewer than 24 bytes before the first item");
  int64_t next = r.entries.front().position;
  for (const auto& e : r.entries) {
    Require(e.position == next, "entries follow each other without gaps");
    Require(e.position >= 1 && e.position + 23 <= size, "header inside the file");
    const auto* h = reinterpret_cast<const uint8_t*>(bytes.data()) + e.position - 1;
    const packet::ItemHeader header = packet::ItemHeader::Decode(h);
    Require(header.length == e.length, "entry length is the header's");
    next = e.position + header.ItemSize();
    Require(next <= size + 1, "item inside the file");
  }
  Require(next == size + 1 || next == size, "entries reach the end of the file");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& dir = WorkDir();
  const std::string path = dir + "P1.NET";
  const std::string indexDir = dir + "dry/";
  std::filesystem::create_directories(indexDir);
  const std::string original(reinterpret_cast<const char*>(data), size);
  const auto kind = size % 2 ? common::BoardKind::Wwiv5 : common::BoardKind::Dos;

  WriteAll(path, data, size);
  const ScanResult dry = ScanOnce(dir, true, indexDir, kind);
  Require(demo::ReadWholeFile(path) == original, "a dry run writes nothing");

  const ScanResult first = ScanOnce(dir, false, "", kind);
  const std::string repaired = demo::ReadWholeFile(path);
  Require(!std::filesystem::exists(packet::Index(dir, "P1.NET")), "index removed on close");
  Require(dry.loaded == first.loaded, "dry run loads as the real scan does");
  if (!first.loaded) {
    Require(repaired == original, "a refused packet is unchanged");
    return 0;
  }
  CheckCoverage(first, repaired);
  Require(dry.entries == first.entries && dry.size == first.size,
          "dry run finds what the real scan writes");

  if (first.entries.front().position != 1) return 0;
  const ScanResult second = ScanOnce(dir, false, "", kind);
  Require(demo::ReadWholeFile(path) == repaired, "a second scan writes nothing");
  Require(second.entries == first.entries, "a second scan finds the same items");
  return 0;
}
