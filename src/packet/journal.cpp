#include "packet/journal.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <functional>
#include <random>
#include <string_view>

#include "common/bytes.h"
#include "common/errors.h"
#include "files/file_access.h"
#include "files/in_place.h"
#include "files/safe_replace.h"

namespace torva::packet {
namespace {

// Journals of the version before this one held all the new bytes after a block of header.
constexpr char kMagicWhole[8] = {'T', 'O', 'R', 'V', 'A', 'J', 'N', '1'};
constexpr char kMagic[8] = {'T', 'O', 'R', 'V', 'A', 'J', 'N', '2'};
constexpr char kCheckMagic[8] = {'T', 'O', 'R', 'V', 'A', 'C', 'K', '2'};
constexpr size_t kBlock = 4096;
constexpr size_t kHashAt = kBlock - 8;  // the header's own hash ends the block
constexpr int64_t kCheckAt = 4096, kCheckSlot = 512, kCheckSize = 32;
constexpr size_t kPieceSize = 32;
constexpr int64_t kStepChunk = int64_t{8} << 20;
constexpr size_t kMaxName = 255;

void Put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint64_t Get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

// Eight bytes a step: fast enough to hash a large tail at copy speed, and strong enough
// to tell old bytes from other bytes.
struct Hasher {
  uint64_t h = 0x9E3779B97F4A7C15ull;
  void Add(const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t w;
      std::memcpy(&w, p + i, 8);
      Mix(w);
    }
    uint64_t w = 0;
    for (size_t k = 0; i < n; ++i, ++k) w |= uint64_t{p[i]} << (8 * k);
    if (n % 8 != 0) Mix(w);
  }
  void Mix(uint64_t w) {
    h ^= w + 0x632BE59BD9B4E019ull + (h << 6) + (h >> 2);
    h *= 0xFF51AFD7ED558CCDull;
    h ^= h >> 29;
  }
  uint64_t Final(uint64_t length) {
    Mix(length);
    return h;
  }
};

// Four of those side by side, for the bytes a cut removes (often a tenth of a large
// packet): the lanes do not wait on each other.
struct WideHasher {
  Hasher lanes[4];
  void Add(const uint8_t* p, size_t n) {
    size_t i = 0;
    for (; i + 32 <= n; i += 32)
      for (int l = 0; l < 4; ++l) {
        uint64_t w;
        std::memcpy(&w, p + i + 8 * l, 8);
        lanes[l].Mix(w);
      }
    // What is left over (less than 32 bytes) goes to the first lane; Add is called with
    // whole multiples of 32 until the last call.
    lanes[0].Add(p + i, n - i);
  }
  uint64_t Final(uint64_t length) {
    Hasher all;
    for (Hasher& l : lanes) all.Mix(l.h);
    return all.Final(length);
  }
};

// A journal as found or made: where its staged bytes start, its pieces, its checkpoint.
struct Plan {
  int fd = -1;
  int64_t dataOffset = kJournalDataOffset;
  JournalHeader h;
  std::vector<JournalPiece> pieces;
  int64_t done = 0;
  uint64_t sequence = 0;
  bool checkpoints = true;  // the earlier journals had no room for them, nor needed it
};

std::array<uint8_t, kBlock> EncodeHeader(const JournalHeader& h, uint64_t pieceCount,
                                         uint64_t tableHash) {
  std::array<uint8_t, kBlock> b{};
  std::memcpy(b.data(), kMagic, 8);
  Put64(&b[8], h.device);
  Put64(&b[16], h.inode);
  Put64(&b[24], static_cast<uint64_t>(h.start));
  Put64(&b[32], static_cast<uint64_t>(h.newLength));
  Put64(&b[40], static_cast<uint64_t>(h.oldLength));
  Put64(&b[48], h.tailHash);
  const size_t n = std::min(h.name.size(), kMaxName);
  common::PutLe16(&b[56], static_cast<uint16_t>(n));
  std::memcpy(&b[58], h.name.data(), n);
  Put64(&b[320], static_cast<uint64_t>(h.staged));
  Put64(&b[328], pieceCount);
  Put64(&b[336], tableHash);
  Hasher hash;
  hash.Add(b.data(), kHashAt);
  Put64(&b[kHashAt], hash.Final(kHashAt));
  return b;
}

std::vector<uint8_t> EncodePieces(const std::vector<JournalPiece>& pieces) {
  std::vector<uint8_t> table(pieces.size() * kPieceSize);
  for (size_t i = 0; i < pieces.size(); ++i) {
    uint8_t* p = &table[i * kPieceSize];
    Put64(p, static_cast<uint64_t>(pieces[i].source));
    Put64(p + 8, static_cast<uint64_t>(pieces[i].destination));
    Put64(p + 16, static_cast<uint64_t>(pieces[i].length));
    Put64(p + 24, pieces[i].staged ? 1 : 0);
  }
  return table;
}

uint64_t HashOf(const std::vector<uint8_t>& bytes) {
  Hasher hash;
  hash.Add(bytes.data(), bytes.size());
  return hash.Final(bytes.size());
}

// The header alone: enough to tell whose journal it is.  pieceCount and tableHash are
// those of a current journal; an earlier one has a single staged piece.
bool DecodeHeader(int fd, JournalHeader& h, Plan* plan = nullptr, uint64_t* pieceCount = nullptr,
                  uint64_t* tableHash = nullptr) {
  std::array<uint8_t, kBlock> b{};
  try {
    files::ReadAt(fd, b.data(), b.size(), 0);
  } catch (const common::RunError&) {
    return false;
  }
  Hasher hash;
  hash.Add(b.data(), kHashAt);
  const bool whole = std::memcmp(b.data(), kMagicWhole, 8) == 0;
  if ((!whole && std::memcmp(b.data(), kMagic, 8) != 0) ||
      Get64(&b[kHashAt]) != hash.Final(kHashAt))
    return false;
  h.device = Get64(&b[8]);
  h.inode = Get64(&b[16]);
  h.start = static_cast<int64_t>(Get64(&b[24]));
  h.newLength = static_cast<int64_t>(Get64(&b[32]));
  h.oldLength = static_cast<int64_t>(Get64(&b[40]));
  h.tailHash = Get64(&b[48]);
  const size_t n = std::min<size_t>(common::GetLe16(&b[56]), kMaxName);
  h.name.assign(reinterpret_cast<const char*>(&b[58]), n);
  h.staged = whole ? h.newLength - h.start : static_cast<int64_t>(Get64(&b[320]));
  if (plan) {
    plan->dataOffset = whole ? int64_t{4096} : kJournalDataOffset;
    plan->checkpoints = !whole;
  }
  if (pieceCount) *pieceCount = whole ? 0 : Get64(&b[328]);
  if (tableHash) *tableHash = whole ? 0 : Get64(&b[336]);
  return h.start >= 0 && h.start <= h.newLength && h.newLength <= h.oldLength && h.staged >= 0;
}

// Whether the pieces make the new bytes from start to newLength, in order, each from
// bytes that are there to read, and every run moved down.
bool SoundPieces(const JournalHeader& h, const std::vector<JournalPiece>& pieces) {
  int64_t at = h.start;
  for (const JournalPiece& p : pieces) {
    if (p.destination != at || p.length <= 0 || p.source < 0) return false;
    if (p.staged ? p.source > h.staged - p.length
                 : p.source <= p.destination || p.source > h.oldLength - p.length)
      return false;
    at += p.length;
  }
  return at == h.newLength;
}

// The whole journal: header, pieces and checkpoint; false when it is not one that can be
// used (fileSize: the journal's length).
bool DecodePlan(int fd, int64_t fileSize, Plan& plan) {
  uint64_t count = 0, tableHash = 0;
  if (!DecodeHeader(fd, plan.h, &plan, &count, &tableHash)) return false;
  plan.fd = fd;
  const JournalHeader& h = plan.h;
  if (!plan.checkpoints) {
    plan.pieces.clear();
    if (h.newLength > h.start) plan.pieces.push_back({0, h.start, h.newLength - h.start, true});
  } else {
    const int64_t tableAt = plan.dataOffset + h.staged;
    if (count > static_cast<uint64_t>(fileSize) / kPieceSize ||
        fileSize < tableAt + static_cast<int64_t>(count * kPieceSize))
      return false;
    std::vector<uint8_t> table(count * kPieceSize);
    try {
      files::ReadAt(fd, table.data(), table.size(), tableAt);
    } catch (const common::RunError&) {
      return false;
    }
    if (HashOf(table) != tableHash) return false;
    plan.pieces.resize(count);
    for (size_t i = 0; i < count; ++i) {
      const uint8_t* p = &table[i * kPieceSize];
      plan.pieces[i] = {static_cast<int64_t>(Get64(p)), static_cast<int64_t>(Get64(p + 8)),
                        static_cast<int64_t>(Get64(p + 16)), Get64(p + 24) != 0};
    }
  }
  if (fileSize < plan.dataOffset + h.staged || !SoundPieces(h, plan.pieces)) return false;
  // The checkpoint: the later of the two slots that read.
  plan.done = h.start;
  plan.sequence = 0;
  for (int64_t slot = 0; plan.checkpoints && slot < 2; ++slot) {
    std::array<uint8_t, kCheckSize> c{};
    try {
      files::ReadAt(fd, c.data(), c.size(), kCheckAt + slot * kCheckSlot);
    } catch (const common::RunError&) {
      continue;
    }
    Hasher check;
    check.Add(c.data(), 24);
    if (std::memcmp(c.data(), kCheckMagic, 8) != 0 || Get64(&c[24]) != check.Final(24)) continue;
    const uint64_t sequence = Get64(&c[8]);
    const auto done = static_cast<int64_t>(Get64(&c[16]));
    if (sequence > plan.sequence && done >= h.start && done <= h.newLength) {
      plan.sequence = sequence;
      plan.done = done;
    }
  }
  return true;
}

void WriteCheckpoint(Plan& plan, int64_t done) {
  std::array<uint8_t, kCheckSize> c{};
  std::memcpy(c.data(), kCheckMagic, 8);
  Put64(&c[8], ++plan.sequence);
  Put64(&c[16], static_cast<uint64_t>(done));
  Hasher check;
  check.Add(c.data(), 24);
  Put64(&c[24], check.Final(24));
  files::WriteAt(plan.fd, c.data(), c.size(),
                 kCheckAt + static_cast<int64_t>(plan.sequence % 2) * kCheckSlot);
  files::SyncData(plan.fd);
}

// The packet's bytes for the pass are seen through a mapped window that slides on (the
// runs are many and short: written from the mapping, a call takes many of them without a
// copy).  No window where the packet cannot be mapped: the bytes are read instead.
constexpr int64_t kWindow = int64_t{64} << 20, kWindowAlign = int64_t{2} << 20;

// Writes the pieces from plan.done on into the packet (see the journal's header comment).
void RunPass(Plan& plan, int packetFd, const std::function<void(int64_t)>& beforeStep) {
  const std::vector<JournalPiece>& pieces = plan.pieces;
  const int64_t end = plan.h.newLength;
  // The first run at or after each piece: the lowest packet byte read from there on.
  std::vector<size_t> nextRun(pieces.size() + 1, pieces.size());
  for (size_t i = pieces.size(); i-- > 0;) nextRun[i] = pieces[i].staged ? nextRun[i + 1] : i;
  size_t k = 0;
  while (k < pieces.size() && pieces[k].destination + pieces[k].length <= plan.done) ++k;
  files::MappedWindow window(packetFd, kWindow, kWindowAlign);
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min(kStepChunk, end - plan.done)));
  files::GatherWriter gather;
  int64_t at = plan.done;
  while (at < end) {
    int64_t stepEnd = end;
    if (const size_t r = nextRun[k]; r < pieces.size())
      stepEnd = std::min(end, pieces[r].source + std::max<int64_t>(0, at - pieces[r].destination));
    if (stepEnd <= at) throw common::RunError(62, "the rewrite's journal is damaged");
    if (beforeStep) beforeStep(at - plan.h.start);
    // The step's bytes go to one place of the packet, below every byte the step reads:
    // gathered into one call a few MiB at a time.
    int64_t from = at, pending = 0;
    size_t used = 0;  // of the buffer
    const auto flush = [&] {
      gather.WriteAt(packetFd, from);
      // The packet goes to the disk while the copy goes on, so its sync waits for little.
      files::StartWriteback(packetFd, from, pending);
      from += pending;
      pending = 0;
      used = 0;
    };
    while (at < stepEnd) {
      const JournalPiece& p = pieces[k];
      const int64_t offset = at - p.destination;
      const int64_t n = std::min({p.length - offset, stepEnd - at, kStepChunk});
      const uint8_t* bytes = nullptr;
      if (!p.staged) {
        bytes = window.Find(p.source + offset, n);
        if (!bytes) {
          flush();  // what is gathered may lie in the window that moves
          bytes = window.Move(p.source + offset, n);
        }
      }
      if (!bytes) {
        if (used + static_cast<size_t>(n) > buffer.size()) flush();
        files::ReadAt(p.staged ? plan.fd : packetFd, buffer.data() + used, static_cast<size_t>(n),
                      p.staged ? plan.dataOffset + p.source + offset : p.source + offset);
        bytes = buffer.data() + used;
        used += static_cast<size_t>(n);
      }
      gather.Add(bytes, static_cast<size_t>(n));
      pending += n;
      at += n;
      if (at == p.destination + p.length) ++k;
      if (pending >= kStepChunk || gather.pieces() >= files::GatherWriter::kMaxPieces) flush();
    }
    flush();
    files::SyncData(packetFd);
    if (at < end) WriteCheckpoint(plan, at);
  }
  plan.done = end;
}

