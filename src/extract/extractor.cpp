#include "extract/extractor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <span>

#include "common/errors.h"
#include "files/in_place.h"
#include "files/safe_replace.h"
#include "packet/item_header.h"
#include "packet/packet_format.h"

namespace torva::extract {
namespace {

constexpr size_t kBufferSize = 1 << 20;
constexpr std::string_view kWorkFilePrefix = "____EXTR-";
constexpr std::string_view kWorkFileSuffix = ".TRV";

std::string_view KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
}

// The text after a named subtype, into `text` (kept from item to item).
std::string_view ItemText(packet::LoadedPacket& packet, std::string& text) {
  const packet::CurrentItem& c = packet.current();
  const int64_t skip = c.textProperPosition - c.textPosition;
  if (c.length <= skip) return {};
  text.resize(static_cast<size_t>(c.length - skip));
  text.resize(packet.ReadBytes(c.textProperPosition, text.data(), text.size()));
  return text;
}

void SetFacts(ItemFacts& f, const packet::CurrentItem& c, int32_t count) {
  f.number = c.number;
  f.count = count;
  f.mainType = c.mainType;
  f.minorType = c.minorType;
  f.toSystem = c.toSystem;
  f.toUser = c.toUser;
  if (c.mainType == 26)
    f.subtype = c.subtype;
  else
    f.subtype.clear();
}

// The buffers an extraction keeps from item to item, and the facts it fills for each.
struct Scratch {
  std::string text, bytes;
  ItemFacts facts;
};

// Item i: false when it was passed over.
bool ExtractOne(packet::LoadedPacket& packet, OutputFile& out, int32_t i, const Options& options,
                const RangeHooks& hooks, Scratch& scratch) {
  if (!packet.GetItem(i)) return false;
  const packet::CurrentItem& c = packet.current();
  if (!IsExtractable(c.mainType, c.method)) return false;
  if (hooks.confirm) {
    if (!hooks.confirm(i)) return false;
    // What the question drew may have read another item; read this one afresh.
    if (!packet.GetItem(i)) return false;
  }
  SetFacts(scratch.facts, packet.current(), packet.itemCount());
  // Made straight into the output's buffer unless it is to be encoded first.
  std::string& bytes = hooks.encode ? scratch.bytes : out.ItemBuffer();
  const size_t start = hooks.encode ? 0 : bytes.size();
  bytes.resize(start);
  Options itemOptions = options;
  itemOptions.userColours = packet.boardKind() == common::BoardKind::Wwiv5;
  if (!AppendItem(bytes, scratch.facts, ItemText(packet, scratch.text), itemOptions)) {
    bytes.resize(start);
    if (hooks.badFormat) hooks.badFormat(i);
    return false;
  }
  if (hooks.encode)
    out.Write(hooks.encode(bytes));
  else
    out.EndItem();
  return true;
}

}  // namespace

bool LooksLikePacket(std::string_view firstBytes, int64_t fileSize, std::string_view name,
                     common::UserIo* log, common::BoardKind kind) {
  if (firstBytes.size() < packet::kItemHeaderSize) return false;
  const auto* raw = reinterpret_cast<const uint8_t*>(firstBytes.data());
  if (packet::IsCompressedPacket(std::span(raw, firstBytes.size()))) return true;
  packet::ItemHeader header = packet::ItemHeader::Decode(raw);
  return packet::Validate(header, 1, fileSize, name, log, kind).valid;
}

OutputFile::~OutputFile() {
  Abandon();
}

