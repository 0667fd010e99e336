/*
 * Search benchmarks on a generated packet of 1,000,000 items whose texts are lines of
 * words ended by CR LF (100 to 2,000 bytes, one item in a thousand holding "Word"; main
 * types 2, 3, 7 and 26), about 1 GB, kept in TORVA_BENCH_DIR (default /tmp/torva-bench).
 * The timings: the dry-run scan that `torva-pkt check` makes, and the scan followed by
 * a header-only search (main type 3) and by a text search (WORD), as `torva-pkt search`
 * runs them, and the viewer's search step through a packet in which nothing matches.
 * The side-by-side figures against `torva-pkt check` and `grep -c -i` are
 * taken from the shell on the same file:
 *
 *   torva_search_bench [benchmark flags]   the timings
 *   torva_search_bench path                generates the packet when missing, prints its path
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "bench_packet.h"
#include "bench_support.h"
#include "common/clock.h"
#include "common/dates.h"
#include "common/user_io.h"
#include "demo/packet_builder.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "packet/scan.h"
#include "search/matching.h"

namespace {

using namespace torva;
namespace fs = std::filesystem;

constexpr int kItems = 1000000;
const char* const kWords[] = {"the",   "packet", "network", "sysop", "board", "message",
                              "reply", "node",   "route",   "hello", "post",  "mail",
                              "area",  "files",  "update",  "again", "today", "thanks"};

const std::string kName = "PWORDS.NET";

std::string Text(std::mt19937& rng, size_t length, bool word) {
  std::string text;
  size_t line = 0;
  while (text.size() < length) {
    const std::string w = kWords[rng() % std::size(kWords)];
    text += w;
    line += w.size();
    if (line > 60) {
      text += "\r\n";
      line = 0;
    } else {
      text += ' ';
      ++line;
    }
  }
  text.resize(length);
  if (word) text.replace(length / 2, 4, "Word");
  return text;
}

std::string PacketPath() {
  const std::string path = bench::BenchDir() + kName;
  if (fs::exists(path)) return path;
  std::mt19937 rng(20261224u);
  std::FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) std::abort();
  demo::PacketBuilder chunk;
  const uint16_t types[] = {2, 3, 7, 26};
  for (int i = 0; i < kItems; ++i) {
    const size_t length = 100 + rng() % 1901;
    packet::ItemHeader h =
        demo::PacketBuilder::Header(types[rng() % 4], 0, 946684800u + static_cast<uint32_t>(i));
    chunk.AddItem(h, Text(rng, length, rng() % 1000 == 0));
    if (chunk.size() > (4 << 20)) {
      std::fwrite(chunk.bytes().data(), 1, chunk.bytes().size(), out);
      chunk = {};
    }
  }
  std::fwrite(chunk.bytes().data(), 1, chunk.bytes().size(), out);
  std::fclose(out);
  return path;
}

struct Engine {
  bench::QuietIo io;
  common::RealClock clock;
  files::PathResolver resolver{"/"};
  files::FileAccess files{io, resolver};
  packet::LoadedPacket loaded{files, io, clock};
  std::string scratch = bench::BenchDir() + "search-index/";

  void Scan() {
    fs::create_directories(scratch);
    packet::ScanOptions options;
    options.dryRun = true;
    options.indexDirectory = scratch;
    if (!loaded.Scan(bench::BenchDir(), kName, options)) std::abort();
  }
};

void BM_CheckScan(benchmark::State& state) {
  PacketPath();
  for (auto _ : state) {
    Engine e;
    e.Scan();
    benchmark::DoNotOptimize(e.loaded.itemCount());
  }
}

void Search(benchmark::State& state, search::Field field, const char* value) {
  PacketPath();
  search::SearchForm form;
  search::ApplyField(form, field, value);
  int64_t found = 0;
  for (auto _ : state) {
    Engine e;
    e.Scan();
    search::Matcher m(form, common::Stamp(e.clock));
    found = 0;
    m.ForEachMatch(e.loaded, [&](int32_t) { ++found; });
  }
  state.counters["matches"] = static_cast<double>(found);
}

void BM_SearchMainType(benchmark::State& state) {
  Search(state, search::Field::MainType, "3");
}
void BM_SearchText(benchmark::State& state) {
  Search(state, search::Field::Text, "WORD");
}

// The viewer's step over every item (GetItem each) when nothing matches.
void BM_DoSearchWholePacket(benchmark::State& state) {
  PacketPath();
  Engine e;
  e.Scan();
  search::SearchForm form;
  search::ApplyField(form, search::Field::MainType, "9");
  for (auto _ : state)
    benchmark::DoNotOptimize(
        search::DoSearch(form, e.loaded, 1, search::Direction::Forward, true, {}));
}

BENCHMARK(BM_CheckScan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchMainType)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SearchText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DoSearchWholePacket)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "path") == 0) {
    std::printf("%s\n", PacketPath().c_str());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