bool IsJournalName(std::string_view name) {
  const size_t prefix = std::strlen(kJournalPrefix), suffix = std::strlen(kJournalSuffix);
  return name.size() == prefix + 6 + suffix && name.starts_with(kJournalPrefix) &&
         name.ends_with(kJournalSuffix);
}

// Calls f(path, fd, id) for each journal of the directory that opens as a regular file
// of this user's reach (for writing where it can: finishing a journal moves its
// checkpoint on); the descriptor is closed afterwards.
template <typename F>
void ForEachJournal(const std::string& directory, F f) {
  const auto names =
      files::NamesIn(directory, [](const std::string& name) { return IsJournalName(name); });
  for (const std::string& n : names) {
    const std::string path = directory + n;
    files::FileId id;
    const files::OpenDescriptor journal = files::OpenRegular(path, id);
    if (journal.fd() >= 0) f(path, journal.fd(), id);
  }
}

bool Names(const JournalHeader& h, const std::string& name, const files::FileId& packet) {
  return h.device == packet.device && h.inode == packet.inode && h.name == name;
}

// Removes a journal by name only while the name is still the file we judged.
void RemoveJudged(const std::string& path, int fd, const std::string& directory) {
  if (files::RemoveIfStill(path, fd))
    files::SyncDirectoryOf(directory.empty() ? "./x" : directory + "x");
}