OpenOutcome OutputFile::Open(const std::string& path, WriteMode mode, bool dangling) {
  Abandon();
  mode_ = mode;
  written_ = 0;
  wholeItems_ = 0;
  filling_.Clear();
  refusedKind_ = {};
  refusedLink_.clear();
  const std::string named = files_.resolver().Resolve(path);
  // Mail other users wrote goes through no name someone else planted.
  const files::PlantedCheck planted =
      named.empty() ? files::PlantedCheck{} : files::CheckPlanted(named);
  if (!planted.allowed) {
    refusedLink_ = planted.link + " is " + planted.reason;
    return OpenOutcome::Planted;
  }
  if (planted.dangling && !dangling) return OpenOutcome::Dangling;
  // A link as the target is written through: the file it names is replaced, the link stays.
  targetHost_ = named.empty() ? std::string() : files::FollowLinks(named);
  if (targetHost_.empty()) return OpenOutcome::CannotOpen;
  struct stat old {};
  const bool exists = ::lstat(targetHost_.c_str(), &old) == 0;
  if (exists && !S_ISREG(old.st_mode)) {
    refusedKind_ = KindOf(old.st_mode);
    return OpenOutcome::NotRegular;
  }
  if (exists) {
    const OpenOutcome guard = Guard(path, old);
    if (guard != OpenOutcome::Opened) return guard;
  }
  if (mode == WriteMode::Append && exists) {
    written_ = old.st_size;
    return OpenOutcome::Opened;
  }
  if (file_) files_.FClose(file_);
  file_ = 0;
  mode_ = WriteMode::Overwrite;
  return OpenWorkFile(exists ? &old : nullptr) ? OpenOutcome::Opened : OpenOutcome::CannotOpen;
}

// Opens the existing file for writing and tests its first bytes; when it may be written
// it stays open in file_, and `old` describes what was opened.
OpenOutcome OutputFile::Guard(const std::string& path, struct stat& old) {
  const int n = files_.NextFree();
  if (!files_.OpenUpdate(n, path)) return OpenOutcome::CannotOpen;
  // What the name held when it was looked at may have been swapped since (for a link to
  // someone else's file, say): only the file the target's own name holds is written.
  if (::fstat(files_.Descriptor(n), &old) != 0 || !S_ISREG(old.st_mode)) {
    refusedKind_ = KindOf(old.st_mode);
    files_.FClose(n);
    return OpenOutcome::NotRegular;
  }
  if (!files::NamesFileOf(targetHost_, files_.Descriptor(n))) {
    files_.FClose(n);
    return OpenOutcome::CannotOpen;
  }
  try {
    std::string first(packet::kItemHeaderSize, '\0');
    first.resize(files_.Read(n, 1, first.data(), first.size()));
    const size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (LooksLikePacket(first, old.st_size, name, &io_, kind_)) {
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

bool OutputFile::OpenWorkFile(const struct stat* old) {
  if (!work_.Begin(targetHost_, kWorkFilePrefix, kWorkFileSuffix)) return false;
  const int n = files_.NextFree();
  if (!files_.Adopt(n, work_.fd(), work_.path())) {
    work_.Discard();
    return false;
  }
  file_ = n;
  work_.TakePlaceOf(old);
  return true;
}

void OutputFile::Write(std::string_view bytes) {
  ItemBuffer().append(bytes);
  EndItem();
}

std::string& OutputFile::ItemBuffer() {
  if (file_ <= 0) throw common::RunError(52);
  return filling_.bytes;
}

void OutputFile::EndItem() {
  filling_.ends.push_back(filling_.bytes.size());
  if (filling_.bytes.size() >= kBufferSize) Hand();
}

void OutputFile::Flush() {
  if (file_ <= 0) throw common::RunError(52);
  if (!filling_.bytes.empty()) Hand();
  Wait();
}

void OutputFile::Hand() {
  Wait();
  {
    const std::lock_guard lock(mutex_);
    std::swap(filling_, writing_);
    writerFd_ = files_.Descriptor(file_);
    busy_ = true;
  }
  filling_.Clear();
  if (!writer_.joinable()) writer_ = std::thread([this] { WriterLoop(); });
  changed_.notify_all();
}

void OutputFile::Wait() {
  int error = 0;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    if (writing_.bytes.empty()) return;
    error = writeErrno_;
    writeErrno_ = 0;
    if (error == 0) {
      written_ += static_cast<int64_t>(writing_.bytes.size());
      wholeItems_ += static_cast<int64_t>(writing_.ends.size());
      writing_.Clear();
      return;
    }
  }
  Salvage(error);
}

// The writer's chunk failed: cut back to the last whole item, then keep as many of the
// chunk's items as fit.  The items after it are not written.
void OutputFile::Salvage(int error) {
  size_t start = 0;
  try {
    files_.Truncate(file_, written_);
    for (const size_t end : writing_.ends) {
      files_.Write(file_, written_ + 1, writing_.bytes.data() + start, end - start);
      written_ += static_cast<int64_t>(end - start);
      ++wholeItems_;
      start = end;
    }
  } catch (const common::RunError&) {
    try {
      files_.Truncate(file_, written_);
    } catch (const common::RunError&) {
      // The write's own failure is the one to report.
    }
  }
  writing_.Clear();
  filling_.Clear();
  throw common::RunError(common::ErrnoToError(error));
}

void OutputFile::WriterLoop() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stop_; });
    if (!busy_) return;
    const int fd = writerFd_;
    const char* data = writing_.bytes.data();
    const size_t count = writing_.bytes.size();
    const auto at = static_cast<off_t>(written_);
    lock.unlock();
    int error = 0;
    for (size_t done = 0; done < count;) {
      const ssize_t n = ::pwrite(fd, data + done, count - done, at + static_cast<off_t>(done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = n < 0 ? errno : ENOSPC;
        break;
      }
      done += static_cast<size_t>(n);
    }
    // Starts the disk on what is written, so that the commit's sync has little to wait for.
    if (error == 0) files::StartWriteback(fd, at, static_cast<int64_t>(count));
    lock.lock();
    writeErrno_ = error;
    busy_ = false;
    changed_.notify_all();
  }
}

