/*
 * Writing a board.  Directories on disk are the lower-case (or, when asked, upper-case)
 * forms of the names the builder was given; the fields inside CONFIG.DAT, NETWORKS.DAT
 * and the JSON files spell them the way the chosen layout's WWIV would.
 */
#include "demo/board_builder.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "board/board.h"
#include "common/errors.h"

namespace torva::demo {

namespace {

constexpr size_t kConfigSize = 5660;  // room for the whole WWIV configuration record

// Changes only the letters A to Z, so digits, dots and bytes above 127 pass through whatever the
// locale.
std::string Cased(std::string_view s, bool upper) {
  std::string out(s);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (!upper && c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Writes exactly width bytes, cutting longer text and filling the rest with NULs. The string must
// already reach offset + width, since nothing here makes it longer.
void PutText(std::string& bytes, size_t offset, std::string_view text, size_t width) {
  for (size_t i = 0; i < width; ++i) bytes[offset + i] = i < text.size() ? text[i] : '\0';
}

// Parents are created as needed, and a directory that already exists is no error, so a board can
// be written over an earlier one.
void MakeDir(const std::string& path) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) throw common::RunError(common::ErrnoToError(ec.value()), "cannot create " + path);
}

// NETWORKS.DAT's type byte of a networks.json type.
uint8_t NetworkTypeByte(std::string_view type) {
  if (type == "ftn") return 1;
  if (type == "internet") return 2;
  if (type == "news") return 3;
  // All other types, unknown names included, share 0.
  return 0;
}

std::string RecordsBytes(const std::vector<board::NodeRecord>& nodes) {
  std::string out;
  for (const auto& n : nodes) {
    const auto b = n.Bytes();
    out.append(reinterpret_cast<const char*>(b.data()), b.size());
  }
  return out;
}

}  // namespace

// Replaces an existing file. Binary mode keeps CR LF pairs and NUL bytes as built on every
// platform.
void WriteHostFile(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) throw common::RunError(common::ErrnoToError(errno), "cannot write " + path);
  const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose stands first so that the file is closed even after a short write; it also reports
  // errors from buffered bytes that are only written out now.
  if (std::fclose(f) != 0 || !ok)
    throw common::RunError(common::ErrnoToError(errno), "cannot write " + path);
}

void BoardNetwork::AddFile(std::string fileName, std::string bytes) {
  files.push_back({std::move(fileName), std::move(bytes)});
}

void BoardNetwork::AddPacket(std::string fileName, const PacketBuilder& packet) {
  AddFile(std::move(fileName), packet.bytes());
}

void BoardNetwork::AddSubs(std::string fileName, const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  AddFile(std::move(fileName), std::move(text));
}

board::NodeRecord MakeNode(uint16_t number, std::string_view phone, std::string_view name,
                           uint8_t group, uint16_t speed, uint16_t flags, uint16_t next,
                           uint16_t hops) {
  board::NodeRecord r;
  r.number = number;
  // The phone is cut to 12 characters and the name to 40; the numbers are taken as given.
  r.phone = std::string(phone.substr(0, 12));
  r.name = std::string(name.substr(0, 40));
  r.group = group;
  r.speed = speed;
  r.flags = flags;
  r.next = next;
  r.hops = hops;
  return r;
}

std::string SubsLine(std::string_view subtype, uint16_t host, std::string_view flags,
                     std::string_view topic) {
  // The head is 20 characters: subtype in 0 to 7, host right-aligned in 8 to 12, flags in 14 to
  // 18, so the topic starts at 20. Host 1 lands at 12, and 65535 just fills its five places. The
  // temporary strings give %s the closing NUL that a string_view may lack.
  char head[32];
  std::snprintf(head, sizeof head, "%-8.8s%5u %-5.5s ", std::string(subtype).c_str(), host,
                std::string(flags).c_str());
  return head + std::string(topic);
}

BoardBuilder::BoardBuilder(BoardOptions options) : options_(std::move(options)) {
  // The Wwiv5 layout overrides the caller's file case and system node, so DiskName gives lower
  // case there whatever was asked.
  if (options_.layout == BoardLayout::Wwiv5) {
    options_.upperCaseFiles = false;
    options_.systemNode = 0;
  }
}

BoardNetwork& BoardBuilder::AddNetwork(std::string name, uint16_t node, std::string dirName) {
  networks_.push_back({std::move(name), node, std::move(dirName), {}, {}});
  // Refers to the stored network, so nodes and files the caller adds through it are what Write
  // puts on disk.
  return networks_.back();
}

std::string BoardBuilder::DiskName(std::string_view name) const {
  return Cased(name, options_.upperCaseFiles);
}

