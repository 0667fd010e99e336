/*
 * Runs a control::App from a queue of script steps in place of a keyboard, and lets tests look at
 * its screen, messages and files. A test normally queues its steps first; Run then writes the
 * board and starts the App, whose key reads work through the queue. Packets and board options must
 * be in the builder before the first Make, because the board is written only once. Row, Shows and
 * StandIn use the current App and need a Make before them.
 */
#include "support/control_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "common/cp437.h"
#include "common/text.h"
#include "screen/keys.h"

namespace torva::test {

int ToneLog::Count(double hz) const {
  return static_cast<int>(std::count(tones.begin(), tones.end(), hz));
}

void ScriptTerminal::Keys(std::initializer_list<std::string> keys) {
  for (const std::string& k : keys) Key(k);
}

// Runs the checks that are due, then returns a key, or an empty string for a timeout. Time passes
// only by sleeping on the fake clock.
std::string ScriptTerminal::ReadKey(double seconds) {
  while (!steps_.empty() && (steps_.front().check || steps_.front().ready)) {
    if (steps_.front().ready) {
      // An unmet wait stays at the front and is asked again at the next read. The 100000th miss
      // falls through with the counter at its limit, which tells giving up from success below.
      if (!steps_.front().ready() && ++waits_ < 100000) {
        clock_.Sleep(seconds);
        return {};
      }
      if (waits_ >= 100000) ADD_FAILURE() << "the screen never showed what the script waits for";
      waits_ = 0;
      steps_.pop_front();
      continue;
    }
    // The step leaves the queue before its check runs, so a check that uses the terminal doesn't
    // find itself still waiting.
    auto check = std::move(steps_.front().check);
    steps_.pop_front();
    check();
  }
  // Idle time builds up only once the script is used up. With a limit of 1000 and reads of 10
  // seconds, the hundredth read returns the break key.
  if (steps_.empty()) {
    clock_.Sleep(seconds);
    idle_ += seconds;
    if (idle_ >= breakAfterIdle) return screen::keys::kCtrlBreak;
    return {};
  }
  idle_ = 0;
  std::string key = steps_.front().key;
  steps_.pop_front();
  return key;
}

void ScriptTerminal::Present(const screen::Screen& screen) {
  for (int row : {21, 22}) {
    const std::string field = screen.RowText(row).substr(5, 69);  // columns 6 to 74
    const std::string text = common::ToUtf8(common::Trim(field), false);
    // Blank text is remembered but not logged, so the same message shown again after a blank line
    // is recorded twice.
    if (!text.empty() && lastShown_[row - 21] != text) messages.push_back(text);
    lastShown_[row - 21] = text;
  }
}

class ControlApp::Full final : public control::FullScreen {
 public:
  explicit Full(screen::Terminal& t) : t_(t) {}
  screen::Terminal& Start() override { return t_; }

 private:
  screen::Terminal& t_;
};

ControlApp::ControlApp() : full_(std::make_unique<Full>(terminal)) {
  clock.SetLocal(2026, 3, 14, 9, 5, 0);
  builder.options().upperCaseFiles = true;
  demo::BoardNetwork& net = builder.AddNetwork("WWIVnet", 1, "WWIVNET");
  net.nodes = {demo::MakeNode(1, "555-555-0001", "Home Board"),
               demo::MakeNode(2, "555-555-0002", "Second Board"),
               demo::MakeNode(3, "555-555-0003", "Third Board")};
}

// Defined here because the unique_ptr to Full needs the complete class to delete it.
ControlApp::~ControlApp() = default;

void ControlApp::AddPacket(const std::string& name, const demo::PacketBuilder& p) {
  Net().AddPacket(name, p);
}

control::App& ControlApp::Make(const std::string& commandLine) {
  if (!written_) {
    builder.Write(dir.path());
    if (settingsFile && !std::filesystem::exists(dir / "TORVA.INI"))
      dir.Write("TORVA.INI", "[TORVA]\r\n");
  }
  written_ = true;
  standIn_.reset();
  app = std::make_unique<control::App>(clock, sound ? *sound : tones, console, *full_,
                                       control::ParseCommandLine(commandLine), dir.path());
  return *app;
}

HostStandIn& ControlApp::StandIn() {
  if (!standIn_) {
    standIn_ = std::make_unique<HostStandIn>(*app);
    app->UseHost(*standIn_);
  }
  return *standIn_;
}

int ControlApp::Run(const std::string& commandLine) {
  Make(commandLine);
  terminal.breakAfterIdle = 1000;
  return app->Run();
}

void ControlApp::LoadPacket(const demo::PacketBuilder& p) {
  AddPacket("P1.NET", p);
  terminal.Keys({"x", "\r"});
  WaitFor(21, "Use cursor keys");
}

void ControlApp::LoadPacket(const demo::PacketBuilder& p, common::BoardKind kind) {
  AddPacket("P1.NET", p);
  terminal.Key("x");
  // The kind is set between the two keys, when the read for the second one reaches this step.
  // `app` is looked up only then, so the script can be queued before Make.
  terminal.Then([this, kind] { app->state.boardKind = kind; });
  terminal.Key("\r");
  WaitFor(21, "Use cursor keys");
}

void ControlApp::WaitFor(int row, const std::string& text) {
  terminal.Until([this, row, text] { return Row(row).find(text) != std::string::npos; });
}

std::string ControlApp::Row(int row) const {
  return app->screen.RowUtf8(row);
}

bool ControlApp::Shows(const std::string& text) const {
  for (int row = 1; row <= app->screen.rows(); ++row)
    if (Row(row).find(text) != std::string::npos) return true;
  return false;
}

// Only the names on disk are upper-cased, so `file` must be given in capitals to match. Without a
// match the result is a path under wwivnet that need not exist, which FileExists relies on.
std::string ControlApp::NetworkPath(const std::string& file) const {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
    std::string name = entry.path().filename().string();
    std::string upper = name;
    std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
    if (upper == file) return entry.path().string();
  }
  return dir / ("wwivnet/" + file);
}

std::string ControlApp::PacketBytes(const std::string& file) const {
  std::ifstream in(NetworkPath(file), std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ControlApp::FileExists(const std::string& relative) const {
  return std::filesystem::exists(NetworkPath(relative));
}

demo::PacketBuilder MailPacket(int items) {
  demo::PacketBuilder p;
  for (int i = 0; i < items; ++i) {
    packet::ItemHeader h = demo::PacketBuilder::Header(2);
    h.fromSystem = 2;
    h.toSystem = 3;
    h.toUser = 1;
    h.fromUser = 1;
    p.AddItem(h, "0123456789");
  }
  return p;
}

}  // namespace torva::test
