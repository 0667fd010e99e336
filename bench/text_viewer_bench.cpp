/*
 * The text viewer: ShowText from the call to the first page on the screen for a 32 KB
 * mail (the time to the first wait for a key), and paging through 1 MB texts (a damaged
 * or deleted item can be that long), once in lines of 72 characters and once as a single
 * line without a line end.  For the paging runs the counters give the longest time
 * between two page pauses (max_page_ms) and the growth of the resident set during the
 * run (rss_growth_kb).  Paging back: END through the 1 MB of lines, then PgUp page by
 * page to the first (max_back_ms, mean_back_ms), with the rows in memory and with a
 * memory of 1,000 rows, where the rows are drawn again from the noted line positions.
 * The board is written into TORVA_BENCH_DIR (default /tmp/torva-bench-text); the screen
 * is the in-memory one, so the figures are the program's own work without the
 * terminal's drawing.
 */
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "bench_support.h"
#include "common/clock.h"
#include "control/app.h"
#include "demo/board_builder.h"
#include "demo/packet_builder.h"
#include "screen/keys.h"
#include "screen/sound.h"
#include "views/text_rows.h"
#include "views/text_viewer.h"

namespace {

using namespace torva;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The key check sees no key; a wait (a page pause, the end) calls `onWait` for its key.
class BenchTerminal final : public screen::Terminal {
 public:
  std::function<std::string()> onWait;
  bool loaded = false;
  void Present(const screen::Screen&) override {}
  int Rows() const override { return 25; }
  std::string ReadKey(double seconds) override {
    if (!loaded) return startKeys_.empty() ? std::string() : Pop();
    if (seconds <= 0) return {};
    return onWait ? onWait() : screen::keys::kEsc;
  }
  void Start(std::string keys) { startKeys_ = std::move(keys); }

