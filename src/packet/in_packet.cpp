#include "packet/in_packet.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "common/bytes.h"
#include "common/errors.h"
#include "files/in_place.h"

namespace torva::packet {
namespace {

// A marked header's fields, beside main type 65535: "TV", "RW" and the kind.
constexpr uint16_t kMarkMinor = 0x5654;
constexpr uint16_t kMarkMethod = 0x5752;
constexpr char kRecordMagic[8] = {'T', 'O', 'R', 'V', 'A', '-', 'R', 'W'};
constexpr uint32_t kRecordVersion = 1;
constexpr size_t kRecordHashAt = kRecordText - 8;
// Copies and hashes go a window at a time, so the memory they map stays small.
constexpr int64_t kWindow = int64_t{16} << 20;

void Put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t Get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v |= uint64_t{p[i]} << (8 * i);
  return v;
}

uint64_t Mix(uint64_t h, uint64_t w) {
  h ^= w + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
  h *= 0xFF51AFD7ED558CCDull;
  return h ^ (h >> 29);
}

uint64_t HashOfBytes(const uint8_t* p, size_t n) {
  BytesHash h;
  h.Add(p, n);
  return h.Final();
}

int64_t LengthOf(int fd) {
  files::FileId id;
  if (!files::IdentityOf(fd, id)) throw common::RunError(57, "fstat");
  return id.size;
}

bool ReadHeaderAt(int fd, int64_t offset, int64_t length, ItemHeader& h) {
  if (offset < 0 || offset + kItemHeaderSize > length) return false;
  std::array<uint8_t, kItemHeaderSize> raw{};
  files::ReadAt(fd, raw.data(), raw.size(), offset);
  h = ItemHeader::Decode(raw.data());
  return true;
}

bool MarkedAt(int fd, int64_t offset, int64_t length, MarkKind kind, uint32_t id) {
  ItemHeader h;
  Mark m;
  return ReadHeaderAt(fd, offset, length, h) && MarkOf(h, m) && m.kind == kind && m.id == id;
}

void WriteHeader(int fd, int64_t offset, const ItemHeader& h) {
  const auto raw = h.Bytes();
  files::WriteAt(fd, raw.data(), raw.size(), offset);
}

// The length field of a deleted item reaching from `from` to `to`.
int64_t SpanLength(int64_t from, int64_t to) {
  return to - from - kItemHeaderSize;
}

void CopyWindowed(int fd, int64_t from, int64_t to, int64_t count) {
  for (int64_t done = 0; done < count;) {
    const int64_t n = std::min(kWindow, count - done);
    files::CopyRange(fd, from + done, fd, to + done, n);
    files::StartWriteback(fd, to + done, n);  // the sync after it then waits for little
    done += n;
  }
}

}  // namespace

ItemHeader MarkedHeader(const Mark& mark, int64_t length) {
  ItemHeader h;
  h.mainType = kDeletedType;
  h.minorType = kMarkMinor;
  h.method = kMarkMethod;
  h.toSystem = static_cast<uint16_t>(mark.kind);
  const auto at = static_cast<uint64_t>(mark.record);
  h.toUser = static_cast<uint16_t>(at);
  h.fromUser = static_cast<uint16_t>(at >> 16);
  h.fromSystem = static_cast<uint16_t>(at >> 32);
  h.date = mark.id;
  h.length = static_cast<int32_t>(length);
  return h;
}

bool MarkOf(const ItemHeader& h, Mark& mark) {
  if (h.mainType != kDeletedType || h.minorType != kMarkMinor || h.method != kMarkMethod ||
      h.listLength != 0 || h.toSystem < 1 || h.toSystem > 3 || h.length < 0)
    return false;
  mark.kind = static_cast<MarkKind>(h.toSystem);
  mark.id = h.date;
  mark.record = static_cast<int64_t>(uint64_t{h.toUser} | uint64_t{h.fromUser} << 16 |
                                     uint64_t{h.fromSystem} << 32);
  return true;
}

std::array<uint8_t, kRecordText> EncodeRecord(const RewriteRecord& r) {
  std::array<uint8_t, kRecordText> b{};
  std::memcpy(b.data(), kRecordMagic, sizeof kRecordMagic);
  common::PutLe16(&b[8], static_cast<uint16_t>(kRecordVersion));
  Put64(&b[12], r.id);
  Put64(&b[20], static_cast<uint64_t>(r.at));
  Put64(&b[28], static_cast<uint64_t>(r.switchAt));
  Put64(&b[36], static_cast<uint64_t>(r.newBytes));
  Put64(&b[44], r.hash);
  b[52] = r.staged ? 1 : 0;
  Put64(&b[kRecordHashAt], HashOfBytes(b.data(), kRecordHashAt));
  return b;
}