std::string BoardBuilder::DirField(std::string_view dirName, const std::string& boardDir,
                                   bool trailing) const {
  // dosRoot must bring its own closing backslash, as none is added between it and the name.
  if (options_.layout == BoardLayout::DosCopy)
    return options_.dosRoot + Cased(dirName, true) + (trailing ? "\\" : "");
  std::string base;
  if (options_.absolutePaths) {
    // With absolutePaths a board in /srv/demo gives /srv/demo/data/ for DATA, without it data/.
    // The test on the last character avoids a double slash when boardDir already ended in one.
    base = std::filesystem::absolute(boardDir).lexically_normal().string();
    if (base.back() != '/') base += '/';
  }
  return base + Cased(dirName, false) + (trailing ? "/" : "");
}

std::string BoardBuilder::DataDirField(const std::string& boardDir) const {
  return DirField("DATA", boardDir, true);
}

std::string BoardBuilder::GfilesDirField(const std::string& boardDir) const {
  return DirField("GFILES", boardDir, true);
}

std::string BoardBuilder::NetworkDirField(const BoardNetwork& net,
                                          const std::string& boardDir) const {
  const bool trailing = options_.layout == BoardLayout::Wwiv5 || options_.dosTrailingSlash;
  return DirField(net.dirName, boardDir, trailing);
}

std::string BoardBuilder::ConfigBytes(const std::string& boardDir) const {
  std::string bytes(kConfigSize, '\0');
  // Each 81-byte field takes a path of up to 80 characters and its closing NUL; the first ends at
  // 203, right before the second.
  PutText(bytes, 123, GfilesDirField(boardDir), 81);
  PutText(bytes, 204, DataDirField(boardDir), 81);
  // Low byte first: node 300 is stored as 44, then 1.
  bytes[954] = static_cast<char>(options_.systemNode & 0xFF);
  bytes[955] = static_cast<char>(options_.systemNode >> 8);
  return bytes;
}

std::string BoardBuilder::ConfigJson(const std::string& boardDir) const {
  // WWIV 5.9 writes its directories without the final "/".
  const nlohmann::ordered_json config = {{"version", 1},
                                         {"config",
                                          {{"systemname", "TORVA Demo BBS"},
                                           {"gfilesdir", DirField("GFILES", boardDir, false)},
                                           {"datadir", DirField("DATA", boardDir, false)}}}};
  return config.dump(4) + "\n";
}

std::string BoardBuilder::NetworksJson(const std::string& boardDir) const {
  // ordered_json keeps the keys in the order written here instead of sorting them.
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& net : networks_)
    list.push_back({{"type", net.type},
                    {"name", net.name},
                    {"dir", NetworkDirField(net, boardDir)},
                    {"sysnum", net.node}});
  return nlohmann::ordered_json{{"networks", list}}.dump(4) + "\n";
}

std::string BoardBuilder::NetworksBytes(const std::string& boardDir) const {
  std::string out;
  for (const auto& net : networks_) {
    uint8_t rec[board::kNetworkRecordSize];
    board::NetworkEntry::Make(net.name, NetworkDirField(net, boardDir), net.node,
                              NetworkTypeByte(net.type))
        .Encode(rec);
    out.append(reinterpret_cast<const char*>(rec), sizeof rec);
  }
  return out;
}

void BoardBuilder::WriteNetwork(const BoardNetwork& net, const std::string& dir) const {
  MakeDir(dir);
  // Written even when the network has no nodes, as an empty file.
  WriteHostFile(dir + "/" + DiskName("BBSDATA.NET"), RecordsBytes(net.nodes));
  for (const auto& f : net.files) WriteHostFile(dir + "/" + DiskName(f.name), f.bytes);
}

void BoardBuilder::Write(const std::string& boardDir) const {
  // Each directory is made before the files that go into it, because WriteHostFile does not create
  // directories.
  MakeDir(boardDir);
  const std::string data = boardDir + "/" + DiskName("DATA");
  MakeDir(data);
  MakeDir(boardDir + "/" + DiskName("GFILES"));
  const bool wwiv5 = options_.layout == BoardLayout::Wwiv5;
  if (wwiv5)
    WriteHostFile(boardDir + "/config.json", ConfigJson(boardDir));
  else
    WriteHostFile(boardDir + "/" + DiskName("CONFIG.DAT"), ConfigBytes(boardDir));
  // Without networksDat only the first network is written, straight into the data directory; its
  // dirName and the later networks are left out.
  if (options_.networksDat) {
    WriteHostFile(data + "/" + DiskName("NETWORKS.DAT"), NetworksBytes(boardDir));
    if (wwiv5) WriteHostFile(data + "/networks.json", NetworksJson(boardDir));
    for (const auto& net : networks_) WriteNetwork(net, boardDir + "/" + DiskName(net.dirName));
  } else if (!networks_.empty()) {
    WriteNetwork(networks_.front(), data);
  }
  if (!regions_.empty()) WriteHostFile(data + "/" + DiskName("REGIONS.DAT"), regions_);
}

}  // namespace torva::demo
