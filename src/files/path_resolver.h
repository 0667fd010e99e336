/*
 * PathResolver turns the paths found in WWIV's files into host paths.  They are DOS
 * paths ("C:\WWIV\NET\") on a board copied from DOS, or relative ("data/") and absolute
 * POSIX paths on a board that runs on Linux.  Backslashes become slashes; a drive letter
 * is mapped by the environment setting TORVA_DRIVE_<letter> (a host directory), or,
 * without one, the path is tried as it stands and then with leading components dropped,
 * relative to the board directory; each component is matched case-insensitively when
 * the exact name does not exist.  Components that do not exist yet (a file about to be
 * created) are kept as given.
 */
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace torva::files {

class PathResolver {
 public:
  // boardDir: the board's main directory (the current directory of the program).
  explicit PathResolver(std::string boardDir = ".");
  // Drive letter (upper case) to host directory; read from TORVA_DRIVE_<letter>.
  void MapDrive(char letter, std::string hostDir);
  void LoadDriveMapFromEnvironment();

  const std::string& boardDir() const { return boardDir_; }
  std::string Resolve(std::string_view name) const;
  // Names (not paths) of the directory's files (not directories) that match a DOS
  // wildcard pattern, sorted by byte order.  An unreadable or missing directory gives an
  // empty list.
  std::vector<std::string> List(std::string_view directory, std::string_view pattern) const;

 private:
  struct Walk {
    std::string path;
    bool exists = true;
  };
  // Directory listings by folded name; an entry is trusted only after lstat confirms it.
  struct NameCache;

  Walk WalkFrom(const std::string& base, const std::vector<std::string>& parts) const;
  std::string MatchComponent(const std::string& dir, const std::string& part) const;
  std::string Relative(const std::vector<std::string>& parts) const;
  std::string Unmapped(const std::vector<std::string>& parts) const;

  std::string boardDir_;
  std::map<char, std::string> drives_;
  std::shared_ptr<NameCache> cache_;
};

// DOS wildcard match of an 8.3-style pattern against a file name, case-insensitive:
// "*" runs to the end of the name or extension part, "?" is any one character (or none
// at the end of a part), as DOS does it.
bool DosMatch(std::string_view pattern, std::string_view name);

}  // namespace torva::files
