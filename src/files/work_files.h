/*
 * Work files: the paths that must not outlive the process (a loaded packet's index, a
 * rewrite's work file, a batch command's private directory).  Each is registered while
 * it exists; a signal that ends the process without unwinding (a crash, a closed pipe)
 * unlinks what is registered before the signal is raised again.  A handler may only
 * make async-signal-safe calls, so the registry is a fixed table of static slots: the
 * one piece of process-wide state here, written only from the program's one thread.
 * A slot is filled before it is marked used and unmarked before it is reused, so a
 * handler never sees half a path.
 *
 * A file registered with its descriptor is known by its device and inode: it is removed
 * only while its name still holds that file, so the removal needs no open descriptor
 * (the exit path may have closed every file by then) and never takes a stranger's file
 * that was renamed to the name.  Each registration decides whether the end of the run
 * removes it (a file the next run must find stays).
 */
#pragma once

#include <string>

namespace torva::files {

// Registers a host path for the life of the object (or until Forget).
class WorkFile {
 public:
  WorkFile() = default;
  explicit WorkFile(const std::string& hostPath, bool directory = false);
  // The file open on `fd` under `hostPath` (made by this run).
  WorkFile(const std::string& hostPath, int fd);
  ~WorkFile() { Forget(); }
  WorkFile(WorkFile&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  WorkFile& operator=(WorkFile&& other) noexcept;
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;

  // The path no longer needs removing (it was renamed into place or removed already).
  void Forget();
  bool registered() const { return slot_ >= 0; }
  // Whether an ending (a signal, the exit path) removes the file; true from the start.
  void RemoveAtEnd(bool remove);
  // Removes the file now when its name still holds it (or, without a known identity,
  // whatever the name holds) and forgets it.  Async-signal-unsafe only for the table.
  void Remove();

 private:
  int slot_ = -1;  // -1: nothing registered (no room, or forgotten)
};

// The place for indexes that must not land beside the packet: the system's temporary
// directory (TMPDIR), where they are made without a name (FileAccess::CreateUnnamed),
// so that no ending of the process, SIGKILL included, leaves one behind.  Given a
// prefix, making it removes the `prefix-XXXXXX` directories that earlier versions made
// there for their named indexes and that a killed run left (this user's, holding index
// files only, none of which a live run holds).
class PrivateDirectory {
 public:
  // path() is empty when the temporary directory cannot be written.
  explicit PrivateDirectory(const std::string& sweepPrefix = "");
  PrivateDirectory(const PrivateDirectory&) = delete;
  PrivateDirectory& operator=(const PrivateDirectory&) = delete;
  const std::string& path() const { return path_; }  // ends with '/'

 private:
  std::string path_;
};

// Async-signal-safe: unlinks every registered file that is to go at the end, then removes
// every registered directory (empty by then).  Registrations stay, so a second call is
// harmless.  Called by the crash and ending signals and by the exit path.
void UnlinkWorkFiles() noexcept;

// For the program entry points: crash signals (SEGV, BUS, FPE, ILL, ABRT), and the
// ending signals while no one else handles them (INT, TERM, HUP, QUIT), unlink the work
// files and are raised again with their default action; with `closedPipe`, SIGPIPE does
// the same, so a reader that went away ends the process quietly.  SIGXFSZ is ignored: a
// write past a file-size limit then fails with EFBIG, which is reported as a full disk.
void InstallCleanupSignals(bool closedPipe);

}  // namespace torva::files
