#include "packet_session.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string_view>

#include "board/board.h"
#include "board/wwiv5_config.h"
#include "common/board_kind.h"
#include "progress.h"
#include "repairs.h"

namespace torva::pkt {

namespace fs = std::filesystem;

PacketFile ResolvePacket(const std::string& path) {
  std::error_code ec;
  const fs::file_status st = fs::status(path, ec);
  if (fs::is_directory(st)) throw Failure(2, path + ": not a packet file (a directory)");
  if (fs::exists(st) && !fs::is_regular_file(st))
    throw Failure(2, path + ": not a packet file (not a regular file)");
  if (!fs::is_regular_file(st)) throw Failure(2, path + ": no such packet file");
  // The engine opens files through the board's DOS path mapping, which would take these
  // for a directory separator or a drive and open some other file.
  if (path.find('\\') != std::string::npos || (path.size() >= 2 && path[1] == ':'))
    throw Failure(
        2, path + ": cannot be opened as a packet (a backslash or drive letter in the name)");
  const fs::path p(path);
  std::string dir = p.parent_path().string();
  dir = dir.empty() ? "./" : dir + "/";
  const common::BoardKind kind = PacketBoardKind(dir);
  return {dir, p.filename().string(), path, kind};
}

std::optional<common::BoardKind> ForcedBoardKind() {
  const std::string variable(board::kBoardKindVariable);
  const char* forced = std::getenv(variable.c_str());
  if (!forced || !*forced) return std::nullopt;
  const auto setting = common::ParseBoardKindSetting(forced);
  if (!setting)
    throw Failure(2, variable + " must be AUTO, DOS or WWIV5, not \"" + Shown(forced) + "\"");
  return common::KindNamedBy(*setting);
}

namespace {

// What one listing of a directory tells of a board there.  A name is found as the board's
// path mapping finds it: the exact name, else the first in byte order that matches it
// case-insensitively; a directory of that name is no file.
struct BoardFiles {
  bool configJson = false, configDat = false, settings = false;
  bool IsBoard() const { return configJson || configDat; }
};

std::string Folded(std::string name) {
  for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return name;
}

BoardFiles ListBoardFiles(const std::string& dir) {
  static constexpr std::string_view kNames[] = {board::kConfigJson, "CONFIG.DAT", "TORVA.INI",
                                                "WWIV.INI"};
  struct Found {
    std::string name;
    bool file = false;
  } found[std::size(kNames)];
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const std::string folded = Folded(name);
    for (size_t k = 0; k < std::size(kNames); ++k) {
      if (folded != Folded(std::string(kNames[k]))) continue;
      Found& f = found[k];
      const bool exact = name == kNames[k];
      if (!f.name.empty() && (f.name == kNames[k] || (!exact && f.name < name))) continue;
      std::error_code statError;
      const fs::file_status st = it->status(statError);
      f = {name, fs::exists(st) && !fs::is_directory(st)};
    }
  }
  return {found[0].file, found[1].file, found[2].file || found[3].file};
}

}  // namespace

// The packet's board is `dir` itself or the one above it (where a board keeps its network
// directories), whichever nearer holds a board's configuration; `dir` for a packet on no
// board.  Each directory is listed once; its settings file is read only when it has one.
common::BoardKind PacketBoardKind(const std::string& dir) {
  const char* forced = std::getenv(std::string(board::kBoardKindVariable).c_str());
  if (forced && *forced) {
    if (const auto kind = ForcedBoardKind()) return *kind;
  }
  std::string boardDir = dir;
  BoardFiles files = ListBoardFiles(dir);
  if (!files.IsBoard()) {
    const BoardFiles above = ListBoardFiles(dir + "../");
    if (above.IsBoard()) {
      boardDir = dir + "../";
      files = above;
    }
  }
  // A TORVA_BOARD_KIND of AUTO passes over the setting, as for the board commands.
  if (!(forced && *forced) && files.settings) {
    BoardSession s(boardDir);
    if (const auto kind = common::KindNamedBy(BoardKindSetting(s))) return *kind;
  }
  return files.configJson ? common::BoardKind::Wwiv5 : common::BoardKind::Dos;
}

std::optional<std::string> PacketBoardDir(const std::string& dir) {
  for (const std::string& board : {dir, dir + "../"}) {
    BoardSession s(board);
    if (s.files.Exists(board::kConfigJson) || s.files.Exists("CONFIG.DAT")) return board;
  }
  return std::nullopt;
}

std::optional<board::NetworkEntry> PacketNetwork(const PacketFile& file) {
  const auto dir = PacketBoardDir(file.dir);
  if (!dir) return std::nullopt;
  BoardSession s(*dir);
  const auto config = ReadBoardConfig(s);
  std::vector<board::NetworkEntry> networks;
  if (!config || board::ReadNetworks(s.files, *config, networks) != board::FindPacksOutcome::Found)
    return std::nullopt;
  for (const auto& n : networks) {
    std::error_code ec;
    if (fs::equivalent(s.resolver.Resolve(n.directory), file.dir, ec)) return n;
  }
  return std::nullopt;
}

common::BoardKind PacketPathKind(const std::string& path) {
  const std::string dir = fs::path(path).parent_path().string();
  return PacketBoardKind(dir.empty() ? "./" : dir + "/");
}

PacketSession::PacketSession(bool yes, bool echo)
    : io(yes, echo), files(io, resolver), echo_(echo), packet(files, io, clock) {
  io.SetClock(&clock);
  BatchIo::CatchInterrupts();
}

void PacketSession::Load(const PacketFile& file, LoadMode mode, uint16_t node,
                         std::function<void(int32_t)> onIndexed) {
  packet::ScanOptions options;
  options.onIndexed = std::move(onIndexed);
  options.ownNode = node;
  options.boardKind = file.kind;
  options.dryRun = mode != LoadMode::Repair;
  options.forRewrite = mode == LoadMode::Rewrite || mode == LoadMode::RewriteAtOnce;
  options.lockedScan = mode == LoadMode::RewriteAtOnce;
  options.noIndex = mode == LoadMode::Report;
  // A scan that keeps no index needs no directory for one either.
  if (!options.noIndex) scratch_ = std::make_unique<ScratchDir>();
  // A dry run's index lives as long as the command: in memory, on no disk.
  if (options.dryRun) options.indexDirectory = files::kInMemory;
  // A repairing scan of a packet this account cannot write still reports, as a dry run.
  if (scratch_) options.privateDirectory = scratch_->path();
  std::error_code ec;
  const auto before = static_cast<int64_t>(fs::file_size(file.shown, ec));
  const bool loaded = packet.Scan(file.dir, file.name, options);
  progress::Done();  // the scan's line; the command's own work has its own
  if (loaded && !packet.readOnlyLine().empty())
    progress::Line("torva-pkt: " + packet.readOnlyLine());
  if (loaded) {
    damage_ = DamageLines(io, packet, ec ? packet.FileSize() : before, packet.dryRun());
    // An echoing session has told every line as the scan went.
    if (damage_.empty() || echo_ || !tellDamage) return;
    progress::Line("torva-pkt: " + file.shown + ": damaged, " +
                   Plural(packet.itemCount(), "item") + " after recovery");
    for (const auto& line : damage_) progress::Line("  " + line);
    return;
  }
  std::string why = io.lastError();
  if (why.empty() && io.questions() > 0) why = "first item bad; not loaded (--yes loads it)";
  if (why.empty()) why = "cannot open";
  throw Failure(2, file.shown + ": " + why);
}

}  // namespace torva::pkt
