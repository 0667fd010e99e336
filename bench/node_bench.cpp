/*
 * The node list browser on a node list of 65,535 systems: opening it (frame, status
 * line, 14 rows), opening it and jumping to the end, and "@" to a node near the end, each
 * through the viewer as the sysop meets it but on the in-memory screen; and reading the
 * whole list with ReadNet, as loading a packet does.  The board is written once into
 * TORVA_BENCH_DIR (default /tmp/torva-bench-nodes).
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench_support.h"
#include "board/node_table.h"
#include "common/clock.h"
#include "common/user_io.h"
#include "control/app.h"
#include "demo/board_builder.h"
#include "demo/packet_builder.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "screen/keys.h"
#include "screen/sound.h"
#include "views/node_lists.h"

namespace {

using namespace torva;
namespace fs = std::filesystem;
using bench::QueueTerminal;
using bench::QuietIo;
namespace k = screen::keys;

constexpr int kNodes = 65535;

std::string Board() {
  const char* root = std::getenv("TORVA_BENCH_DIR");
  const fs::path dir = fs::path(root ? root : "/tmp/torva-bench-nodes");
  if (fs::exists(dir / "CONFIG.DAT")) return dir.string();
  demo::BoardBuilder builder;
  builder.options().upperCaseFiles = true;
  demo::BoardNetwork& net = builder.AddNetwork("BIGnet", 1, "BIGNET");
  for (int n = 1; n <= kNodes; ++n)
    net.nodes.push_back(demo::MakeNode(static_cast<uint16_t>(n), "555-555-0000",
                                       "Board number " + std::to_string(n), 1, 14400, 0,
                                       static_cast<uint16_t>(n == 1 ? 1 : n - 1), n == 1 ? 1 : 2));
  demo::PacketBuilder p;
  packet::ItemHeader h = demo::PacketBuilder::Header(2);
  h.fromSystem = 2;
  h.toSystem = 3;
  p.AddItem(h, "0123456789");
  net.AddPacket("P1.NET", p);
  builder.Write(dir.string());
  std::ofstream(dir / "TORVA.INI") << "[TORVA]\r\n";
  return dir.string();
}

// Runs `measure` inside a viewer that has loaded the big board's packet.
void InViewer(const std::function<void(control::App&, QueueTerminal&)>& measure) {
  QueueTerminal terminal;
  bench::RunViewer(Board(), terminal, [&](control::App& app) {
    terminal.keys = {"x", "\r"};
    terminal.whenIdle = [&] { measure(app, terminal); };
  });
}

void Browse(benchmark::State& st, std::initializer_list<std::string> keys) {
  InViewer([&](control::App& app, QueueTerminal& terminal) {
    if (app.nodes.N() != kNodes) st.SkipWithError("the node list did not load");
    for (auto _ : st) {
      terminal.keys = keys;
      views::ListNet(app.nodeView);
    }
  });
  st.counters["nodes"] = kNodes;
}

void BM_OpenNodeList(benchmark::State& st) {
  Browse(st, {k::kEsc});
}
BENCHMARK(BM_OpenNodeList)->Unit(benchmark::kMillisecond);

void BM_OpenNodeListAndEnd(benchmark::State& st) {
  Browse(st, {k::kEnd, k::kEsc});
}
BENCHMARK(BM_OpenNodeListAndEnd)->Unit(benchmark::kMillisecond);

void BM_OpenNodeListAndGoTo(benchmark::State& st) {
  Browse(st, {"@", "6", "5", "0", "0", "0", k::kEnter, k::kEsc});
}
BENCHMARK(BM_OpenNodeListAndGoTo)->Unit(benchmark::kMillisecond);

void BM_NodeDisplayFromTheList(benchmark::State& st) {
  Browse(st, {k::kEnd, k::kEnter, k::kEsc, k::kEsc});
}
BENCHMARK(BM_NodeDisplayFromTheList)->Unit(benchmark::kMillisecond);

void BM_ReadNet(benchmark::State& st) {
  const std::string dir = Board();
  common::RealClock clock;
  QuietIo io;
  files::PathResolver resolver(dir);
  files::FileAccess files(io, resolver);
  board::NodeTable table;
  for (auto _ : st) board::ReadNet(files, io, "BIGNET/", table);
  if (table.N() != kNodes) st.SkipWithError("the node list did not load");
  st.counters["nodes"] = kNodes;
}
BENCHMARK(BM_ReadNet)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