// After the chunk in hand is written (or has failed; its failure is then not reported).
void OutputFile::StopWriter() {
  if (!writer_.joinable()) return;
  {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !busy_; });
    stop_ = true;
  }
  changed_.notify_all();
  writer_.join();
  stop_ = false;
  writeErrno_ = 0;
  writing_.Clear();
}

void OutputFile::Commit() {
  if (file_ <= 0) throw common::RunError(52);
  Flush();
  StopWriter();
  if (mode_ == WriteMode::Overwrite)
    work_.Commit();
  else
    files_.Sync(file_);
  files_.FClose(file_);
  file_ = 0;
}

void OutputFile::Abandon() {
  if (file_ > 0 && mode_ == WriteMode::Append) {
    try {
      Flush();
    } catch (const common::RunError&) {
      // Whole items only stay; the failure was or will be reported by the caller.
    }
  }
  StopWriter();
  filling_.Clear();
  // The exit path may have closed every numbered file already; the work file is still
  // known by its own descriptor.
  work_.Discard();
  if (file_ > 0) files_.FClose(file_);
  file_ = 0;
}

RangeResult ExtractRange(packet::LoadedPacket& packet, OutputFile& out, int32_t from, int32_t to,
                         const Options& options, const std::string& networkName,
                         const RangeHooks& hooks) {
  RangeResult result;
  const int32_t step = to < from ? -1 : 1;
  const packet::ItemWalk walk(packet);
  const int64_t before = out.wholeItems();
  Scratch scratch;
  scratch.facts.networkName = networkName;
  try {
    for (int32_t i = from;; i += step) {
      packet.io().Tick();
      if (hooks.showItem) hooks.showItem(i);
      if (!hooks.matches || hooks.matches(i))
        if (ExtractOne(packet, out, i, options, hooks, scratch)) ++result.written;
      if (i == to) break;
    }
    // A range's failure is its own, not the next range's or the commit's.
    out.Flush();
  } catch (const common::RunError& e) {
    result.error = e.number();
    result.written = static_cast<int32_t>(out.wholeItems() - before);
  }
  return result;
}

}  // namespace torva::extract
