/*
 * Turns the exceptions of a command into one line and an exit status, and takes board commands
 * from a directory to one of its networks. That path has a fixed order: the board's kind is
 * settled first, the configuration is read with it, and the network list is found through the
 * configuration. Failures travel two ways: a bad item range or board kind throws Failure and
 * relies on Guard further up, while an unreadable configuration or an unknown network comes back
 * as an empty optional that the caller must test.
 */
#include "command_support.h"

#include <filesystem>
#include <iostream>

#include "board/settings_file.h"
#include "common/cp437.h"
#include "common/errors.h"
#include "common/text.h"
#include "progress.h"

namespace torva::pkt {

namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
  // An empty path means that no directory was made. Throwing here guarantees that a constructed
  // ScratchDir has a usable path.
  if (dir_.path().empty()) throw Failure(2, "the temporary directory cannot be written");
}

// Guards may nest: check wraps each packet in one, so a failing packet yields its status and the
// loop goes on. Exception types not listed here pass through.
int Guard(const std::function<int()>& body) {
  try {
    return body();
  } catch (const Failure& f) {
    progress::Line(std::string("torva-pkt: ") + f.what());
    return f.status;
  } catch (const common::ProgramExit& e) {
    // An exit with code 0 still cut the body short, so it is reported as 2 instead of success.
    return e.code() ? e.code() : 2;
  } catch (const common::RunError& e) {
    progress::Line("torva-pkt: error " + std::to_string(e.number()) + ": " + e.what());
    return 2;
  }
}

std::string Shown(std::string_view cp437) {
  return common::ToUtf8(cp437, true);
}

std::string Plural(int64_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

packet::ItemRange ParseItemRange(const std::string& text) {
  // The search starts at the second character, so a leading minus stays with the number: "-3" is
  // read as -3 and refused below, while "3-7" splits into "3" and "7".
  const size_t dash = text.find('-', 1);
  const std::string first = text.substr(0, dash);
  try {
    size_t used = 0;
    const int32_t from = std::stoi(first, &used);
    // stoi stops quietly at the first character it cannot use; comparing the count refuses "12x".
    if (used != first.size() || from < 1) throw std::invalid_argument(text);
    if (dash == std::string::npos) return {from, from};
    const std::string rest = text.substr(dash + 1);
    const int32_t to = std::stoi(rest, &used);
    if (used != rest.size() || to < 1) throw std::invalid_argument(text);
    // The ends are returned as typed, so "7-3" gives {7, 3}.
    return {from, to};
  } catch (const std::logic_error&) {
    // logic_error covers both of stoi's exceptions, no digits (as in "3-") and a number too large
    // for int, besides the ones thrown above.
    throw Failure(2, "bad item range '" + text + "' (use N or N-M)");
  }
}

std::string FromShell(const std::string& file) {
  const bool dos = file.find('\\') != std::string::npos || (file.size() >= 2 && file[1] == ':');
  if (file.empty() || dos) return file;
  std::error_code ec;
  const auto full = fs::absolute(file, ec);
  // If the absolute path cannot be formed, the name is passed on as typed.
  return ec ? file : full.string();
}

namespace {

// Takes nothing to the user: TORVA.INI is read here only for BOARD_KIND, and the viewer
// is where its faults are told.
class QuietIo final : public common::UserIo {
 public:
  bool ConsoleMode() const override { return true; }
  void Message(int, std::string_view, bool) override {}
  void ConsoleWrite(std::string_view) override {}
  bool YesOrNo() override { return false; }
  void Delay(double, bool) override {}
  void WaitForKey(double) override {}
  void Progress(int, int64_t) override {}
  void ErrLog(std::string_view) override {}
  void ReportError(int, std::string_view) override {}
};

}  // namespace

common::BoardKindSetting BoardKindSetting(BoardSession& s) {
  common::ProgramSettings settings;
  QuietIo quiet;
  board::ReadIni("TORVA.INI", "", settings, {s.files, quiet, s.files.bufferSize()});
  return settings.BOARD_KIND;
}

board::BoardConfig BoardKindOf(BoardSession& s) {
  const common::BoardKindSetting setting = BoardKindSetting(s);
  const std::string variable(board::kBoardKindVariable);
  board::BoardConfig config;
  const char* forced = std::getenv(variable.c_str());
  if (!board::ChooseBoardKind(s.files, setting, forced, config))
    throw Failure(2, variable + " must be AUTO, DOS or WWIV5, not \"" + Shown(forced) + "\"");
  return config;
}

std::optional<board::BoardConfig> ReadBoardConfig(BoardSession& s) {
  // The kind must already be in config when ReadConfig runs, as it decides which configuration
  // file is read.
  board::BoardConfig config = BoardKindOf(s);
  if (board::ReadConfig(s.files, s.io, "/", config) != board::ConfigOutcome::Read)
    return std::nullopt;
  return config;
}

std::optional<BoardNetworkChoice> BoardNetwork(BoardSession& s, const board::BoardConfig& config,
                                               const std::string& which) {
  std::vector<board::NetworkEntry> networks;
  if (board::ReadNetworks(s.files, config, networks) != board::FindPacksOutcome::Found) {
    std::cerr << "torva-pkt: no network list in " << common::ToUtf8(config.dataDir, true) << "\n";
    return std::nullopt;
  }
  // Nine digits at most keep stoi within int; a longer run of digits is looked up as a name. A
  // shorter one is taken as a number, even if a network bears it as its name.
  const bool digits = !which.empty() && which.size() <= 9 &&
                      which.find_first_not_of("0123456789") == std::string::npos;
  int number = digits ? std::stoi(which) : 0;
  if (!digits) {
    const std::string wanted = common::Upper(which);
    // The loop stops at the first match, so of two networks with the same name the earlier one is
    // chosen.
    for (size_t i = 0; i < networks.size() && number == 0; ++i)
      if (common::Upper(Shown(common::CFix(networks[i].name))) == wanted)
        number = static_cast<int>(i) + 1;
    if (number == 0) {
      std::string names;
      for (const auto& n : networks) names += (names.empty() ? "" : ", ") + Shown(common::CFix(n.name));
      std::cerr << "torva-pkt: the board has no network \"" << which << "\" (" << names
                << ")\n";
      return std::nullopt;
    }
  }
  // Catches 0 and numbers past the end: 3 on a board with two networks gives "the board has 2
  // networks, not 3".
  if (number < 1 || number > static_cast<int>(networks.size())) {
    std::cerr << "torva-pkt: the board has " << networks.size()
              << (networks.size() == 1 ? " network" : " networks") << ", not " << which << "\n";
    return std::nullopt;
  }
  return BoardNetworkChoice{networks[static_cast<size_t>(number - 1)], number, networks.size()};
}

}  // namespace torva::pkt
