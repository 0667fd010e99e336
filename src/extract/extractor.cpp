#include "extract/extractor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "common/errors.h"
#include "packet/item_header.h"
#include "packet/packet_format.h"

namespace torva::extract {
namespace {

constexpr const char* kWorkFilePrefix = "____EXTR-";
constexpr const char* kWorkFileSuffix = ".TRV";

std::string DirectoryOf(const std::string& host) {
  const size_t slash = host.rfind('/');
  return slash == std::string::npos ? std::string() : host.substr(0, slash + 1);
}

// A new work file of a unique name beside the target; "" when it cannot be made.
std::string MakeWorkFile(const std::string& targetHost) {
  std::string path = DirectoryOf(targetHost) + kWorkFilePrefix + "XXXXXX" + kWorkFileSuffix;
  const int fd =
      ::mkostemps(path.data(), static_cast<int>(std::strlen(kWorkFileSuffix)), O_CLOEXEC);
  if (fd < 0) return {};
  ::close(fd);
  return path;
}

bool IsDirectory(const std::string& host) {
  struct stat st {};
  return !host.empty() && ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The new file takes the old one's place, so it keeps the old one's permissions and, as
// far as this user may give them, its owner and group.  A file that was not there gets
// the permissions of any new file (the work file was made private).
void TakePlaceOf(const std::string& oldHost, int newFd) {
  struct stat st {};
  if (newFd < 0) return;
  if (::stat(oldHost.c_str(), &st) != 0) {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(newFd, 0644 & ~mask);
    return;
  }
  if (::fchown(newFd, st.st_uid, st.st_gid) != 0 &&
      ::fchown(newFd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Not ours to give; the file keeps this user's owner and group.
  }
  ::fchmod(newFd, st.st_mode & 07777);
}

std::string ItemText(packet::LoadedPacket& packet) {
  const packet::CurrentItem& c = packet.current();
  const int64_t skip = c.textProperPosition - c.textPosition;
  if (c.length <= skip) return {};
  std::string text(static_cast<size_t>(c.length - skip), '\0');
  text.resize(packet.ReadBytes(c.textProperPosition, text.data(), text.size()));
  return text;
}

ItemFacts FactsOf(const packet::CurrentItem& c, int32_t count, const std::string& networkName) {
  ItemFacts f;
  f.number = c.number;
  f.count = count;
  f.mainType = c.mainType;
  f.minorType = c.minorType;
  f.toSystem = c.toSystem;
  f.toUser = c.toUser;
  if (c.mainType == 26) f.subtype = c.subtype;
  f.networkName = networkName;
  return f;
}

// Item i: false when it was passed over.
bool ExtractOne(packet::LoadedPacket& packet, OutputFile& out, int32_t i, const Options& options,
                const std::string& networkName, const RangeHooks& hooks) {
  if (!packet.GetItem(i)) return false;
  const packet::CurrentItem& c = packet.current();
  if (!IsExtractable(c.mainType, c.method)) return false;
  if (hooks.confirm) {
    if (!hooks.confirm(i)) return false;
    // What the question drew may have read another item; read this one afresh.
    if (!packet.GetItem(i)) return false;
  }
  const ItemFacts facts = FactsOf(packet.current(), packet.itemCount(), networkName);
  std::optional<std::string> bytes = FormatItem(facts, ItemText(packet), options);
  if (!bytes) {
    if (hooks.badFormat) hooks.badFormat(i);
    return false;
  }
  out.Write(hooks.encode ? hooks.encode(std::move(*bytes)) : *bytes);
  return true;
}

}  // namespace

bool LooksLikePacket(std::string_view firstBytes, int64_t fileSize, std::string_view name,
                     common::UserIo* log, common::BoardKind kind) {
  if (firstBytes.size() < packet::kItemHeaderSize) return false;
  const auto* raw = reinterpret_cast<const uint8_t*>(firstBytes.data());
  packet::ItemHeader header = packet::ItemHeader::Decode(raw);
  if (header.toSystem == 65534 && header.toUser == 65534) return true;
  return packet::Validate(header, 1, fileSize, name, log, kind).valid;
}

OutputFile::~OutputFile() {
  Abandon();
}

OpenOutcome OutputFile::Open(const std::string& path, WriteMode mode) {
  Abandon();
  mode_ = mode;
  written_ = 0;
  targetHost_ = files_.resolver().Resolve(path);
  if (targetHost_.empty() || IsDirectory(targetHost_)) return OpenOutcome::CannotOpen;
  const bool exists = files_.Exists(path);
  if (exists) {
    const OpenOutcome guard = Guard(path);
    if (guard != OpenOutcome::Opened) return guard;
  }
  if (mode == WriteMode::Append && exists) {
    try {
      written_ = files_.Length(file_);
    } catch (const common::RunError&) {
      Abandon();
      return OpenOutcome::CannotOpen;
    }
    return OpenOutcome::Opened;
  }
  if (file_) files_.FClose(file_);
  file_ = 0;
  mode_ = WriteMode::Overwrite;
  return OpenWorkFile(targetHost_) ? OpenOutcome::Opened : OpenOutcome::CannotOpen;
}

// Opens the existing file for writing and tests its first bytes; when it may be written
// it stays open in file_.
OpenOutcome OutputFile::Guard(const std::string& path) {
  const int n = files_.NextFree();
  if (!files_.FOpen(n, 'B', path, 0, true)) return OpenOutcome::CannotOpen;
  try {
    std::string first(packet::kItemHeaderSize, '\0');
    first.resize(files_.Read(n, 1, first.data(), first.size()));
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (LooksLikePacket(first, files_.Length(n), name, &io_, kind_)) {
      files_.FClose(n);
      return OpenOutcome::IsPacket;
    }
  } catch (const common::RunError&) {
    files_.FClose(n);
    return OpenOutcome::CannotOpen;
  }
  file_ = n;
  return OpenOutcome::Opened;
}

bool OutputFile::OpenWorkFile(const std::string& targetHost) {
  const std::string host = MakeWorkFile(targetHost);
  if (host.empty()) return false;
  workGuard_ = files::WorkFile(host);
  const int n = files_.NextFree();
  if (!files_.FOpen(n, 'B', host, 0, true)) {
    ::unlink(host.c_str());
    workGuard_.Forget();
    return false;
  }
  file_ = n;
  workHost_ = host;
  TakePlaceOf(targetHost, files_.Descriptor(n));
  return true;
}

void OutputFile::Write(std::string_view bytes) {
  if (file_ <= 0) throw common::RunError(52);
  try {
    files_.Write(file_, written_ + 1, bytes.data(), bytes.size());
  } catch (const common::RunError&) {
    try {
      files_.Truncate(file_, written_);
    } catch (const common::RunError&) {
      // The write's own failure is the one to report.
    }
    throw;
  }
  written_ += static_cast<int64_t>(bytes.size());
}

void OutputFile::Commit() {
  if (file_ <= 0) throw common::RunError(52);
  files_.Sync(file_);
  if (mode_ == WriteMode::Overwrite) {
    // Another program may have replaced our work file under its name; renaming that would
    // put a stranger's file in place of the old one.
    if (!files::NamesOpenFile(workHost_, files_.Descriptor(file_)))
      throw common::RunError(55, "work file taken by another program");
    if (::rename(workHost_.c_str(), targetHost_.c_str()) != 0)
      throw common::RunError(common::ErrnoToError(errno), "rename");
    files::SyncDirectoryOf(targetHost_);
    workGuard_.Forget();
    workHost_.clear();
  }
  files_.FClose(file_);
  file_ = 0;
}

void OutputFile::Abandon() {
  if (file_ <= 0) {
    file_ = 0;
    return;
  }
  if (mode_ == WriteMode::Overwrite && !workHost_.empty()) {
    const bool ours = files::NamesOpenFile(workHost_, files_.Descriptor(file_));
    files_.FClose(file_);
    if (ours) ::unlink(workHost_.c_str());
    workGuard_.Forget();
  } else {
    files_.FClose(file_);
  }
  workHost_.clear();
  file_ = 0;
}

RangeResult ExtractRange(packet::LoadedPacket& packet, OutputFile& out, int32_t from, int32_t to,
                         const Options& options, const std::string& networkName,
                         const RangeHooks& hooks) {
  RangeResult result;
  const int32_t step = to < from ? -1 : 1;
  try {
    for (int32_t i = from;; i += step) {
      packet.io().Tick();
      if (hooks.showItem) hooks.showItem(i);
      if (!hooks.matches || hooks.matches(i))
        if (ExtractOne(packet, out, i, options, networkName, hooks)) ++result.written;
      if (i == to) break;
    }
  } catch (const common::RunError& e) {
    result.error = e.number();
  }
  return result;
}

}  // namespace torva::extract