// The names journals are linked under: capitals and digits.
std::string JournalLetters() {
  static std::random_device random;
  constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::string letters;
  for (int i = 0; i < 6; ++i) letters += kLetters[random() % (sizeof kLetters - 1)];
  return letters;
}

}  // namespace

uint64_t HashRange(int fd, int64_t offset, int64_t count, bool wide) {
  const auto hash = [&](auto hasher) {
    files::ReadRange(fd, offset, count, [&](const uint8_t* p, size_t n) { hasher.Add(p, n); });
    return hasher.Final(static_cast<uint64_t>(std::max<int64_t>(count, 0)));
  };
  return wide ? hash(WideHasher{}) : hash(Hasher{});
}

Journal::~Journal() = default;

bool Journal::Create(const std::string& directory) {
  return file_.Create(directory, kJournalPrefix, kJournalSuffix);
}

void Journal::Commit(const JournalHeader& header, const std::vector<JournalPiece>& pieces) {
  header_ = header;
  pieces_ = pieces;
  const int fd = file_.fd();
  // The checkpoints' block is written now, so that a checkpoint never needs room.
  const std::array<uint8_t, kBlock> empty{};
  files::WriteAt(fd, empty.data(), empty.size(), kCheckAt);
  const std::vector<uint8_t> table = EncodePieces(pieces);
  files::WriteAt(fd, table.data(), table.size(), kJournalDataOffset + header.staged);
  files::SyncData(fd);
  const auto block = EncodeHeader(header, pieces.size(), HashOf(table));
  files::WriteAt(fd, block.data(), block.size(), 0);
  files::SyncFile(fd);
  file_.Name(JournalLetters);
}

