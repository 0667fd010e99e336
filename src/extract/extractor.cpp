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

// Texts longer than this are read and written in pieces of kPiece, so an item of any
// length takes little memory.
constexpr int64_t kWholeText = int64_t{1} << 20;
constexpr size_t kPiece = size_t{256} << 10;

// An item whose text is too long to read whole, made and written a piece at a time: the
// head read from the text's first kWholeText bytes, then the body's lines.
class LongItem {
 public:
  enum class Outcome { Written, BadFormat, Whole };

  LongItem(packet::LoadedPacket& packet, OutputFile& out, const RangeHooks& hooks, Scratch& scratch)
      : packet_(packet), out_(out), hooks_(hooks), text_(scratch.text) {
    const packet::CurrentItem& c = packet.current();
    start_ = c.textProperPosition;
    size_ = c.length - (c.textProperPosition - c.textPosition);
  }

  // Whole: the head runs past the bytes read for it, and the text is to be read whole.
  Outcome Write(const ItemFacts& facts, const Options& options) {
    size_ = Readable();
    const std::string head(Piece(0, static_cast<size_t>(std::min(size_, kWholeText))));
    size_t bodyStart = 0;
    if (!HeadFits(facts, head, bodyStart))
      return static_cast<int64_t>(head.size()) == size_ ? Outcome::BadFormat : Outcome::Whole;
    if (options.header) AppendHeader(chunk_, facts, head);
    BodyWriter body(options);
    for (int64_t pos = static_cast<int64_t>(bodyStart); pos < size_;) {
      const std::string_view piece = Piece(pos, kPiece);
      if (piece.empty()) break;
      const size_t whole = WholeLines(piece, pos + static_cast<int64_t>(piece.size()) >= size_);
      if (whole > 0) {
        body.Lines(chunk_, piece.substr(0, whole));
        pos += static_cast<int64_t>(whole);
      } else {
        pos = LongLine(body, pos);
      }
      Emit();
    }
    body.End(chunk_);
    Emit();
    if (hooks_.encode) Encode(true);
    out_.EndItem();
    return Outcome::Written;
  }

 private:
  // Bytes of the text from `from`, at most `count`; fewer at its end.
  std::string_view Piece(int64_t from, size_t count) {
    count = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(count), size_ - from));
    text_.resize(count);
    text_.resize(packet_.ReadBytes(start_ + from, text_.data(), count));
    return text_;
  }
  // The text's length, or less where the file ends first.
  int64_t Readable() {
    if (!Piece(size_ - 1, 1).empty()) return size_;
    int64_t size = 0;
    for (std::string_view p; !(p = Piece(size, kPiece)).empty();)
      size += static_cast<int64_t>(p.size());
    return size;
  }
  // How much of the piece is whole lines: up to the last line end whose LF cannot be in
  // the next piece, or all of it at the end of the text.
  static size_t WholeLines(std::string_view piece, bool last) {
    if (last) return piece.size();
    if (piece.size() < 2) return 0;
    const size_t cr = piece.find_last_of('\r', piece.size() - 2);
    if (cr == std::string_view::npos) return 0;
    return cr + (piece[cr + 1] == '\n' ? 2 : 1);
  }
  // A line longer than a piece from `pos`; where the next line starts.  Plain, it goes
  // out piece by piece; one with something to change in it is read whole.
  int64_t LongLine(BodyWriter& body, int64_t pos) {
    const std::string_view first = Piece(pos, 1);
    bool plain = !first.empty() && BodyWriter::PlainStart(first[0]);
    int64_t end = pos;
    for (;;) {
      const std::string_view piece = Piece(end, kPiece);
      if (piece.empty()) break;
      const size_t cr = piece.find('\r');
      plain = plain && BodyWriter::Plain(piece.substr(0, cr));
      if (cr != std::string_view::npos) {
        end += static_cast<int64_t>(cr);
        break;
      }
      end += static_cast<int64_t>(piece.size());
    }
    int64_t next = end;
    if (end < size_) next += Piece(end, 2) == "\r\n" ? 2 : 1;
    if (!plain) {
      std::string line(Piece(pos, static_cast<size_t>(next - pos)));
      body.Lines(chunk_, line);
      return next;
    }
    for (int64_t at = pos; at < next;) {
      const std::string_view piece =
          Piece(at, static_cast<size_t>(std::min<int64_t>(next - at, kPiece)));
      if (piece.empty()) break;
      body.PlainPiece(chunk_, piece);
      at += static_cast<int64_t>(piece.size());
      Emit();
    }
    return next;
  }
  // What is made so far, into the output (encoded first when asked).
  void Emit() {
    if (hooks_.encode) {
      pending_ += chunk_;
      if (pending_.size() >= kPiece) Encode(false);
    } else {
      out_.ItemBuffer() += chunk_;
      out_.SpillPart();
    }
    chunk_.clear();
  }
  // The pending bytes encoded, but for the CRs at their end, whose LF may come next.
  void Encode(bool last) {
    size_t cut = pending_.size();
    if (!last)
      while (cut > 0 && pending_[cut - 1] == '\r') --cut;
    out_.ItemBuffer() += hooks_.encode(pending_.substr(0, cut));
    pending_.erase(0, cut);
    out_.SpillPart();
  }

  packet::LoadedPacket& packet_;
  OutputFile& out_;
  const RangeHooks& hooks_;
  std::string& text_;
  std::string chunk_, pending_;
  int64_t start_ = 0, size_ = 0;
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
  Options itemOptions = options;
  itemOptions.userColours = packet.boardKind() == common::BoardKind::Wwiv5;
  const packet::CurrentItem& item = packet.current();
  if (item.length - (item.textProperPosition - item.textPosition) > kWholeText &&
      !options.forceLf) {
    switch (LongItem(packet, out, hooks, scratch).Write(scratch.facts, itemOptions)) {
      case LongItem::Outcome::Written:
        return true;
      case LongItem::Outcome::BadFormat:
        if (hooks.badFormat) hooks.badFormat(i);
        return false;
      case LongItem::Outcome::Whole:
        break;
    }
  }
  // Made straight into the output's buffer unless it is to be encoded first.
  std::string& bytes = hooks.encode ? scratch.bytes : out.ItemBuffer();
  const size_t start = hooks.encode ? 0 : bytes.size();
  bytes.resize(start);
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
  written_ = wholeEnd_ = 0;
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
    written_ = wholeEnd_ = old.st_size;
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

void OutputFile::SpillPart() {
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
      if (!writing_.ends.empty()) wholeEnd_ = written_ + static_cast<int64_t>(writing_.ends.back());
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
      wholeEnd_ = written_;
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
  CutToWhole();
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

// Takes off the part of an item that was written before the item failed.
void OutputFile::CutToWhole() {
  if (written_ == wholeEnd_) return;
  try {
    files_.Truncate(file_, wholeEnd_);
    written_ = wholeEnd_;
  } catch (const common::RunError&) {
    // The failure that ended the item is the one to report.
  }
}

void OutputFile::Abandon() {
  if (file_ > 0 && mode_ == WriteMode::Append) {
    filling_.bytes.resize(filling_.ends.empty() ? 0 : filling_.ends.back());
    try {
      Flush();
    } catch (const common::RunError&) {
      // Whole items only stay; the failure was or will be reported by the caller.
    }
    CutToWhole();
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
