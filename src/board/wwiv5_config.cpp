/*
 * config.json and networks.json, read with the JSON library.  Their messages name the file
 * and what is wrong in it; the parser's own position ("at line 3, column 5") is kept.
 * Nothing of the file's text reaches a message unfiltered, since it may hold any byte.
 */
#include "board/wwiv5_config.h"

#include <nlohmann/json.hpp>

#include "common/errors.h"

namespace torva::board {

namespace {

using json = nlohmann::json;

constexpr int64_t kMaxJsonSize = 16 << 20;  // far above any real board's file

// The library's message without its "[json.exception...] " tag, printable bytes only.
std::string Reason(const json::exception& e) {
  std::string_view what = e.what();
  if (what.starts_with("[json.exception.")) {
    const size_t close = what.find("] ");
    if (close != std::string_view::npos) what.remove_prefix(close + 2);
  }
  std::string out;
  for (const char c : what) {
    const auto b = static_cast<unsigned char>(c);
    out += b >= 0x20 && b < 0x7F ? c : '?';
  }
  return out;
}

// Turns the library's exceptions into a bool and a message. When the parse throws, the assignment
// never happens and `out` keeps its old value.
bool Parse(std::string_view text, json& out, std::string& error) {
  try {
    out = json::parse(text);
    return true;
  } catch (const json::exception& e) {
    error = Reason(e);
    return false;
  }
}

// A text member of `object`; false with `error` when it is missing or not a text.
bool Text(const json& object, const char* key, const std::string& where, std::string& out,
          std::string& error) {
  const auto it = object.find(key);
  // A JSON null counts as present, so it is reported as "is not a text" and not as missing.
  if (it == object.end() || !it->is_string()) {
    error = where + key + (it == object.end() ? " is missing" : " is not a text");
    return false;
  }
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::string Wwiv5Dir(std::string_view dir) {
  // A backslash anywhere marks a Windows path. A colon in second place does so too, unless
  // IsPosixPath claims the path.
  const bool windows = dir.find('\\') != std::string_view::npos ||
                       (dir.size() >= 2 && dir[1] == ':' && !IsPosixPath(dir));
  if (windows) return WithSeparator(dir);
  std::string out(dir);
  // "data" becomes "data/" and "data/" stays as it is. An empty path stays empty, because adding
  // "/" would turn it into the root directory.
  if (!out.empty() && out.back() != '/') out += '/';
  return out;
}

bool ParseConfigJson(std::string_view text, BoardConfig& config, std::string& error) {
  json root;
  if (!Parse(text, root, error)) return false;
  const auto it = root.is_object() ? root.find("config") : root.end();
  if (it == root.end() || !it->is_object()) {
    error = "no \"config\" object";
    return false;
  }
  std::string data, gfiles;
  if (!Text(*it, "datadir", "config.", data, error) ||
      !Text(*it, "gfilesdir", "config.", gfiles, error))
    return false;
  // Set only after both texts were found, so a failed parse leaves `config` untouched.
  config.dataDir = Wwiv5Dir(data);
  config.gfilesDir = Wwiv5Dir(gfiles);
  config.systemNode = 0;  // each network has its own
  return true;
}

bool ParseNetworksJson(std::string_view text, std::vector<NetworkEntry>& searched,
                       std::vector<OtherNetwork>& others, std::string& error) {
  json root;
  if (!Parse(text, root, error)) return false;
  const auto list = root.is_object() ? root.find("networks") : root.end();
  if (list == root.end() || !list->is_array()) {
    error = "no \"networks\" list";
    return false;
  }
  for (size_t i = 0; i < list->size(); ++i) {
    const json& n = (*list)[i];
    const std::string where = "network " + std::to_string(i + 1) + ": ";
    if (!n.is_object()) {
      error = where + "not an object";
      return false;
    }
    std::string type, name, dir;
    if (!Text(n, "type", where, type, error) || !Text(n, "name", where, name, error) ||
        !Text(n, "dir", where, dir, error))
      return false;
    // An FTN network's directory also holds WWIV packets: the mail WWIV's FTN program
    // imported (local.net) and the mail waiting for export (s32765.net).
    if (type != "wwivnet" && type != "ftn") {
      others.push_back({name, type, Wwiv5Dir(dir)});
      continue;
    }
    const auto node = n.find("sysnum");
    const bool none = node == n.end() && type == "ftn";  // its node is an FTN address
    if (!none && (node == n.end() || !node->is_number_integer() || node->get<int64_t>() < 0 ||
                  node->get<int64_t>() > 65535)) {
      error = where + "sysnum is not a node number (0..65535)";
      return false;
    }
    NetworkEntry entry = NetworkEntry::Make(
        name, Wwiv5Dir(dir), none ? uint16_t{0} : static_cast<uint16_t>(node->get<int64_t>()));
    entry.typeName = type;
    searched.push_back(std::move(entry));
  }
  return true;
}

SmallFile ReadSmallFile(files::FileAccess& files, const std::string& name, std::string& text,
                        std::string& error) {
  const int file = files.NextFree();
  if (!files.OpenRead(file, name, files.bufferSize())) return SmallFile::Unopenable;
  bool ok = false;
  try {
    const int64_t size = files.Length(file);
    if (size > kMaxJsonSize) {
      error = "is larger than 16 MiB";
    } else {
      text.assign(static_cast<size_t>(size), '\0');
      ok = size == 0 ||
           files.Read(file, 1, reinterpret_cast<uint8_t*>(text.data()), text.size()) == text.size();
      if (!ok) error = "could not be read whole";
    }
  } catch (const common::RunError& e) {
    error = "could not be read (error " + std::to_string(e.number()) + ")";
    ok = false;
  }
  files.FClose(file);
  return ok ? SmallFile::Read : SmallFile::Unreadable;
}

}  // namespace torva::board
