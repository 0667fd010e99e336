/*
 * torva-pkt's commands as whole processes against their floors, on the generated
 * 1,000,000-item packet (bench_packet.h): dump and dump --json against cat of the file,
 * scan --dry-run and scan --dry-run --json against check.  Standard output goes to a
 * pipe that is read and thrown away, as a reader would take it; each figure carries the
 * child's peak resident memory.  extract --header of 1,000,000 mail items
 * (MailPacketFile) is set against cat of that packet into a file.  The commands that
 * read or write a text run on one item of a 1 GiB text (LongItemPacketFile) beside cat
 * of it, for their peak memory.  Compare each command with its
 * floor from the same run (real time; they alternate with --benchmark_repetitions).
 *
 *   torva_pkt_bench [benchmark flags]
 */
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_packet.h"

extern char** environ;

namespace {

// Starts argv with the file actions given (standard error to /dev/null), then destroys them.
pid_t Spawn(const std::vector<std::string>& args, posix_spawn_file_actions_t& actions) {
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

// Waits for a child that must succeed (or end with `alsoGood`); its peak RSS in KiB.
long Reap(pid_t pid, int alsoGood = 0) {
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  if (!WIFEXITED(status) || (WEXITSTATUS(status) != 0 && WEXITSTATUS(status) != alsoGood))
    std::abort();
  return usage.ru_maxrss;
}

// Runs argv with standard output into `file` (created afresh); the child's peak RSS in KiB.
long RunToFile(const std::vector<std::string>& args, const std::string& file) {
  ::unlink(file.c_str());
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  return Reap(Spawn(args, actions));
}

// Runs argv with standard output drained; the child's peak RSS in KiB.
long RunDrained(const std::vector<std::string>& args, int64_t& outputBytes, int alsoGood = 0) {
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
  posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
  posix_spawn_file_actions_addclose(&actions, pipeFds[1]);
  const pid_t pid = Spawn(args, actions);
  ::close(pipeFds[1]);
  std::vector<char> buffer(1 << 20);
  outputBytes = 0;
  for (ssize_t got; (got = ::read(pipeFds[0], buffer.data(), buffer.size())) > 0;)
    outputBytes += got;
  ::close(pipeFds[0]);
  return Reap(pid, alsoGood);
}

void BM_Command(benchmark::State& state, std::vector<std::string> args) {
  args.push_back(torva::bench::PacketFile(1000000));
  long peak = 0;
  int64_t bytes = 0;
  for (auto _ : state) peak = std::max(peak, RunDrained(args, bytes));
  state.counters["peakRssMiB"] = static_cast<double>(peak) / 1024.0;
  state.counters["outputMB"] = static_cast<double>(bytes) / 1e6;
}

const std::string kPkt = TORVA_PKT_PATH;

// `cat` of the mail packet into a file, and extract --header of it into another.
void BM_CatToFile(benchmark::State& state) {
  const std::string packet = torva::bench::MailPacketFile(1000000);
  const std::string file = torva::bench::BenchDir() + "cat.out";
  long peak = 0;
  for (auto _ : state) peak = std::max(peak, RunToFile({"/bin/cat", packet}, file));
  state.counters["peakRssMiB"] = static_cast<double>(peak) / 1024.0;
}

void BM_Extract(benchmark::State& state) {
  const std::string packet = torva::bench::MailPacketFile(1000000);
  const std::string file = torva::bench::BenchDir() + "extract.txt";
  long peak = 0;
  for (auto _ : state)
    peak = std::max(peak, RunToFile({kPkt, "extract", packet, "-o", file, "--header", "--force"},
                                    torva::bench::BenchDir() + "extract.out"));
  state.counters["peakRssMiB"] = static_cast<double>(peak) / 1024.0;
}

// The commands on one item of a 1 GiB text against cat of its packet: the figure to read
// is the peak memory, which stays that of a small packet.
void BM_LongItem(benchmark::State& state, std::vector<std::string> args) {
  const std::string packet = torva::bench::LongItemPacketFile();
  const std::string out = torva::bench::BenchDir() + "long.txt";
  for (auto& a : args) {
    if (a == "PACKET") a = packet;
    if (a == "OUT") a = out;
  }
  long peak = 0;
  int64_t bytes = 0;
  // A search that finds nothing ends with 1, as grep does.
  for (auto _ : state) peak = std::max(peak, RunDrained(args, bytes, 1));
  state.counters["peakRssMiB"] = static_cast<double>(peak) / 1024.0;
  state.counters["outputMB"] = static_cast<double>(bytes) / 1e6;
}

}  // namespace

BENCHMARK(BM_CatToFile)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Extract)->UseRealTime()->Unit(benchmark::kMillisecond);

BENCHMARK_CAPTURE(BM_Command, cat, std::vector<std::string>{"/bin/cat"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Command, dump, std::vector<std::string>{kPkt, "dump"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Command, dump_json, std::vector<std::string>{kPkt, "dump", "--json"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Command, check, std::vector<std::string>{kPkt, "check"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Command, scan_dry_run, std::vector<std::string>{kPkt, "scan", "--dry-run"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Command, scan_dry_run_json,
                  std::vector<std::string>{kPkt, "scan", "--dry-run", "--json"})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

#define LONG_ITEM(name, ...)                                                  \
  BENCHMARK_CAPTURE(BM_LongItem, name, std::vector<std::string>{__VA_ARGS__}) \
      ->UseRealTime()                                                         \
      ->Unit(benchmark::kMillisecond)                                         \
      ->Iterations(1)
LONG_ITEM(cat, "/bin/cat", "PACKET");
LONG_ITEM(dump, kPkt, "dump", "PACKET");
LONG_ITEM(dump_json, kPkt, "dump", "--json", "PACKET");
LONG_ITEM(dump_json_lines, kPkt, "dump", "--json-lines", "PACKET");
LONG_ITEM(show, kPkt, "show", "PACKET", "1");
LONG_ITEM(show_json, kPkt, "show", "--json", "PACKET", "1");
LONG_ITEM(extract, kPkt, "extract", "PACKET", "-o", "OUT", "--force");
LONG_ITEM(extract_utf8, kPkt, "extract", "PACKET", "-o", "OUT", "--force", "--utf8");
LONG_ITEM(search_text, kPkt, "search", "--text", "needle", "PACKET");

BENCHMARK_MAIN();
