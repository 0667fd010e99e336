/*
 * Network and packet discovery.  Messages take one of two forms chosen by the caller:
 * console lines during start-up ("■ " progress lines, errors framed by line ends) or
 * the two message lines of the main screen later (errors then wait up to 15 seconds).
 * Nothing here ends the program; an outcome other than Found tells the caller to.
 */
#include "board/board.h"

#include <algorithm>

#include "board/wwiv5_config.h"
#include "common/bytes.h"
#include "common/cp437.h"
#include "common/errors.h"
#include "common/text.h"
#include "files/in_place.h"
#include "packet/packet_format.h"

namespace torva::board {

namespace {

// In CONFIG.DAT the two directory fields lie back to back (123 + 81 = 204), and the two-byte node
// number at 954 ends at byte 956, the least size ReadConfig accepts.
constexpr size_t kGfilesOffset = 123, kDataOffset = 204, kDirWidth = 81, kNodeOffset = 954;
constexpr size_t kSortNameWidth = 64;  // wider than any name, so right-aligning ranks by length

// Copies all width bytes, NULs included, so finding the end of the text is left to the caller.
std::string Raw(const uint8_t* p, size_t width) {
  return std::string(reinterpret_cast<const char*>(p), width);
}

bool HasDrive(std::string_view dir) {
  return dir.size() >= 2 && dir[1] == ':' &&
         ((dir[0] >= 'A' && dir[0] <= 'Z') || (dir[0] >= 'a' && dir[0] <= 'z'));
}

// The two forms of FindPacks' messages; a null UserIo says nothing.
class Notifier {
 public:
  // Keeps the pointer without owning it; ReadNetworks passes null to get the same reading without
  // any messages.
  Notifier(common::UserIo* io, bool onScreen) : io_(io), onScreen_(onScreen) {}

  void Progress(std::string_view text) const {
    if (!io_) return;
    if (!onScreen_) return io_->ConsoleWrite(common::Cp("■ ") + std::string(text) + "\r\n");
    io_->Message(1, text, true);
    io_->Message(2, "", false);
  }

  // An error; on screen it waits with "Press any key..." (or line 2 cleared).
  void Error(std::string_view text, bool pressAnyKey = true) const {
    if (!io_) return;
    if (!onScreen_) return io_->ConsoleWrite("\r\n" + std::string(text) + "\r\n");
    io_->Message(1, text, true);
    if (pressAnyKey)
      io_->Message(2, "Press any key...", true);
    else
      io_->Message(2, "", false);
    io_->Delay(15, true);
  }

  // The closing message, a progress line on the console and an error on screen.
  void NothingFound() const {
    constexpr std::string_view kText = "No readable packets found - Exiting";
    onScreen_ ? Error(kText) : Progress(kText);
  }

