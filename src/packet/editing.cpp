/*
 * Delete, restore and rewrite.  The rewrite streams the kept items from a mapped view
 * of the packet into a 1 MiB output buffer and writes the work file in large blocks;
 * index entries are read a block at a time.  The old packet is only ever replaced by
 * rename(2) of a synced work file, followed by a sync of the directory.
 */
#include "packet/editing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "common/bytes.h"
#include "common/errors.h"
#include "files/mapped_reader.h"
#include "packet/packet_format.h"

namespace torva::packet {
namespace {

constexpr size_t kOutBytes = size_t{1} << 20;
constexpr int32_t kEntriesPerRead = 4096;
constexpr int kTickEvery = 1024;

int Step(int32_t from, int32_t to) {
  return from > to ? -1 : 1;
}

// Runs body(i) for i = from .. to in that direction; failures go to ReportError.
template <typename Body>
int32_t ForRange(LoadedPacket& packet, int32_t from, int32_t to, const char* operation, Body body) {
  common::UserIo& io = packet.io();
  io.Message(2, "", false);
  int32_t changed = 0;
  const int step = Step(from, to);
  try {
    for (int32_t i = from;; i += step) {
      io.Tick();
      if (i >= 1 && i <= packet.itemCount() && body(i)) ++changed;
      if (i == to) break;
    }
  } catch (const common::RunError& e) {
    io.ReportError(e.number(), operation);
  }
  return changed;
}

// The new packet takes the old one's place, so it takes its permissions and, as far as
// this user may give them, its owner and group: the board's software must still be able
// to write it when a sysop rewrote it as another user.
void TakeOwnership(int fromFd, int toFd) {
  struct stat st {};
  if (fromFd < 0 || toFd < 0 || ::fstat(fromFd, &st) != 0) return;
  if (::fchown(toFd, st.st_uid, st.st_gid) != 0 &&
      ::fchown(toFd, static_cast<uid_t>(-1), st.st_gid) != 0) {
    // Not ours to give; the work file keeps this user's owner and group.
  }
  ::fchmod(toFd, st.st_mode & 07777);
}

// The work file, written in large blocks.
class WorkWriter {
 public:
  WorkWriter(files::FileAccess& files, int file, RewriteHooks* hooks)
      : files_(files), file_(file), hooks_(hooks) {
    buffer_.reserve(kOutBytes);
  }
  void Append(const uint8_t* data, size_t count) {
    if (buffer_.size() + count > kOutBytes) Flush();
    buffer_.insert(buffer_.end(), data, data + count);
  }
  // Room for count bytes at the end of the buffer, filled by the caller.
  uint8_t* Extend(size_t count) {
    if (buffer_.size() + count > kOutBytes) Flush();
    buffer_.resize(buffer_.size() + count);
    return buffer_.data() + buffer_.size() - count;
  }
  void Flush() {
    if (buffer_.empty()) return;
    if (hooks_) hooks_->BeforeWrite(written_, buffer_.size());
    files_.Write(file_, written_ + 1, buffer_.data(), buffer_.size());
    written_ += static_cast<int64_t>(buffer_.size());
    buffer_.clear();
  }
  int64_t written() const { return written_; }

 private:
  files::FileAccess& files_;
  int file_;
  RewriteHooks* hooks_;
  std::vector<uint8_t> buffer_;
  int64_t written_ = 0;
};

struct Copier {
  const RewriteOptions& options;
  files::MappedReader& reader;
  WorkWriter& out;
  RewriteResult& result;
  std::vector<uint16_t> destinations{}, kept{};  // reused from item to item

  bool Keep(uint16_t node) const {
    // Without a node list nothing can be judged, so every destination stays.
    return !options.dropBadNode || !options.nodeKnown || options.nodeKnown(node);
  }