 private:
  std::string Pop() {
    std::string k(1, startKeys_.front());
    startKeys_.erase(0, 1);
    return k;
  }
  std::string startKeys_;
};

std::string Lines(size_t bytes, size_t width) {
  std::string text;
  while (text.size() < bytes) {
    std::string line =
        "\x03"
        "1Line " +
        std::to_string(text.size()) +
        "\x03"
        "0 ";
    while (line.size() < width) line += "lorem ipsum ";
    text += line.substr(0, width) + "\r\n";
  }
  return text;
}

// A board with one packet: a 32 KB mail, a 1 MB deleted item of lines, one of one line.
std::string Board() {
  const char* root = std::getenv("TORVA_BENCH_DIR");
  const fs::path dir = fs::path(root ? root : "/tmp/torva-bench-text");
  if (fs::exists(dir / "CONFIG.DAT")) return dir.string();
  demo::BoardBuilder builder;
  builder.options().upperCaseFiles = true;
  demo::BoardNetwork& net = builder.AddNetwork("WWIVnet", 1, "WWIVNET");
  net.nodes = {demo::MakeNode(1, "555-555-0001", "Home Board"),
               demo::MakeNode(2, "555-555-0002", "Second Board")};
  demo::PacketBuilder p;
  packet::ItemHeader mail = demo::PacketBuilder::Header(2);
  mail.fromSystem = 2;
  mail.toSystem = 1;
  const std::string head = std::string("A long mail") + '\0' + "Sam #5 @2\r\nToday\r\n";
  p.AddItem(mail, head + Lines(32000 - head.size(), 72).substr(0, 32000 - head.size()));
  packet::ItemHeader big = demo::PacketBuilder::Header(packet::kDeletedType);
  p.AddItem(big, Lines(1 << 20, 72));
  p.AddItem(big, std::string(1 << 20, 'x'));
  net.AddPacket("P1.NET", p);
  builder.Write(dir.string());
  std::ofstream(dir / "TORVA.INI") << "[TORVA]\r\n";
  return dir.string();
}

long MaxRssKb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// Loads the packet in an App and runs `body` with it, inside the browse loop's first wait.
void WithApp(const std::function<void(control::App&, BenchTerminal&)>& body) {
  BenchTerminal terminal;
  terminal.Start("x\r");
  bool ran = false;
  terminal.onWait = nullptr;
  bench::RunViewer(Board(), terminal, [&](control::App& app) {
    // The first wait of the browse loop: the packet is loaded.
    app.ui.showClock = [&](bool) {
      if (ran || app.packet.itemCount() < 3 || app.state.consoleMode) return;
      ran = true;
      terminal.loaded = true;
      app.settings.SOUND = false;
      body(app, terminal);
      terminal.onWait = [] { return screen::keys::kCtrlBreak; };
    };
  });
}

void BM_FirstPage32K(benchmark::State& st) {
  WithApp([&](control::App& app, BenchTerminal& terminal) {
    Clock::time_point start;
    double longest = 0;
    int rows = 0;
    terminal.onWait = [&] {
      longest = std::max(longest, std::chrono::duration<double>(Clock::now() - start).count());
      rows = 0;  // the text rows the page shows, as a check that it is the page
      for (int r = 1; r < 25; ++r) rows += app.screen.RowText(r) != std::string(80, ' ');
      return screen::keys::kEsc;
    };
    for (auto _ : st) {
      start = Clock::now();
      views::ShowText(app.textView, 1);
    }
    st.counters["max_first_page_ms"] = longest * 1000;
    st.counters["rows_shown"] = rows;
  });
}
BENCHMARK(BM_FirstPage32K)->Unit(benchmark::kMillisecond);

void PageThrough(benchmark::State& st, int32_t item) {
  WithApp([&](control::App& app, BenchTerminal& terminal) {
    Clock::time_point last;
    double longest = 0;
    int pages = 0;
    bool atEnd = false;
    terminal.onWait = [&] {
      const Clock::time_point now = Clock::now();
      longest = std::max(longest, std::chrono::duration<double>(now - last).count());
      last = now;
      ++pages;
      // The end prompt shows 100 %; any key there leaves.
      atEnd = app.screen.RowText(25).find("100%") != std::string::npos;
      return atEnd ? screen::keys::kEsc : std::string("x");
    };
    const long rssBefore = MaxRssKb();
    for (auto _ : st) {
      pages = 0;
      last = Clock::now();
      views::ShowText(app.textView, item);
    }
    st.counters["max_page_ms"] = longest * 1000;
    st.counters["pages"] = pages;
    st.counters["rss_growth_kb"] = static_cast<double>(MaxRssKb() - rssBefore);
  });
}

void BM_Page1MBOfLines(benchmark::State& st) {
  PageThrough(st, 2);
}
BENCHMARK(BM_Page1MBOfLines)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Page1MBOneLine(benchmark::State& st) {
  PageThrough(st, 3);
}
BENCHMARK(BM_Page1MBOneLine)->Unit(benchmark::kMillisecond)->Iterations(3);

void PageBack(benchmark::State& st, size_t keptRows) {
  WithApp([&](control::App& app, BenchTerminal& terminal) {
    app.textView.keptRowBytes = keptRows * sizeof(views::TextRow);
    Clock::time_point sent;
    double longest = 0, sum = 0;
    int backs = 0;
    bool atEnd = false, paging = false;
    terminal.onWait = [&] {
      if (!atEnd) {
        atEnd = true;
        return screen::keys::kEnd;
      }
      if (paging) {
        const double took = std::chrono::duration<double>(Clock::now() - sent).count();
        longest = std::max(longest, took);
        sum += took;
        ++backs;
      }
      // Row 1 of the first page is the first line of the text.
      if (paging && app.screen.RowText(1).find("Line 0 ") != std::string::npos)
        return screen::keys::kEsc;
      paging = true;
      sent = Clock::now();
      return screen::keys::kPgUp;
    };
    for (auto _ : st) {
      atEnd = paging = false;
      views::ShowText(app.textView, 2);
    }
    st.counters["max_back_ms"] = longest * 1000;
    st.counters["mean_back_ms"] = backs ? sum / backs * 1000 : 0;
    st.counters["pages_back"] = backs;
  });
}

void BM_PageBack1MBInMemory(benchmark::State& st) {
  PageBack(st, views::kKeptRowBytes / sizeof(views::TextRow));
}
BENCHMARK(BM_PageBack1MBInMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_PageBack1MBPastMemory(benchmark::State& st) {
  PageBack(st, 1000);
}
BENCHMARK(BM_PageBack1MBPastMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