 private:
  common::UserIo* io_;
  bool onScreen_;
};

// Appends to out only after the whole file has been read, so a short read adds no entries. The
// caller empties out beforehand.
FindPacksOutcome ReadNetworksDat(files::FileAccess& files, const Notifier& say,
                                 const std::string& name, std::vector<NetworkEntry>& out) {
  const int file = files.NextFree();
  if (!files.OpenRead(file, name, kNetworkRecordSize)) {
    say.Error("Error: Unable to open NETWORKS.DAT!");
    return FindPacksOutcome::NetworksUnopenable;
  }
  say.Progress("Reading NETWORKS.DAT");
  const auto count = RecordCount(static_cast<uint64_t>(files.Length(file)), kNetworkRecordSize);
  // A size under half a record, such as 30 bytes, counts as 0 records without being a damaged
  // size, so zero needs its own test.
  if (!count || *count == 0) {
    files.FClose(file);
    say.Error("Error: NETWORKS.DAT appears to be corrupt!", false);
    return FindPacksOutcome::NetworksCorrupt;
  }
  // The count is widened before multiplying; in 32 bits the product would wrap from 42,949,673
  // records on.
  std::vector<uint8_t> bytes(size_t{*count} * kNetworkRecordSize);
  const size_t got = files.Read(file, 1, bytes.data(), bytes.size());
  files.FClose(file);
  // The file was shorter than its measured length. It is closed by now, so throwing leaves no file
  // number in use; FindPacks turns the error into Failed, while ReadNetworks lets it pass to its
  // own caller.
  if (got < bytes.size()) throw common::RunError(62, "NETWORKS.DAT shrank while being read");
  for (uint32_t r = 0; r < *count; ++r)
    out.push_back(NetworkEntry::Decode(bytes.data() + size_t{r} * kNetworkRecordSize));
  return FindPacksOutcome::Found;
}

FindPacksOutcome ReadNetworksJson(files::FileAccess& files, const Notifier& say,
                                  const std::string& name, std::vector<NetworkEntry>& out,
                                  std::vector<OtherNetwork>& others) {
  std::string text, error;
  const SmallFile read = ReadSmallFile(files, name, text, error);
  if (read == SmallFile::Unopenable) {
    say.Error("Error: Unable to open " + name + "!");
    return FindPacksOutcome::NetworksBroken;
  }
  say.Progress("Reading " + std::string(kNetworksJson));
  // The parser runs only on text that was read, so error holds the words of whichever step failed.
  if (read == SmallFile::Unreadable || !ParseNetworksJson(text, out, others, error)) {
    say.Error("Error: " + name + ": " + error, false);
    return FindPacksOutcome::NetworksBroken;
  }
  // A valid file may list nothing but networks of other types; those stay in others although the
  // outcome is NoNetworks.
  if (out.empty()) {
    say.Error("Error: No WWIV-type networks found!");
    return FindPacksOutcome::NoNetworks;
  }
  return FindPacksOutcome::Found;
}

FindPacksOutcome ReadNetworkList(files::FileAccess& files, const Notifier& say,
                                 const BoardConfig& config, std::vector<NetworkEntry>& out,
                                 std::vector<OtherNetwork>& others) {
  out.clear();
  others.clear();
  const std::string networksJson = config.dataDir + std::string(kNetworksJson);
  // The first source that exists decides: networks.json, then NETWORKS.DAT, then BBSDATA.NET. A
  // source that exists but fails ends the search with its own outcome instead of falling through
  // to the next one. On a DOS board networks.json is not looked at.
  if (config.kind == common::BoardKind::Wwiv5 && files.Exists(networksJson)) {
    const auto outcome = ReadNetworksJson(files, say, networksJson, out, others);
    // A parse that failed partway may have left entries behind; clearing them means a returned
    // outcome other than Found comes with an empty list.
    if (outcome != FindPacksOutcome::Found) out.clear();
    return outcome;
  }
  const std::string networksDat = config.dataDir + "NETWORKS.DAT";
  if (files.Exists(networksDat)) {
    const auto outcome = ReadNetworksDat(files, say, networksDat, out);
    if (outcome != FindPacksOutcome::Found) out.clear();
    return outcome;
  }
  if (files.Exists(config.dataDir + "BBSDATA.NET")) {
    // The implicit network has no name, so its name field is all zero bytes in the sort key. The
    // data directory serves as its network directory, and it becomes network number 1.
    NetworkEntry single;
    single.directory = config.dataDir;
    single.node = static_cast<uint16_t>(config.systemNode);
    out.push_back(std::move(single));
    return FindPacksOutcome::Found;
  }
  say.Error("Error: No WWIV-type networks found!");
  return FindPacksOutcome::NoNetworks;
}

// Every packet file of every usable network, in network and name-table order.
std::vector<PacketEntry> ListPackets(const files::FileAccess& files, const Board& board) {
  std::vector<PacketEntry> found;
  // The cap keeps n + 1 within the one byte of PacketEntry::network: the last usable index, 254,
  // becomes number 255. Networks beyond it stay in the table but are not searched.
  const size_t usable = std::min<size_t>(board.networks.size(), kMaxNetworks);
  for (size_t n = 0; n < usable; ++n) {
    const std::string& dir = board.networks[n].directory;
    for (std::string_view pattern : packet::kPacketNamePatterns)
      for (auto& name : files.resolver().List(dir, pattern))
        if (packet::PassesSNumberRule(name))
          found.push_back({static_cast<uint8_t>(n + 1), std::move(name), 0});
  }
  return found;
}

// The key is the 16 stored name bytes followed by the upper-cased file name, right-aligned in 64
// columns. P2.NET gets 58 leading spaces and P10.NET 57, so at the first differing column a space
// meets a "P" and P2.NET sorts first, where plain text order would put P10.NET ahead.
std::string SortKey(const Board& board, const PacketEntry& p) {
  const auto& field = board.Network(p.network).nameField;
  // All 16 bytes go in, including any after the NUL, so the file names start at the same column in
  // every key.
  std::string key(field.begin(), field.end());
  const std::string name = common::Upper(p.name);
  if (name.size() < kSortNameWidth) key.append(kSortNameWidth - name.size(), ' ');
  return key + name;
}

// The exchange sort of the picker's order: each entry against every later one.
void SortPackets(Board& board) {
  auto& p = board.packets;
  // The keys are built once and run parallel to the packets; each exchange must move both, or
  // later comparisons would use another entry's key.
  std::vector<std::string> keys;
  keys.reserve(p.size());
  for (const auto& e : p) keys.push_back(SortKey(board, e));
  // Writing i + 1 < size rather than i < size - 1 keeps an empty table from wrapping the unsigned
  // subtraction.
  for (size_t i = 0; i + 1 < p.size(); ++i)
    for (size_t j = i + 1; j < p.size(); ++j)
      if (keys[i] > keys[j]) {
        std::swap(keys[i], keys[j]);
        std::swap(p[i], p[j]);
      }
}

// Sizes, the packets too small to hold an item dropped, the picker's order.
void SizeAndSort(files::FileAccess& files, Board& board) {
  // Sizes come first because the drop below depends on them: a file of 23 bytes goes, one of 24
  // stays. Callers check for an empty table again afterwards.
  for (auto& p : board.packets) p.size = files.FSize(board.PacketPath(p));
  std::erase_if(board.packets, [](const PacketEntry& p) { return p.size < kMinPacketSize; });
  SortPackets(board);
}

}  // namespace

// With records of 100 bytes, 249 bytes give 2 and the odd 49 are ignored; 250 is a tie that goes
// to the even 2 and passes; 350 would round to 4 while the quotient is 3, so it gives nothing.
// recordSize must not be 0.
std::optional<uint32_t> RecordCount(uint64_t size, uint32_t recordSize) {
  const uint64_t whole = size / recordSize, rest = size % recordSize;
  const bool roundsUp = rest * 2 > recordSize || (rest * 2 == recordSize && whole % 2 == 1);
  if (roundsUp || whole > UINT32_MAX) return std::nullopt;
  return static_cast<uint32_t>(whole);
}

// A path needs a forward slash to count as POSIX; a bare name without any separator is handled in
// the DOS form, as is one that mixes both slashes.
bool IsPosixPath(std::string_view dir) {
  return dir.find('/') != std::string_view::npos && dir.find('\\') == std::string_view::npos &&
         !HasDrive(dir);
}

// Unlike NormaliseDir this adds no drive, and it does put a separator after a trailing colon: "C:"
// becomes "C:\".
std::string WithSeparator(std::string_view dir) {
  std::string out(dir);
  if (out.empty()) return out;
  const char sep = IsPosixPath(dir) ? '/' : '\\';
  if (out.back() != sep) out += sep;
  return out;
}

std::string NormaliseDir(std::string_view dir, std::string_view currentDir) {
  std::string out(dir);
  if (out.empty()) return out;
  if (IsPosixPath(dir)) return WithSeparator(dir);
  if (out.back() != ':' && out.back() != '\\') out += '\\';
  // With currentDir "C:\WWIV", "DATA" has become "DATA\" and now becomes "C:DATA\": only the drive
  // is taken over, not the directory.
  if (!HasDrive(out) && HasDrive(currentDir)) out.insert(0, currentDir.substr(0, 2));
  return out;
}

namespace {

ConfigOutcome ReadConfigJson(files::FileAccess& files, common::UserIo& io, BoardConfig& config) {
  const std::string name(kConfigJson);
  std::string text, error;
  // A file that does not exist is treated like one that cannot be opened, so both end in the same
  // message and Missing.
  const SmallFile read =
      files.Exists(name) ? ReadSmallFile(files, name, text, error) : SmallFile::Unopenable;
  if (read == SmallFile::Unopenable) {
    io.ConsoleWrite("\r\nError: Unable to locate or open " + name + "!\r\n");
    return ConfigOutcome::Missing;
  }
  io.ConsoleWrite(common::Cp("■ Reading ") + name + "\r\n");
  if (read == SmallFile::Unreadable || !ParseConfigJson(text, config, error)) {
    io.ConsoleWrite("\r\nError: " + name + ": " + error + "\r\n");
    return ConfigOutcome::Corrupt;
  }
  return ConfigOutcome::Read;
}

}  // namespace

// When it returns false, config is unchanged. On success it must have run before ReadConfig, which
// picks the file to read by config.kind.
bool ChooseBoardKind(const files::FileAccess& files, common::BoardKindSetting setting,
                     const char* environment, BoardConfig& config) {
  // An empty variable counts as unset. One that names AUTO yields no kind and goes on to the test
  // of the board's files, passing over the BOARD_KIND setting, which is consulted only in the else
  // branch.
  if (environment && *environment) {
    const auto fromEnvironment = common::ParseBoardKindSetting(environment);
    if (!fromEnvironment) return false;
    if (const auto kind = common::KindNamedBy(*fromEnvironment)) {
      config.kind = *kind;
      config.kindReason = std::string(kBoardKindVariable);
      return true;
    }
  } else if (const auto kind = common::KindNamedBy(setting)) {
    config.kind = *kind;
    config.kindReason = "BOARD_KIND";
    return true;
  }
  const bool wwiv5 = files.Exists(kConfigJson);
  config.kind = wwiv5 ? common::BoardKind::Wwiv5 : common::BoardKind::Dos;
  config.kindReason = wwiv5 ? std::string(kConfigJson) : "CONFIG.DAT";
  return true;
}

ConfigOutcome ReadConfig(files::FileAccess& files, common::UserIo& io, std::string_view currentDir,
                         BoardConfig& config) {
  if (config.kind == common::BoardKind::Wwiv5) return ReadConfigJson(files, io, config);
  const int file = files.NextFree();
  if (!files.OpenRead(file, "CONFIG.DAT", files.bufferSize())) {
    io.ConsoleWrite("\r\nError: Unable to locate or open CONFIG.DAT!\r\n");
    return ConfigOutcome::Missing;
  }
  io.ConsoleWrite(common::Cp("■ Reading CONFIG.DAT\r\n"));
  std::vector<uint8_t> bytes(kConfigMinSize);
  size_t got = 0;
  // A run-time error while measuring or reading becomes a count of 0, so it shares the close and
  // the corrupt message with a file that is too short.
  try {
    got =
        files.Length(file) >= kConfigMinSize ? files.Read(file, 1, bytes.data(), bytes.size()) : 0;
  } catch (const common::RunError&) {
    got = 0;
  }
  files.FClose(file);
  if (got < kConfigMinSize) {
    io.ConsoleWrite("\r\nError: CONFIG.DAT appears to be corrupt!\r\n");
    return ConfigOutcome::Corrupt;
  }
  // The fields are assigned only after the full 956 bytes have arrived, so a failed read leaves
  // the directories and node number as they were.
  config.gfilesDir = NormaliseDir(common::CFix(Raw(&bytes[kGfilesOffset], kDirWidth)), currentDir);
  config.dataDir = NormaliseDir(common::CFix(Raw(&bytes[kDataOffset], kDirWidth)), currentDir);
  config.systemNode = common::GetLe16(&bytes[kNodeOffset]);
  return ConfigOutcome::Read;
}

// Record layout: type at byte 0, name in 1 to 16, directory in 17 to 85, node number in 86 and 87,
// low byte first. The remaining 12 of the 100 bytes are not read.
NetworkEntry NetworkEntry::Decode(const uint8_t* p) {
  NetworkEntry e;
  e.type = p[0];
  std::copy_n(p + 1, e.nameField.size(), e.nameField.begin());
  const std::string name = Raw(p + 1, 16);
  // A name that fills all 16 bytes has no NUL; find then returns npos and substr keeps the whole
  // field.
  e.name = name.substr(0, name.find('\0'));
  e.directory = WithSeparator(common::CFix(Raw(p + 17, 69)));
  e.node = common::GetLe16(p + 86);
  return e;
}

// Writes name, not nameField, so bytes that Decode kept from behind the NUL are not carried over.
// The buffer must hold 100 bytes, and those outside the four fields become zero.
void NetworkEntry::Encode(uint8_t* p) const {
  std::fill(p, p + kNetworkRecordSize, uint8_t{0});
  p[0] = type;
  common::PutField(p + 1, name, 16);
  common::PutField(p + 17, directory, 69);
  common::PutLe16(p + 86, node);
}

NetworkEntry NetworkEntry::Make(std::string_view name, std::string_view directory, uint16_t node,
                                uint8_t type) {
  NetworkEntry e;
  e.type = type;
  // Cutting at 15 characters leaves at least one zero byte at the end of the 16-byte field.
  e.name = std::string(name.substr(0, 15));
  std::copy_n(e.name.begin(), e.name.size(), e.nameField.begin());
  e.directory = std::string(directory);
  e.node = node;
  return e;
}

std::string Board::PacketPath(const PacketEntry& p) const {
  // This is plain joining, so the directory must already end in its separator. A network number of
  // 0 or past the table makes Network throw std::out_of_range, which the RunError handlers here do
  // not catch.
  return Network(p.network).directory + p.name;
}

FindPacksOutcome ReadNetworks(files::FileAccess& files, const BoardConfig& config,
                              std::vector<NetworkEntry>& out) {
  std::vector<OtherNetwork> others;
  return ReadNetworkList(files, Notifier(nullptr, false), config, out, others);
}

FindPacksOutcome FindPacks(files::FileAccess& files, common::UserIo& io, const BoardConfig& config,
                           bool onScreen, Board& board) {
  const Notifier say(&io, onScreen);
  board.networks.clear();
  board.notSearched.clear();
  board.packets.clear();
  try {
    const auto outcome = ReadNetworkList(files, say, config, board.networks, board.notSearched);
    if (outcome != FindPacksOutcome::Found) return outcome;
    say.Progress("Searching for packets");
    board.packets = ListPackets(files, board);
    // Tested before sizing, when no file name matched, and again after it, when every match proved
    // too small.
    if (board.packets.empty()) {
      say.NothingFound();
      return FindPacksOutcome::NoPackets;
    }
    SizeAndSort(files, board);
    if (board.packets.empty()) {
      say.NothingFound();
      return FindPacksOutcome::NoPackets;
    }
  } catch (const common::RunError& e) {
    io.ReportError(e.number(), "FindPacks");
    // A failure partway could leave a half-filled table; both lists are emptied so that Failed
    // offers no packets.
    board.networks.clear();
    board.packets.clear();
    return FindPacksOutcome::Failed;
  }
  return FindPacksOutcome::Found;
}

bool RelistPackets(files::FileAccess& files, Board& board) {
  try {
    // The new list is built in a separate Board, and board.packets is replaced only once that list
    // is complete and not empty. The networks are copied in because listing, paths and sort keys
    // look them up by number.
    Board now;
    now.networks = board.networks;
    now.packets = ListPackets(files, now);
    SizeAndSort(files, now);
    if (now.packets.empty()) return false;
    board.packets = std::move(now.packets);
    return true;
  } catch (const common::RunError&) {
    return false;  // the list stays as it was; the next look tells
  }
}

// Stamps are meant to be compared whole: directory times first, then packet sizes in table order.
// Relisting can change the number or order of the entries, so a stamp taken before it does not
// match the new table position by position.
std::vector<int64_t> PacketsStamp(const files::FileAccess& files, const Board& board) {
  std::vector<int64_t> stamp;
  const auto add = [&](const std::string& name, bool size) {
    files::FileId id;
    const bool there = files::IdentityOfPath(files.resolver().Resolve(name), id);
    // A missing directory or packet adds -1 instead of being left out, so the later values keep
    // their places and the disappearance itself shows as a change.
    stamp.push_back(!there ? -1 : size ? id.size : id.mtimeNs);
  };
  const size_t usable = std::min<size_t>(board.networks.size(), kMaxNetworks);
  for (size_t n = 0; n < usable; ++n) add(board.networks[n].directory, false);
  // Directory times do not reveal a packet that grew in place, hence the sizes. The range test
  // passes over entries marked with network 0, for which PacketPath would throw.
  for (const PacketEntry& p : board.packets)
    if (p.network >= 1 && p.network <= usable) add(board.PacketPath(p), true);
  return stamp;
}

}  // namespace torva::board