void Journal::Pass(int packetFd, const std::function<void(int64_t)>& beforeStep) {
  Plan plan;
  plan.fd = file_.fd();
  plan.h = header_;
  plan.pieces = pieces_;
  plan.done = header_.start;
  RunPass(plan, packetFd, beforeStep);
}

namespace {

// Finishes the rewrite of a journal that names the packet (the packet's lock held): true
// when it was completed, false when only its journal was left and is removed.
bool FinishFrom(Plan& plan, const std::string& path, const std::string& directory, int packetFd) {
  const JournalHeader& h = plan.h;
  files::FileId now;
  if (!files::IdentityOf(packetFd, now))
    throw common::RunError(common::ErrnoToError(errno), "fstat");
  const int64_t length = now.size;
  const bool cut =
      length < h.oldLength ||
      (h.oldLength > h.newLength &&
       HashRange(packetFd, h.newLength, h.oldLength - h.newLength, plan.checkpoints) != h.tailHash);
  if (cut) {
    // The packet was rewritten; only the journal was left.
    RemoveJudged(path, plan.fd, directory);
    return false;
  }
  RunPass(plan, packetFd, {});
  int64_t newLength = h.newLength;
  const int64_t appended = length - h.oldLength, gap = h.oldLength - h.newLength;
  if (appended > 0 && gap == 0) {
    newLength = length;  // nothing to cut, and what was appended is in its place
  } else if (appended > 0) {
    // Bytes another program appended since the rewrite ended belong to the new packet:
    // they are moved down after it by a journal of their own, which replaces this one,
    // so that moving them can be ended at any moment.
    Journal wider;
    if (!wider.Create(directory)) throw common::RunError(common::ErrnoToError(errno), "journal");
    JournalHeader w = h;
    w.start = h.newLength;
    w.newLength = h.newLength + appended;
    w.oldLength = length;
    w.staged = 0;
    w.tailHash = HashRange(packetFd, w.newLength, w.oldLength - w.newLength);
    JournalPiece piece{h.oldLength, h.newLength, appended, false};
    if (gap < kMoveFromGap) {
      files::CopyRange(packetFd, h.oldLength, wider.fd(), kJournalDataOffset, appended);
      piece = {0, h.newLength, appended, true};
      w.staged = appended;
    }
    wider.Commit(w, {piece});
    files::RenameOver(wider.path(), path);
    wider.Keep();
    files::SyncDirectoryOf(path);
    wider.Pass(packetFd);
    newLength = w.newLength;
  }
  files::CutTo(packetFd, newLength);
  files::SyncFile(packetFd);
  files::RemoveName(path);
  files::SyncDirectoryOf(path);
  return true;
}

}  // namespace

