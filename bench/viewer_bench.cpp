/*
 * Stepping in the viewer: one stepping key through the browse loop's key table (the
 * item display with its reads, the age cache, the item name and the status line) on
 * packets of 10 and 1,000,000 items, at random items.  The packet is loaded the way the
 * sysop loads it (title, picker, scan) on a board written into TORVA_BENCH_DIR
 * (default /tmp/torva-bench-viewer); the screen is the in-memory one, so the figure is
 * the program's own work without the terminal's drawing.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>

#include "bench_support.h"
#include "common/clock.h"
#include "control/app.h"
#include "control/browse_loop.h"
#include "demo/board_builder.h"
#include "demo/packet_builder.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "packet/scan.h"
#include "screen/keys.h"
#include "screen/sound.h"

namespace {

using namespace torva;
namespace fs = std::filesystem;
using bench::QueueTerminal;

// A board with one packet of `items` items; with `deletedEvery`, every such item is
// stored deleted (so loading it recounts the deleted items).
std::string Board(int items, int deletedEvery = 0) {
  const char* root = std::getenv("TORVA_BENCH_DIR");
  const fs::path dir =
      fs::path(root ? root : "/tmp/torva-bench-viewer") /
      (std::to_string(items) + (deletedEvery ? "d" + std::to_string(deletedEvery) : ""));
  if (fs::exists(dir / "CONFIG.DAT")) return dir.string();
  demo::BoardBuilder builder;
  builder.options().upperCaseFiles = true;
  demo::BoardNetwork& net = builder.AddNetwork("WWIVnet", 1, "WWIVNET");
  net.nodes = {demo::MakeNode(1, "555-555-0001", "Home Board"),
               demo::MakeNode(2, "555-555-0002", "Second Board"),
               demo::MakeNode(3, "555-555-0003", "Third Board")};
  demo::PacketBuilder p;
  for (int i = 0; i < items; ++i) {
    packet::ItemHeader h = demo::PacketBuilder::Header(2);
    h.fromSystem = 2;
    h.toSystem = 3;
    if (deletedEvery && i % deletedEvery == 0) h.mainType = packet::kDeletedType;
    p.AddItem(h, "0123456789");
  }
  net.AddPacket("P1.NET", p);
  builder.Write(dir.string());
  std::ofstream(dir / "TORVA.INI") << "[TORVA]\r\n";
  return dir.string();
}

// With `follow`, each step is preceded by the key loop's check of the packet file (a
// clock read; the fstat and stat at most once a second).
void StepToRandomItem(benchmark::State& st, bool follow) {
  const int count = static_cast<int>(st.range(0));
  QueueTerminal terminal;
  bench::RunViewer(Board(count), terminal, [&](control::App& app) {
    terminal.keys = {"x", "\r"};
    terminal.whenIdle = [&] {
      control::BrowseLoop loop(app);
      std::mt19937 random(7);
      std::uniform_int_distribution<int32_t> pick(1, count);
      for (auto _ : st) {
        app.state.itemNumber = pick(random);
        if (follow) loop.FollowPacket();
        loop.Dispatch(screen::keys::kUp);
      }
    };
  });
  st.counters["items"] = count;
}

void BM_StepToRandomItem(benchmark::State& st) {
  StepToRandomItem(st, false);
}
BENCHMARK(BM_StepToRandomItem)->Arg(10)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void BM_StepFollowingThePacket(benchmark::State& st) {
  StepToRandomItem(st, true);
}
BENCHMARK(BM_StepFollowingThePacket)->Arg(10)->Arg(1000000)->Unit(benchmark::kMicrosecond);

// The file check itself, unthrottled: what one check in a second costs.
void BM_CheckFile(benchmark::State& st) {
  QueueTerminal terminal;
  bench::RunViewer(Board(10), terminal, [&](control::App& app) {
    terminal.keys = {"x", "\r"};
    terminal.whenIdle = [&] {
      for (auto _ : st) benchmark::DoNotOptimize(app.packet.CheckFile());
    };
  });
}
BENCHMARK(BM_CheckFile)->Unit(benchmark::kMicrosecond);

// The look for items another program marked handled, made each second the packet's
// modification time moved while it is shown: one header read per live item.
void BM_FindMarksByOthers(benchmark::State& st) {
  QueueTerminal terminal;
  bench::RunViewer(Board(static_cast<int>(st.range(0))), terminal, [&](control::App& app) {
    terminal.keys = {"x", "\r"};
    terminal.whenIdle = [&] {
      terminal.idleKey.clear();  // the look ticks, which reads the keyboard
      for (auto _ : st) benchmark::DoNotOptimize(app.packet.FindMarksByOthers());
      terminal.idleKey = screen::keys::kCtrlBreak;
    };
  });
  st.counters["items"] = static_cast<double>(st.range(0));
}
BENCHMARK(BM_FindMarksByOthers)->Arg(10)->Arg(10000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// ENTER in the packet picker until the key loop takes keys, on a packet of 1,000,000
// items with one in ten deleted: the scan, the node list, the recount of deleted items
// and the first item shown.  BM_ScanOnly is its floor: the scan of the same packet.
void BM_EnterUntilKeys(benchmark::State& st) {
  const int count = static_cast<int>(st.range(0));
  const std::string dir = Board(count, 10);
  for (auto _ : st) {
    QueueTerminal terminal;
    terminal.keys = {"x"};
    std::chrono::steady_clock::time_point start;
    double seconds = 0;
    terminal.whenIdle = [&] {
      start = std::chrono::steady_clock::now();
      terminal.keys = {"\r"};
      terminal.whenIdle = [&] {
        seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      };
    };
    bench::RunViewer(dir, terminal, [](control::App&) {});
    st.SetIterationTime(seconds);
  }
  st.counters["items"] = count;
}
BENCHMARK(BM_EnterUntilKeys)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScanOnly(benchmark::State& st) {
  const int count = static_cast<int>(st.range(0));
  const std::string dir = Board(count, 10);
  common::RealClock clock;
  control::MemoryConsole console;
  files::PathResolver resolver{"/"};
  bench::QuietIo io(true);
  files::FileAccess files{io, resolver};
  packet::LoadedPacket loaded{files, io, clock};
  const std::string net = dir + "/WWIVNET/";
  for (auto _ : st) {
    if (!loaded.Scan(net, "P1.NET")) std::abort();
    st.PauseTiming();
    loaded.Close();
    st.ResumeTiming();
  }
  st.counters["items"] = count;
}
BENCHMARK(BM_ScanOnly)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
