/*
 * The torva program: the start sequence (banner, option help) and one App run on the
 * real terminal.  The full screen starts only when start-up reaches it, so the console
 * lines before stay on the normal screen; what the run leaves to be read afterwards
 * (the final screen, a fatal error's lines) is printed there after the full screen ends.
 */
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <random>
#include <string_view>

#include "common/clock.h"
#include "common/version.h"
#include "control/app.h"
#include "control/command_line.h"
#include "control/console.h"
#include "files/work_files.h"
#include "screen/ncurses_terminal.h"
#include "screen/sound_player.h"
#ifdef TORVA_HAVE_ALSA
#include "screen/alsa_sink.h"
#endif

namespace {

using namespace torva;

class NcursesScreen final : public control::FullScreen {
 public:
  explicit NcursesScreen(common::Clock& clock) : clock_(clock) {}
  screen::Terminal& Start() override {
    if (!terminal_)
      terminal_ = screen::MakeNcursesTerminal(clock_, screen::NcursesOptionsFromEnvironment());
    return *terminal_;
  }
  screen::Terminal* terminal() { return terminal_.get(); }

 private:
  common::Clock& clock_;
  std::unique_ptr<screen::Terminal> terminal_;
};

// The bell sink needs the terminal, which exists only once the full screen starts.
class BellRelay final : public screen::Terminal {
 public:
  explicit BellRelay(NcursesScreen& full) : full_(full) {}
  void Present(const screen::Screen&) override {}
  std::string ReadKey(double) override { return {}; }
  int Rows() const override { return 25; }
  void Bell() override {
    if (full_.terminal()) full_.terminal()->Bell();
  }

 private:
  NcursesScreen& full_;
};

std::unique_ptr<screen::Sound> OpenSound(screen::Terminal& bell, common::Clock& clock) {
  screen::DeviceOpener device;
#ifdef TORVA_HAVE_ALSA
  device = [] { return screen::OpenAlsaSink(); };
#endif
  return screen::MakeSound(screen::SoundChoiceFromEnvironment(), &bell, clock, device);
}

// TORVA.HLP beside the program: as installed (share/torva/ next to bin/), or in the
// build tree (the source's data/ above build/), found from where the program itself is,
// so a relocated install finds it too; empty when there is none.
std::string InstalledHelpFile() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return {};
  const std::filesystem::path dir = self.parent_path();
  for (const std::filesystem::path& help :
       {dir / TORVA_BIN_TO_DATA / "TORVA.HLP", dir / "data" / "TORVA.HLP",
        dir / ".." / "data" / "TORVA.HLP"})
    if (std::filesystem::is_regular_file(help, error)) return help.lexically_normal().string();
  return {};
}

void PrintAfterword(control::App& app, NcursesScreen& full, bool utf8) {
  if (!full.terminal()) return;
  full.terminal()->Leave();
  const int rows = app.reporter.afterword().rows;
  if (rows <= 0) return;
  const std::string text = screen::RowsToAnsi(app.screen, 1, rows, true, utf8);
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  // The one option in the Unix style, before the DOS-style command line (where any
  // unknown word asks for the option help).
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::puts(common::VersionLine("torva").c_str());
    return 0;
  }
  std::setlocale(LC_ALL, "");
  torva::files::InstallCleanupSignals(false);
  control::StdoutConsole console;
  const control::CommandLine line = control::ParseCommandLine(control::JoinArguments(argc, argv));
  console.Write(control::BannerText());
  if (line.helpWanted) {
    console.Write(control::OptionHelpText());
    console.Close();
    return 0;
  }
  common::RealClock clock;
  NcursesScreen full(clock);
  BellRelay bell(full);
  std::unique_ptr<screen::Sound> sound = OpenSound(bell, clock);
  int code = 0;
  {
    control::App app(clock, *sound, console, full, line, ".", std::random_device{}());
    app.parts.help().installedHelpFile = InstalledHelpFile();
    code = app.Run();
    sound->Drain();
    PrintAfterword(app, full, console.utf8());
  }
  return code;
}