bool DecodeRecord(const uint8_t* b, RewriteRecord& r) {
  if (std::memcmp(b, kRecordMagic, sizeof kRecordMagic) != 0 ||
      common::GetLe16(b + 8) != kRecordVersion ||
      Get64(b + kRecordHashAt) != HashOfBytes(b, kRecordHashAt))
    return false;
  r.id = static_cast<uint32_t>(Get64(b + 12));
  r.at = static_cast<int64_t>(Get64(b + 20));
  r.switchAt = static_cast<int64_t>(Get64(b + 28));
  r.newBytes = static_cast<int64_t>(Get64(b + 36));
  r.hash = Get64(b + 44);
  r.staged = b[52] == 1;
  return r.at > 0 && r.switchAt >= 0 && r.switchAt < r.at && r.newBytes >= 0 &&
         r.switchAt + r.newBytes < r.at;
}

void BytesHash::Block(const uint8_t* p) {
  for (int l = 0; l < 8; ++l) {
    uint64_t w;
    std::memcpy(&w, p + 8 * l, 8);
    lanes_[l] = (lanes_[l] ^ w) * 0x9FB21C651E98DF25ull;
  }
}

void BytesHash::Add(const uint8_t* p, size_t n) {
  total_ += n;
  if (carried_ > 0) {
    const size_t take = std::min(n, sizeof carry_ - carried_);
    std::memcpy(carry_ + carried_, p, take);
    carried_ += take;
    p += take;
    n -= take;
    if (carried_ < sizeof carry_) return;
    Block(carry_);
    carried_ = 0;
  }
  for (; n >= sizeof carry_; p += sizeof carry_, n -= sizeof carry_) Block(p);
  std::memcpy(carry_, p, n);
  carried_ = n;
}

uint64_t BytesHash::Final() const {
  uint64_t h = total_;
  for (uint64_t l : lanes_) h = Mix(h, l ^ (l >> 32));
  uint64_t w = 0;
  for (size_t i = 0; i < carried_; ++i) w |= uint64_t{carry_[i]} << (8 * (i % 8));
  return Mix(Mix(h, w), carried_);
}

void ItemsHash::Add(const uint8_t* p, size_t n) {
  while (n > 0) {
    if (at_ < nextHeader_) {
      const auto raw = static_cast<size_t>(std::min<int64_t>(nextHeader_ - at_, static_cast<int64_t>(n)));
      bytes_.Add(p, raw);
      p += raw;
      n -= raw;
      at_ += static_cast<int64_t>(raw);
      continue;
    }
    const size_t take = std::min(n, sizeof header_ - filled_);
    std::memcpy(header_ + filled_, p, take);
    filled_ += take;
    p += take;
    n -= take;
    at_ += static_cast<int64_t>(take);
    if (filled_ < sizeof header_) continue;
    filled_ = 0;
    const ItemHeader h = ItemHeader::Decode(header_);
    header_[8] = header_[9] = 0;
    bytes_.Add(header_, sizeof header_);
    // Bytes after something that is no header are taken as they are.
    nextHeader_ = h.ItemSize() >= kItemHeaderSize ? at_ - kItemHeaderSize + h.ItemSize()
                                                  : std::numeric_limits<int64_t>::max();
  }
}

uint64_t HashOfItems(int fd, int64_t offset, int64_t count) {
  ItemsHash h;
  for (int64_t done = 0; done < count;) {
    const int64_t n = std::min(kWindow, count - done);
    files::ReadRange(fd, offset + done, n, [&](const uint8_t* p, size_t size) { h.Add(p, size); });
    done += n;
  }
  return h.Final();
}

void SwitchToStaged(int fd, const RewriteRecord& r) {
  const Mark span{MarkKind::Span, r.id, r.at};
  WriteHeader(fd, r.switchAt, MarkedHeader(span, SpanLength(r.switchAt, r.staging())));
  files::SyncFile(fd);
}

namespace {

// Moves count bytes of whole items at `from` down to `to`, inside a deleted item of TORVA's
// that reaches to `end`, where no reader looks: the tail's header after where they will
// end and them but for their first header, synced; their first header at `to`, synced
// (the switch: readers meet them there, then the tail up to `end`).
void MoveInto(int fd, const RewriteRecord& r, int64_t from, int64_t count, int64_t to,
              int64_t end) {
  const Mark tail{MarkKind::Tail, r.id, r.at};
  WriteHeader(fd, to + count, MarkedHeader(tail, SpanLength(to + count, end)));
  CopyWindowed(fd, from + kItemHeaderSize, to + kItemHeaderSize, count - kItemHeaderSize);
  files::SyncFile(fd);
  std::array<uint8_t, kItemHeaderSize> first{};
  files::ReadAt(fd, first.data(), first.size(), from);
  files::WriteAt(fd, first.data(), first.size(), to);
  files::SyncFile(fd);
}

}  // namespace

