/*
 * Replacing a file without a window for a symlink swap.  The new content goes to a work
 * file made new with O_EXCL in the target's directory (a name that exists, a symbolic
 * link included, is never opened), and the program then uses only the descriptor that
 * created it: nothing opens the work file again by name, checks are fstat on that
 * descriptor against lstat of the name, owner and mode are set with fchown and fchmod.
 * Once written the work file is synced and renamed over the target, and the directory
 * is synced.  While it exists the work file is locked (flock), so a later run can tell
 * it from the leftover of a run that was killed, and registered as a WorkFile, so every
 * ending removes it.
 */
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "files/work_files.h"

namespace torva::files {

// Where a path leads through symbolic links: the file the last link names, or, when
// that does not exist, the name a new file would take.  "" for a loop (or 40 links).
std::string FollowLinks(const std::string& hostPath);

// Whether this account may write what a host path leads to, by the rules against names
// that someone else planted: every symbolic link on the way belongs to this user, to root
// or to the owner of what it reaches (the kernel's protected_symlinks rule, in every
// directory); a file of more than one hard link belongs to this user or to the owner
// of its directory.  A dangling link (no file reached) is told apart: it is no new file.
struct PlantedCheck {
  bool allowed = true;
  bool dangling = false;           // a link reaches no file
  std::string link;                // the link (or the hard-linked file) that was refused
  std::string reason;              // "a symbolic link of another user", "a file of several names"
  uint64_t device = 0, inode = 0;  // of the file reached, to check an open against
};
PlantedCheck CheckPlanted(const std::string& hostPath);

// Whether `path` itself (not what a link there names) is the file open on `fd`.
bool NamesFileOf(const std::string& path, int fd);

struct ExclusiveFile {
  int fd = -1;  // < 0 when nothing was made (errno tells why)
  std::string path;
};

// The six characters of the next name to try; empty: random ones.
using NameSource = std::function<std::string()>;

// A new, empty file `directory + prefix + six characters + suffix`, mode 0600, opened
// read-write and close-on-exec; a name that exists (whatever it is) is passed over for
// another.  `directory` is "" or ends in '/'.
ExclusiveFile CreateExclusive(const std::string& directory, std::string_view prefix,
                              std::string_view suffix, const NameSource& names = {});

// Work files of this kind in `directory` that a killed run left behind: files of the
// name pattern that nobody holds locked and that have not changed for `quietSeconds`
// (ten minutes, for work files that may have been named before they were held).
void RemoveDeadWorkFiles(const std::string& directory, std::string_view prefix,
                         std::string_view suffix, int quietSeconds = 600);

// A work file that has no name until what it holds is synced: an
// ending before then leaves nothing.  Made unnamed with O_TMPFILE in its directory, or
// where that cannot be made, under a new name by CreateExclusive (and registered as a
// WorkFile meanwhile); either way used only through the descriptor that made it, and
// held with flock for as long as this object has it, so no one takes it for a dead
// run's.  Removed with the object unless kept.
class StagedFile {
 public:
  StagedFile() = default;
  ~StagedFile();
  StagedFile(const StagedFile&) = delete;
  StagedFile& operator=(const StagedFile&) = delete;

  // `directory` is "" or ends in '/'; false when the file cannot be made.
  bool Create(const std::string& directory, std::string_view prefix, std::string_view suffix);
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }  // "" while it has no name
  // Gives a file made unnamed its name (prefix, six characters of `names`, suffix; a name
  // that exists is passed over) and syncs the directory; throws common::RunError.
  void Name(const NameSource& names);
  // From now on an ending leaves the file; the object still closes it.
  void Keep();
  // Removes the file while its name still holds it, syncs the directory, closes it.
  void Remove();

 private:
  int fd_ = -1;
  std::string directory_, prefix_, suffix_, path_;
  bool keep_ = false;
  WorkFile guard_;
};

// The work file of one replacement; removed unless Commit put it in place.
class SafeReplace {
 public:
  SafeReplace() = default;
  ~SafeReplace() { Discard(); }
  SafeReplace(const SafeReplace&) = delete;
  SafeReplace& operator=(const SafeReplace&) = delete;

  // Makes the work file beside `targetHost` (first removing dead ones of its kind);
  // false (errno set) when it cannot be made.
  bool Begin(const std::string& targetHost, std::string_view prefix, std::string_view suffix,
             const NameSource& names = {});
  bool active() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // The new file takes the old one's place: its permissions and, as far as this user may
  // give them, its owner and group.  Without an old file (nullptr) it gets a new file's
  // permissions (0644 less the umask).
  void TakePlaceOf(const struct stat* old);
  // Syncs the work file and renames it over the target; throws common::RunError, and the
  // target then stays as it was.
  void Commit();
  // Removes the work file (when its name still holds it) and closes it.
  void Discard();

 private:
  int fd_ = -1;
  std::string path_, target_;
  WorkFile guard_;
};

}  // namespace torva::files
