/*
 * Path resolution and DOS wildcards.  A name is split into components after backslashes
 * become slashes; each component is looked up in the directory reached so far, first
 * exactly, then case-insensitively (ASCII folding, the first match in byte order), and a
 * component that is not there is kept as given together with everything after it, so
 * that a file about to be created keeps the name the program chose.  A name holding a
 * NUL resolves to the empty path, which names no file.
 */
#include "files/path_resolver.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

namespace torva::files {

namespace {

char Fold(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool PathExists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

bool IsDirectory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::vector<std::string> Entries(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* e = ::readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<std::string> Split(std::string_view path) {
  std::vector<std::string> parts;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string_view::npos) end = path.size();
    if (end > start) parts.emplace_back(path.substr(start, end - start));
    start = end + 1;
  }
  return parts;
}

std::string Join(const std::string& base, const std::string& name) {
  if (base.empty()) return name;
  if (base.back() == '/') return base + name;
  return base + "/" + name;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// DOS rule for one part (name or extension): "*" ends the match, "?" is any character
// or none once the name has run out.
bool MatchPart(std::string_view pattern, std::string_view name) {
  for (size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    if (c == '*') return true;
    if (i >= name.size()) {
      if (c == '?') continue;
      return false;
    }
    if (c != '?' && Fold(c) != Fold(name[i])) return false;
  }
  return name.size() <= pattern.size();
}

std::pair<std::string_view, std::string_view> SplitExtension(std::string_view name) {
  const size_t dot = name.find_last_of('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

std::string FoldedName(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = Fold(c);
  return out;
}

}  // namespace

// Copies of a resolver share one cache; the lock keeps that safe.
struct PathResolver::NameCache {
  static constexpr size_t kMaxDirs = 256;
  std::mutex mu;
  std::map<std::string, std::map<std::string, std::string>> dirs;  // dir -> folded -> name
};

PathResolver::PathResolver(std::string boardDir)
    : boardDir_(std::move(boardDir)), cache_(std::make_shared<NameCache>()) {
  if (boardDir_.empty()) boardDir_ = ".";
}

void PathResolver::MapDrive(char letter, std::string hostDir) {
  drives_[static_cast<char>(std::toupper(static_cast<unsigned char>(letter)))] = std::move(hostDir);
}

void PathResolver::LoadDriveMapFromEnvironment() {
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    const std::string key = std::string("TORVA_DRIVE_") + letter;
    if (const char* value = std::getenv(key.c_str()); value != nullptr && *value != '\0')
      MapDrive(letter, value);
  }
}

// The name of `part` inside `dir` as it exists on disk, or empty when there is none.
// Among case-insensitive matches the first in byte order wins.  A cached name is used
// only while it still exists; otherwise the directory is read again.
std::string PathResolver::MatchComponent(const std::string& dir, const std::string& part) const {
  if (part == "." || part == ".." || PathExists(Join(dir, part))) return part;
  const std::string folded = FoldedName(part);
  std::lock_guard lock(cache_->mu);
  auto& dirs = cache_->dirs;
  if (auto it = dirs.find(dir); it != dirs.end()) {
    if (auto hit = it->second.find(folded);
        hit != it->second.end() && PathExists(Join(dir, hit->second)))
      return hit->second;
  }
  if (dirs.size() >= NameCache::kMaxDirs) dirs.clear();
  auto& names = dirs[dir];
  names.clear();
  for (auto& entry : Entries(dir)) names.emplace(FoldedName(entry), std::move(entry));
  const auto hit = names.find(folded);
  return hit == names.end() ? std::string() : hit->second;
}

// Follows `parts` from `base`, matching case-insensitively while the path exists.
PathResolver::Walk PathResolver::WalkFrom(const std::string& base,
                                          const std::vector<std::string>& parts) const {
  Walk w{base, true};
  for (const auto& part : parts) {
    std::string found = w.exists ? MatchComponent(w.path, part) : std::string();
    if (found.empty()) {
      w.exists = false;
      found = part;
    }
    w.path = Join(w.path, found);
  }
  return w;
}

std::string PathResolver::Relative(const std::vector<std::string>& parts) const {
  const std::string base = boardDir_ == "." ? std::string() : boardDir_;
  return WalkFrom(base, parts).path;
}

// A rooted DOS path without a mapping: as it stands, then with leading components
// dropped under the board directory.  The first existing candidate wins; otherwise the
// first under the board whose directory exists, so that a new file lands where the
// board keeps its kind.
std::string PathResolver::Unmapped(const std::vector<std::string>& parts) const {
  std::vector<Walk> candidates{WalkFrom("/", parts)};
  if (candidates.back().exists) return candidates.back().path;
  const std::string base = boardDir_ == "." ? std::string() : boardDir_;
  for (size_t drop = 0; drop < parts.size(); ++drop) {
    const std::vector<std::string> rest(parts.begin() + static_cast<long>(drop), parts.end());
    candidates.push_back(WalkFrom(base, rest));
    if (candidates.back().exists) return candidates.back().path;
  }
  for (size_t i = 1; i < candidates.size(); ++i)
    if (IsDirectory(ParentOf(candidates[i].path))) return candidates[i].path;
  return candidates.back().path;
}

std::string PathResolver::Resolve(std::string_view name) const {
  if (name.find('\0') != std::string_view::npos) return {};
  std::string path(name);
  const bool dos = path.find('\\') != std::string::npos;
  std::replace(path.begin(), path.end(), '\\', '/');
  const bool trailing = !path.empty() && path.back() == '/';
  std::string out;
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]))) {
    const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(path[0])));
    const auto parts = Split(std::string_view(path).substr(2));
    const bool rooted = path.size() > 2 && path[2] == '/';
    if (auto it = drives_.find(letter); it != drives_.end())
      out = WalkFrom(it->second, parts).path;
    else
      out = rooted ? Unmapped(parts) : Relative(parts);
  } else if (!path.empty() && path[0] == '/') {
    const auto parts = Split(path);
    const Walk w = WalkFrom("/", parts);
    out = (w.exists || !dos) ? w.path : Unmapped(parts);
  } else {
    out = Relative(Split(path));
  }
  if (out.empty()) out = boardDir_;
  if (trailing && out.back() != '/') out += '/';
  return out;
}

std::vector<std::string> PathResolver::List(std::string_view directory,
                                            std::string_view pattern) const {
  std::string dir = directory.empty() ? boardDir_ : Resolve(directory);
  if (dir.empty()) return {};
  std::vector<std::string> out;
  // As DOS's search for normal files, directories are not listed.
  for (auto& entry : Entries(dir))
    if (DosMatch(pattern, entry) && !IsDirectory(Join(dir, entry))) out.push_back(std::move(entry));
  return out;
}

bool DosMatch(std::string_view pattern, std::string_view name) {
  if (pattern.find('\0') != std::string_view::npos) return false;
  const auto [pname, pext] = SplitExtension(pattern);
  const auto [nname, next] = SplitExtension(name);
  return MatchPart(pname, nname) && MatchPart(pext, next);
}

}  // namespace torva::files