void MoveDown(int fd, const RewriteRecord& r) {
  MoveInto(fd, r, r.staging(), r.newBytes, r.switchAt, r.end());
}

void CutAfterMove(int fd, const RewriteRecord& r) {
  files::CutTo(fd, r.switchAt + r.newBytes);
  files::SyncFile(fd);
}

namespace {

std::string Finished(const std::string& name) {
  return "Unfinished rewrite of " + name + " completed";
}
std::string Undone(const std::string& name) {
  return "Unfinished rewrite of " + name + " undone: the items it dropped stay deleted";
}
std::string Kept(const std::string& name, const char* why) {
  return "Unfinished rewrite of " + name + " left as deleted items (" + why + ")";
}

// Items another program appended after TORVA's deleted item at x (which ends at e) move
// into it as a rewrite moves its items down, and the file is cut after them.  False when
// they do not fit.
bool FoldAppended(int fd, const RewriteRecord& r, int64_t x, int64_t e, int64_t length) {
  const int64_t appended = length - e;
  if (appended < kItemHeaderSize || appended + kItemHeaderSize > e - x) return false;
  MoveInto(fd, r, e, appended, x, length);
  files::CutTo(fd, x + appended);
  files::SyncFile(fd);
  return true;
}

std::string Appended(const std::string& name, int fd, const RewriteRecord& r, int64_t x,
                     int64_t length, const std::string& done, bool& changed) {
  if (!FoldAppended(fd, r, x, r.end(), length)) return Kept(name, "items were appended after it");
  changed = true;
  return done + "; the items appended since moved down";
}

// Before the switch the record item is the last thing TORVA wrote: cut off, the packet
// is the old one (with the items the rewrite dropped marked, where it got that far).
std::vector<std::string> Undo(int fd, const std::string& name, const RewriteRecord& r,
                              int64_t length, bool& changed) {
  if (length > r.end()) return {Appended(name, fd, r, r.at, length, Undone(name), changed)};
  if (length < r.end()) {
    // The file was never made long enough, so nothing was staged: whatever lies after
    // the record was appended since, and comes back into sight.
    ItemHeader h = MarkedHeader({MarkKind::Record, r.id, r.at}, kRecordText);
    WriteHeader(fd, r.at, h);
    files::SyncFile(fd);
    changed = true;
    if (length > r.at + kRecordItem) return {Kept(name, "items were appended after it")};
  }
  files::CutTo(fd, r.at);
  files::SyncFile(fd);
  changed = true;
  return {Undone(name)};
}

}  // namespace

std::vector<std::string> FinishLeftover(int fd, const std::string& name, const Mark& found,
                                        bool& changed) {
  changed = false;
  const int64_t length = LengthOf(fd);
  RewriteRecord r;
  std::array<uint8_t, kRecordText> raw{};
  if (found.record + kRecordItem > length) return {Kept(name, "its record is cut off")};
  files::ReadAt(fd, raw.data(), raw.size(), found.record + kItemHeaderSize);
  if (!DecodeRecord(raw.data(), r) || r.id != found.id || r.at != found.record)
    return {Kept(name, "its record does not read")};
  if (MarkedAt(fd, r.switchAt, length, MarkKind::Span, r.id)) {
    if (!r.staged || length < r.end() || HashOfItems(fd, r.staging(), r.newBytes) != r.hash)
      return {Kept(name, "the packet changed after it")};
    MoveDown(fd, r);
    changed = true;
    if (length > r.end())
      return {Appended(name, fd, r, r.switchAt + r.newBytes, length, Finished(name), changed)};
    CutAfterMove(fd, r);
    return {Finished(name)};
  }
  if (MarkedAt(fd, r.switchAt + r.newBytes, length, MarkKind::Tail, r.id)) {
    if (length > r.end())
      return {Appended(name, fd, r, r.switchAt + r.newBytes, length, Finished(name), changed)};
    if (length < r.end()) return {Kept(name, "the packet changed after it")};
    CutAfterMove(fd, r);
    changed = true;
    return {Finished(name)};
  }
  if (!MarkedAt(fd, r.at, length, MarkKind::Record, r.id))
    return {Kept(name, "the packet changed after it")};
  return Undo(fd, name, r, length, changed);
}

std::string LeftoverLine(const std::string& name) {
  return name + " holds the deleted items of an unfinished rewrite; the next load that may "
                "write it cleans them up";
}

}  // namespace torva::packet
