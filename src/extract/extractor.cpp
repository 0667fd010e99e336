#include "extract/extractor.h"

#include <sys/stat.h>

#include "common/errors.h"
#include "files/safe_replace.h"
#include "packet/item_header.h"
#include "packet/packet_format.h"

namespace torva::extract {
namespace {

constexpr std::string_view kWorkFilePrefix = "____EXTR-";
constexpr std::string_view kWorkFileSuffix = ".TRV";

std::string_view KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "a special file";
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
                     common::UserIo* log) {
  if (firstBytes.size() < packet::kItemHeaderSize) return false;
  const auto* raw = reinterpret_cast<const uint8_t*>(firstBytes.data());
  packet::ItemHeader header = packet::ItemHeader::Decode(raw);
  if (header.toSystem == 65534 && header.toUser == 65534) return true;
  return packet::Validate(header, 1, fileSize, name, log).valid;
}

OutputFile::~OutputFile() {
  Abandon();
}

OpenOutcome OutputFile::Open(const std::string& path, WriteMode mode) {
  Abandon();
  mode_ = mode;
  written_ = 0;
  refusedKind_ = {};
  const std::string named = files_.resolver().Resolve(path);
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
  if (!files_.FOpen(n, 'B', path, 0, true)) return OpenOutcome::CannotOpen;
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
    if (LooksLikePacket(first, old.st_size, name, &io_)) {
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
  if (mode_ == WriteMode::Overwrite)
    work_.Commit();
  else
    files_.Sync(file_);
  files_.FClose(file_);
  file_ = 0;
}

void OutputFile::Abandon() {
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
