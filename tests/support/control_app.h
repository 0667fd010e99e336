// An App on a board written by the board builder, with a scripted keyboard whose script
// can also run checks at the point they are reached, a fake clock and a tone log.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/clock.h"
#include "control/app.h"
#include "control/console.h"
#include "demo/board_builder.h"
#include "screen/sound.h"
#include "screen/terminal.h"
#include "support/files_temp_dir.h"

namespace torva::test {

class ToneLog final : public screen::Sound {
 public:
  void Tone(double hz, double) override { tones.push_back(hz); }
  int Count(double hz) const;
  int His() const { return Count(1000); }
  int Los() const { return Count(125); }
  void Clear() { tones.clear(); }
  std::vector<double> tones;
};

// Keys and checks in script order; with the script used up, every wait times out.
class ScriptTerminal final : public screen::Terminal {
 public:
  explicit ScriptTerminal(common::Clock& clock) : clock_(clock) {}
  void Key(std::string key) { steps_.push_back({std::move(key), {}, {}}); }
  void Keys(std::initializer_list<std::string> keys);
  void Then(std::function<void()> check) { steps_.push_back({{}, std::move(check), {}}); }
  // Holds the script (every read times out) until `ready` holds; a script that never
  // gets there fails the test instead of hanging it.
  void Until(std::function<bool()> ready) { steps_.push_back({{}, {}, std::move(ready)}); }
  bool Done() const { return steps_.empty(); }

  // Records each new text of the message lines, so messages that a later one replaces
  // before any key wait can still be checked.
  void Present(const screen::Screen& screen) override;
  std::vector<std::string> messages;
  std::string ReadKey(double seconds) override;
  int Rows() const override { return rows; }
  int rows = 25;
  // With the script used up and this long idle, CTRL+BREAK arrives (so no run hangs).
  double breakAfterIdle = 1e9;

 private:
  struct Step {
    std::string key;
    std::function<void()> check;
    std::function<bool()> ready;
  };
  int waits_ = 0;
  std::string lastShown_[2];
  double idle_ = 0;
  common::Clock& clock_;
  std::deque<Step> steps_;
};

// The run's own App::Host, with the parts a test sets replaced by stand-ins.
class HostStandIn final : public control::App::Host {
 public:
  explicit HostStandIn(control::App& app) : Host(app) {}
  std::function<void(const char* topic)> help;
  std::function<void(int row, int col, int percent)> textBar;  // the text viewer's bar
  std::function<bool(int32_t item)> showText;
  std::function<void(uint16_t node, int32_t item)> showHostNode;
  std::function<void()> listNet;

  void Help(const char* topic) override { help ? help(topic) : Host::Help(topic); }
  void ShowPct(int row, int col, int percent, bool graphicsAware) override {
    if (graphicsAware && textBar) return textBar(row, col, percent);
    Host::ShowPct(row, col, percent, graphicsAware);
  }
  bool ShowText(int32_t item) override { return showText ? showText(item) : Host::ShowText(item); }
  void ShowHostNode(uint16_t node, int32_t item) override {
    showHostNode ? showHostNode(node, item) : Host::ShowHostNode(node, item);
  }
  void ListNet() override { listNet ? listNet() : Host::ListNet(); }
};

class ControlApp {
 public:
  ControlApp();
  ~ControlApp();

  FilesTempDir dir;
  common::FakeClock clock;
  ScriptTerminal terminal{clock};
  ToneLog tones;
  control::MemoryConsole console;
  demo::BoardBuilder builder;
  std::unique_ptr<control::App> app;
  // A TORVA.INI is written with the board, so the first-run notice does not take a key.
  bool settingsFile = true;
  // When set, the run's sound goes here instead of the tone log (a WAV recorder, say).
  screen::Sound* sound = nullptr;

  // The network "WWIVnet" (node 1, nodes 1, 2, 3 in its list) that Add puts packets in.
  demo::BoardNetwork& Net() { return builder.networks().front(); }
  void AddPacket(const std::string& name, const demo::PacketBuilder& p);

  // Writes the board (once) and makes a fresh App for the command line.
  control::App& Make(const std::string& commandLine = "");
  // The stand-in host of the App last made, put in place at the first call.
  HostStandIn& StandIn();
  // Make, then run to the end: the exit code.  The script should end the run; the
  // fixture adds CTRL+BREAK so that a test never hangs.
  int Run(const std::string& commandLine = "");

  // Adds the packet as P1.NET; the script passes the title, opens it and waits for the
  // browse loop.
  void LoadPacket(const demo::PacketBuilder& p);
  // The same on a board of the given kind, set as start-up would have found it.
  void LoadPacket(const demo::PacketBuilder& p, common::BoardKind kind);
  std::string Row(int row) const;
  std::string Line1() const { return Row(21); }
  std::string Line2() const { return Row(22); }
  // Some row of the screen shows `text`.
  bool Shows(const std::string& text) const;
  // Script step: wait until a screen row shows `text`.
  void WaitFor(int row, const std::string& text);
  std::string NetworkPath(const std::string& file) const;
  std::string PacketBytes(const std::string& file) const;
  bool FileExists(const std::string& relative) const;

 private:
  class Full;
  std::unique_ptr<Full> full_;
  std::unique_ptr<HostStandIn> standIn_;
  bool written_ = false;
};

// A packet of n mail items (main type 2) from @2 to @3, each with a 10-byte text.
demo::PacketBuilder MailPacket(int items);

}  // namespace torva::test
