/*
 * Packet engine benchmarks on a generated packet of 1,000,000 items (texts of 100 to
 * 2,000 bytes, one item in ten with a destination list, one in twenty deleted), about
 * 1 GB, kept in TORVA_BENCH_DIR (default /tmp/torva-bench) between runs.  Beside scan,
 * random GetItem and a rewrite with 10 % deleted it times the plain baselines: reading
 * the whole file, copying it, and walking the mapped file's headers.
 *
 *   torva_bench [benchmark flags]      the timings
 *   torva_bench rss N                  scan, step and rewrite an N-item packet once and
 *                                      print the peak resident memory of the process
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_packet.h"
#include "bench_support.h"
#include "common/clock.h"
#include "common/user_io.h"
#include "demo/packet_builder.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "packet/editing.h"
#include "packet/scan.h"

namespace {

using namespace torva;
namespace fs = std::filesystem;
using bench::BenchDir;
using bench::PacketFile;

struct Engine {
  bench::QuietIo io;
  common::RealClock clock;
  files::PathResolver resolver{"/"};
  files::FileAccess files{io, resolver};
  packet::LoadedPacket loaded{files, io, clock};
};

void CopyFile(const std::string& from, const std::string& to, bool sync) {
  const int in = ::open(from.c_str(), O_RDONLY);
  const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char> buffer(1 << 20);
  for (ssize_t got; (got = ::read(in, buffer.data(), buffer.size())) > 0;)
    if (::write(out, buffer.data(), static_cast<size_t>(got)) != got) std::abort();
  if (sync) ::fsync(out);
  ::close(in);
  ::close(out);
}

constexpr int kItems = 1000000;

void BM_ReadWholeFile(benchmark::State& state) {
  const std::string path = PacketFile(kItems);
  std::vector<char> buffer(1 << 20);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    int64_t total = 0;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) total += got;
    ::close(fd);
    benchmark::DoNotOptimize(total);
  }
}

void BM_CopyFile(benchmark::State& state) {
  const std::string path = PacketFile(kItems);
  const std::string copy = BenchDir() + "COPY.NET";
  for (auto _ : state) CopyFile(path, copy, state.range(0) != 0);
  fs::remove(copy);
}

void BM_MappedHeaderWalk(benchmark::State& state) {
  const std::string path = PacketFile(kItems);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const auto size = static_cast<size_t>(fs::file_size(path));
    auto* base = static_cast<const uint8_t*>(mmap(nullptr, size, PROT_READ, MAP_SHARED, fd, 0));
    int64_t items = 0;
    for (size_t at = 0; at + 24 <= size; ++items)
      at += static_cast<size_t>(packet::ItemHeader::Decode(base + at).ItemSize());
    munmap(const_cast<uint8_t*>(base), size);
    ::close(fd);
    benchmark::DoNotOptimize(items);
  }
}

void BM_Scan(benchmark::State& state) {
  const std::string path = PacketFile(kItems);
  const fs::path p(path);
  Engine e;
  for (auto _ : state) {
    if (!e.loaded.Scan(p.parent_path().string() + "/", p.filename().string())) std::abort();
    state.PauseTiming();
    e.loaded.Close();
    state.ResumeTiming();
  }
  state.counters["items"] = kItems;
}

void BM_GetItemRandom(benchmark::State& state) {
  const std::string path = PacketFile(kItems);
  const fs::path p(path);
  Engine e;
  if (!e.loaded.Scan(p.parent_path().string() + "/", p.filename().string())) std::abort();
  std::mt19937 rng(7);
  for (auto _ : state) {
    const auto n = static_cast<int32_t>(1 + rng() % static_cast<unsigned>(e.loaded.itemCount()));
    if (!e.loaded.GetItem(n)) std::abort();
    benchmark::DoNotOptimize(e.loaded.current().length);
  }
}

// Copy, load and delete one item in ten outside the timing; time the rewrite alone.
void BM_Rewrite10PercentDeleted(benchmark::State& state) {
  const std::string source = PacketFile(kItems);
  const std::string dir = BenchDir() + "rewrite/";
  fs::create_directories(dir);
  for (auto _ : state) {
    state.PauseTiming();
    CopyFile(source, dir + "P1.NET", false);
    Engine e;
    if (!e.loaded.Scan(dir, "P1.NET")) std::abort();
    for (int32_t i = 1; i <= e.loaded.itemCount(); i += 10) packet::DeleteItem(e.loaded, i, i);
    state.ResumeTiming();
    const auto r = packet::Rewrite(e.loaded);
    if (r.outcome != packet::RewriteOutcome::Rewritten) std::abort();
  }
  fs::remove_all(dir);
}

// The batch rewrite as torva-pkt runs it: the load that writes nothing, then the journal
// with one item in ten deleted in it, its sync, the pass over the packet and its sync.
// The packet is a fresh copy of the source each time (copied outside the timing), since
// the rewrite writes the packet's own file.
void BM_BatchRewrite10PercentDeleted(benchmark::State& state) {
  const std::string source = PacketFile(kItems);
  const std::string dir = BenchDir() + "batch/";
  fs::create_directories(dir);
  packet::RewriteOptions options;
  for (int32_t i = 1; i <= kItems; i += 10) options.deletions.push_back({i, i});
  for (auto _ : state) {
    state.PauseTiming();
    CopyFile(source, dir + "P1.NET", false);
    state.ResumeTiming();
    Engine e;
    packet::ScanOptions load;
    load.dryRun = load.forRewrite = true;
    load.indexDirectory = dir + "index/";
    fs::create_directories(load.indexDirectory);
    if (!e.loaded.Scan(dir, "P1.NET", load)) std::abort();
    if (packet::Rewrite(e.loaded, options).outcome != packet::RewriteOutcome::Rewritten)
      std::abort();
  }
  fs::remove_all(dir);
}

BENCHMARK(BM_ReadWholeFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopyFile)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MappedHeaderWalk)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetItemRandom);
BENCHMARK(BM_Rewrite10PercentDeleted)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BatchRewrite10PercentDeleted)->Unit(benchmark::kMillisecond)->Iterations(3);

long PeakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

int RssRun(int n) {
  const std::string source = PacketFile(n);
  const std::string dir = BenchDir() + "rss" + std::to_string(n) + "/";
  fs::create_directories(dir);
  CopyFile(source, dir + "P1.NET", false);
  const long before = PeakRssKb();
  Engine e;
  if (!e.loaded.Scan(dir, "P1.NET")) return 1;
  std::mt19937 rng(3);
  for (int i = 0; i < 10000; ++i)
    e.loaded.GetItem(static_cast<int32_t>(1 + rng() % static_cast<unsigned>(e.loaded.itemCount())));
  for (int32_t i = 1; i <= e.loaded.itemCount(); i += 10) packet::DeleteItem(e.loaded, i, i);
  packet::Rewrite(e.loaded);
  std::printf("%d items: peak RSS %ld KiB (%ld KiB before loading)\n", n, PeakRssKb(), before);
  fs::remove_all(dir);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "rss") == 0) return RssRun(std::atoi(argv[2]));
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