  void CopyItem(int32_t number, int64_t position) {
    ItemHeader h = HeaderAt(reader, position);
    if (h.mainType == kDeletedType) return result.dropped.push_back(number);
    const auto listCount = static_cast<uint16_t>(h.listLength);
    destinations.clear();
    kept.clear();
    if (listCount != 0) {
      for (uint16_t i = 0; i < listCount; ++i)
        destinations.push_back(reader.Word(position + kItemHeaderSize + 2 * int64_t{i}));
    } else {
      destinations.push_back(h.toSystem);
    }
    for (uint16_t node : destinations)
      if (Keep(node)) kept.push_back(node);
    result.destinationsDropped += static_cast<int32_t>(destinations.size() - kept.size());
    if (kept.empty()) return result.dropped.push_back(number);
    h.toSystem = kept.size() == 1 ? kept[0] : 0;
    h.listLength = kept.size() == 1 ? 0 : static_cast<int16_t>(kept.size());
    const auto raw = h.Bytes();
    out.Append(raw.data(), raw.size());
    if (kept.size() > 1) {
      uint8_t* p = out.Extend(2 * kept.size());
      for (size_t i = 0; i < kept.size(); ++i) common::PutLe16(p + 2 * i, kept[i]);
    }
    const int64_t text = position + kItemHeaderSize + 2 * int64_t{listCount};
    if (h.length > 0) {
      const auto length = static_cast<size_t>(h.length);
      if (length > kOutBytes) {
        out.Flush();
        std::vector<uint8_t> big(length);
        reader.Bytes(text, big.data(), length);
        out.Append(big.data(), length);
      } else {
        reader.Bytes(text, out.Extend(length), length);
      }
    }
    ++result.kept;
  }
};

void CopyAll(LoadedPacket& packet, const RewriteOptions& options, WorkWriter& out,
             RewriteResult& result) {
  files::MappedReader reader(packet.files(), packet.packetFile(), packet.FileSize());
  Copier copier{options, reader, out, result};
  std::vector<ItemIndex> entries;
  for (int32_t first = 1; first <= packet.itemCount(); first += kEntriesPerRead) {
    const int32_t count = std::min(kEntriesPerRead, packet.itemCount() - first + 1);
    packet.ReadEntries(first, count, entries);
    for (int32_t k = 0; k < count; ++k) {
      if ((first + k) % kTickEvery == 0) packet.io().Tick();
      copier.CopyItem(first + k, entries[static_cast<size_t>(k)].position);
    }
  }
  out.Flush();
}

void ShowDiskFull(common::UserIo& io) {
  io.LoTone();
  io.Message(1, "Error: Disk is full!  Can't rewrite!", true);
  io.Message(2, "Press any key...", true);
  io.Delay(15, true);
}

}  // namespace

int32_t DeleteItem(LoadedPacket& packet, int32_t from, int32_t to, const ItemFilter& onlyMatching) {
  return ForRange(packet, from, to, "DeleteItem", [&](int32_t i) {
    const int64_t position = packet.Entry(i).position;
    const ItemHeader h = packet.ReadHeader(position);
    if (h.mainType == kDeletedType) return false;
    if (onlyMatching && !onlyMatching(i)) return false;
    ++packet.deletedPending();
    packet.io().Message(2, "Deleting item #" + std::to_string(i), true);
    packet.WriteHeader(position, MarkDeleted(h));
    return true;
  });
}

int32_t RestoreItem(LoadedPacket& packet, int32_t from, int32_t to) {
  return ForRange(packet, from, to, "RestoreItem", [&](int32_t i) {
    const ItemIndex entry = packet.Entry(i);
    ItemHeader h = packet.ReadHeader(entry.position);
    if (h.mainType != kDeletedType || entry.mainType < 1 || entry.mainType > 64) return false;
    --packet.deletedPending();
    packet.io().Message(2, "Restoring item #" + std::to_string(i), true);
    h.mainType = entry.mainType;
    h.minorType = entry.minorType;
    if (entry.length < h.length) {
      h.listLength = static_cast<int16_t>((int64_t{h.length} - entry.length) / 2);
      h.length = entry.length;
    }
    packet.WriteHeader(entry.position, h);
    return true;
  });
}

int32_t TruncateAt(LoadedPacket& packet, int32_t item) {
  return DeleteItem(packet, item, packet.itemCount());
}

RewriteResult Rewrite(LoadedPacket& packet, const RewriteOptions& options) {
  RewriteResult result;
  common::UserIo& io = packet.io();
  files::FileAccess& files = packet.files();
  if (!packet.loaded() || packet.dryRun()) return result;
  const std::string name = packet.name();
  const std::string temp = packet.directory() + kWorkFileName;
  files.FKill(temp);
  const int work = files.NextFree();
  if (!files.FOpen(work, 'B', temp, 0, false)) {
    io.Message(1, "Error: Unable to rewrite " + name + "!", true);
    io.Message(2, "Press any key...", true);
    io.WaitForKey(15);
    return result;
  }
  io.Message(1, "Rewriting packet " + name, true);
  io.Message(2, "", false);
  TakeOwnership(files.Descriptor(packet.packetFile()), files.Descriptor(work));
  const std::string workHost = files.HostPath(work);
  const std::string packetHost = files.HostPath(packet.packetFile());
  auto discard_work = [&] {
    const bool ours = files::NamesOpenFile(workHost, files.Descriptor(work));
    files.FClose(work);
    if (ours) files.FKill(temp);
  };
  try {
    WorkWriter out(files, work, options.hooks);
    CopyAll(packet, options, out, result);
    result.size = out.written();
    files.Sync(work);
    if (options.hooks) options.hooks->BeforeRename();
    if (result.size < kItemHeaderSize) {
      discard_work();
      packet.Close();
      files.FKill(packetHost);
      result.size = 0;
      result.outcome = RewriteOutcome::Removed;
      return result;
    }
    // Another rewrite in this directory may have deleted our "____TEMP.TRV" and made its
    // own; renaming that over the packet would put a stranger's half-written file there.
    if (!files::NamesOpenFile(workHost, files.Descriptor(work)))
      throw common::RunError(55, "work file taken by another program");
    if (::rename(workHost.c_str(), packetHost.c_str()) != 0)
      throw common::RunError(common::ErrnoToError(errno), "rename");
    files::SyncDirectoryOf(packetHost);
    files.FClose(work);
    packet.Close();
    result.outcome = RewriteOutcome::Rewritten;
  } catch (const std::exception& e) {
    discard_work();
    const int number = common::ErrorNumberOf(e);
    if (number == 61) {
      packet.Close();
      ShowDiskFull(io);
      result.outcome = RewriteOutcome::DiskFull;
    } else {
      result.outcome = RewriteOutcome::Failed;
      io.ReportError(number, "Rewrite");
    }
  } catch (...) {
    // An abort (the program ending) leaves no half-written work file behind.
    if (files.IsOpen(work)) discard_work();
    throw;
  }
  return result;
}

}  // namespace torva::packet
