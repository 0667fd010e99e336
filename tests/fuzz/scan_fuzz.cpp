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
 *   - a dry run of the original bytes finds the same entries and the same final size.
 * Inputs of odd length are scanned by a WWIV 5 board's rules, the others by a DOS board's.
 */
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/clock.h"
#include "common/user_io.h"
#include "demo/packet_builder.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "packet/item_index.h"
#include "packet/scan.h"

namespace {

using namespace torva;

class QuietIo : public common::UserIo {
 public:
  bool ConsoleMode() const override { return false; }
  void Message(int, std::string_view, bool) override {}
  void ConsoleWrite(std::string_view) override {}
  bool YesOrNo() override { return true; }  // load it anyway, so recovery runs
  void Delay(double, bool) override {}
  void WaitForKey(double) override {}
  void Progress(int, int64_t) override {}
  void ErrLog(std::string_view) override {}
  void ReportError(int number, std::string_view source) override {
    std::fprintf(stderr, "unexpected error %d in %.*s\n", number, static_cast<int>(source.size()),
                 source.data());
    std::abort();
  }
};

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

void Require(bool ok, const char* what) {
  if (!ok) Fail(what);
}

const std::string& WorkDir() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "torva-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) Fail("mkdtemp");
    return pattern + "/";
  }();
  return dir;
}

void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

struct ScanResult {
  bool loaded = false;
  std::vector<packet::ItemIndex> entries;
  int64_t size = 0;
};

ScanResult ScanOnce(const std::string& dir, bool dryRun, const std::string& indexDir,
                    common::BoardKind kind) {
  QuietIo io;
  common::FakeClock clock;
  files::PathResolver resolver(dir);
  files::FileAccess files(io, clock, resolver);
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
  const std::string raw = demo::ReadWholeFile(loaded.indexName());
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