bool HasJournalFor(const std::string& directory, const std::string& name, int packetFd) {
  files::FileId packet;
  if (!files::IdentityOf(packetFd, packet)) return false;
  bool found = false;
  ForEachJournal(directory, [&](const std::string&, int fd, const files::FileId&) {
    JournalHeader h;
    // A journal without a header that no live rewrite holds never touched the packet (a
    // journal gets its name only with its header, where it can be made unnamed).
    if (DecodeHeader(fd, h) ? Names(h, name, packet) : files::HeldByNoOne(fd)) found = true;
  });
  return found;
}

std::vector<std::string> FinishRewrites(const std::string& directory, const std::string& name,
                                        int packetFd) {
  std::vector<std::string> lines;
  files::FileId packet;
  if (!files::IdentityOf(packetFd, packet))
    throw common::RunError(common::ErrnoToError(errno), "fstat");
  ForEachJournal(directory, [&](const std::string& path, int fd, const files::FileId& id) {
    // A rewrite at work holds its journal.
    if (!files::TryHold(fd, true)) return;
    JournalHeader named;
    if (!DecodeHeader(fd, named)) {
      // Its rewrite ended before its plan was synced: the packet was never touched.
      RemoveJudged(path, fd, directory);
      return;
    }
    if (!Names(named, name, packet)) return;
    Plan plan;
    if (!DecodePlan(fd, id.size, plan)) {
      RemoveJudged(path, fd, directory);  // cannot be: its header is written after the rest
      return;
    }
    if (FinishFrom(plan, path, directory, packetFd))
      lines.push_back("Interrupted rewrite of " + name + " completed");
    else
      lines.push_back("Rewrite of " + name + " found finished");
  });
  return lines;
}

}  // namespace torva::packet
