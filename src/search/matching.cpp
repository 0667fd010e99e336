#include "search/matching.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <utility>

#include "common/bytes.h"
#include "common/dates.h"
#include "common/errors.h"
#include "packet/item_index.h"
#include "packet/packet_format.h"

namespace torva::search {
namespace {

constexpr int kTickEvery = 4096;
constexpr int32_t kProgressEvery = 64;
constexpr size_t kTextChunk = size_t{64} * 1024;

constexpr std::array<uint8_t, 256> MakeFold() {
  std::array<uint8_t, 256> t{};
  for (int c = 0; c < 256; ++c)
    t[static_cast<size_t>(c)] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
  return t;
}
constexpr std::array<uint8_t, 256> kFold = MakeFold();

class PacketBytes final : public ByteSource {
 public:
  explicit PacketBytes(packet::LoadedPacket& p) : p_(p) {}
  size_t Read(int64_t position, uint8_t* out, size_t count) override {
    return p_.ReadBytes(position, out, count);
  }

 private:
  packet::LoadedPacket& p_;
};

// The subtype text as GetItem reads it.
std::string SubtypeOf(const packet::ItemHeader& h, int64_t textPosition, ByteSource& bytes) {
  const packet::SubtypeSource source = packet::SubtypeSourceOf(h.mainType, h.minorType);
  if (source == packet::SubtypeSource::None) return {};
  if (source == packet::SubtypeSource::MinorType) return std::to_string(h.minorType);
  std::array<uint8_t, packet::kSubtypeFieldSize> raw{};
  const size_t got = bytes.Read(textPosition, raw.data(), raw.size());
  return packet::ReadSubtype(h.mainType, h.minorType, std::span(raw.data(), got)).name;
}

// Some destination, in list order (or the to-system without a list), is the form's node,
// for the form's user when one is given.
bool ToFits(const SearchForm& f, const packet::ItemHeader& h, std::span<const uint8_t> list) {
  const auto fits = [&](uint16_t node) {
    return node == f.toNode && (f.toUser == 0 || h.toUser == f.toUser);
  };
  if (list.size() < 2) return fits(h.toSystem);
  for (size_t i = 0; i + 1 < list.size(); i += 2)
    if (fits(common::GetLe16(list.data() + i))) return true;
  return false;
}

}  // namespace

Matcher::Matcher(const SearchForm& form, uint32_t now)
    : form_(form), now_(now), required_(CountSFlags(form)) {}

// The form text never has blanks at its ends, so finding it in the untrimmed item text is
// the same as finding it in the trimmed one.
bool Matcher::Contains(const uint8_t* text, size_t size) const {
  const auto* needle = reinterpret_cast<const uint8_t*>(form_.text.data());
  const size_t m = form_.text.size();
  if (m == 0 || size < m) return false;
  const auto at = [&](size_t pos) {
    for (size_t j = 0; j < m; ++j)
      if (kFold[text[pos + j]] != needle[j]) return false;
    return true;
  };
  // Eight positions at a time: a position is a candidate when its first and last bytes
  // equal the needle's with bit 5 set on both sides for letters (so either case fits);
  // other bytes that this lets through are weeded out by the exact test.
  constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
  const auto lowered = [](uint8_t c) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return std::pair<uint64_t, uint64_t>{kOnes * (letter ? (c | 0x20u) : c),
                                         letter ? kOnes * 0x20u : 0};
  };
  const auto [first, firstMask] = lowered(needle[0]);
  const auto [last, lastMask] = lowered(needle[m - 1]);
  size_t pos = 0;
  for (; pos + m - 1 + 8 <= size; pos += 8) {
    uint64_t a = 0, b = 0;
    std::memcpy(&a, text + pos, 8);
    std::memcpy(&b, text + pos + m - 1, 8);
    const uint64_t z = ((a | firstMask) ^ first) | ((b | lastMask) ^ last);
    for (uint64_t hits = (z - kOnes) & ~z & kHighs; hits != 0; hits &= hits - 1)
      if (at(pos + static_cast<size_t>(std::countr_zero(hits)) / 8)) return true;
  }
  for (; pos + m <= size; ++pos)
    if (at(pos)) return true;
  return false;
}

// A text is read in chunks that overlap by the form text's length less one, so a match
// across a chunk's end is found in the next one and memory stays bounded for any length.
bool Matcher::TextHolds(int32_t length, int64_t position, ByteSource& bytes,
                        common::BoardKind kind) {
  if (length <= 0) return false;
  if (kind == common::BoardKind::Dos && length > kLongestText) return false;
  const size_t m = form_.text.size();
  if (m == 0) return false;
  const auto total = static_cast<size_t>(length);
  const size_t overlap = m - 1;
  const size_t chunk = std::max(kTextChunk, 2 * m);
  buffer_.resize(std::min(total, chunk));
  size_t kept = 0;  // bytes at the buffer's start carried over from the chunk before
  for (size_t done = 0; done < total;) {
    const size_t want = std::min(buffer_.size() - kept, total - done);
    const size_t got =
        bytes.Read(position + static_cast<int64_t>(done), buffer_.data() + kept, want);
    const size_t filled = kept + got;
    if (Contains(buffer_.data(), filled)) return true;
    done += got;
    if (got < want) return false;  // the file ends inside the text
    kept = std::min(overlap, filled);
    std::memmove(buffer_.data(), buffer_.data() + (filled - kept), kept);
  }
  return false;
}

bool Matcher::Test(const packet::ItemHeader& h, std::span<const uint8_t> list, int64_t textPosition,
                   ByteSource& bytes, common::BoardKind kind) {
  const SearchForm& f = form_;
  const bool deleted = h.mainType == packet::kDeletedType;
  if (deleted && f.includeDeleted != kSet) return false;
  const bool all = f.matchOnAll == kSet;
  int required = required_;
  int met = 0;
  // Whether a tested criterion settles the result: any one that holds without match on
  // all, any one that fails with it.  A settled result is therefore !all.
  const auto settles = [&](bool holds) {
    met += holds;
    return all ? !holds : holds;
  };
  // A deleted item no longer carries this criterion: it is not tested and does not count.
  const auto lost = [&] {
    required -= deleted;
    return deleted;
  };

  if (f.mainTypeTest != kNotSet && !lost() &&
      settles(Compares(h.mainType, f.mainTypeTest, f.mainType)))
    return !all;
  if (f.minorTypeTest != kNotSet && !lost() &&
      settles(Compares(h.minorType, f.minorTypeTest, f.minorType)))
    return !all;
  if (f.ageTest != kNotSet &&
      settles(Compares(common::FindAge(h.date, now_) / 24, f.ageTest, f.age)))
    return !all;
  if (f.sizeTest != kNotSet && settles(Compares(h.length, f.sizeTest, f.size))) return !all;
  if (f.methodTest != kNotSet && !lost() && settles(Compares(h.method, f.methodTest, f.method)))
    return !all;
  if (f.subtypeSet == kSet && !lost() && settles(SubtypeOf(h, textPosition, bytes) == f.subtype))
    return !all;
  if (f.toSet == kSet && !lost() && settles(ToFits(f, h, list))) return !all;
  if (f.fromSet == kSet && !lost() &&
      settles(h.fromSystem == f.fromNode && (f.fromUser == 0 || h.fromUser == f.fromUser)))
    return !all;
  if (f.textSet == kSet && settles(TextHolds(h.length, textPosition, bytes, kind))) return !all;
  if (!all) return false;
  return required > 0 && met == required;
}

Match Matcher::IsMatch(packet::LoadedPacket& packet, int32_t n) {
  if (!packet.GetItem(n)) return Match::Unreadable;
  const packet::CurrentItem& c = packet.current();
  PacketBytes bytes(packet);
  return Test(c.header, c.listBytes, c.textPosition, bytes, packet.boardKind()) ? Match::Yes
                                                                                : Match::No;
}

bool Matcher::Matches(packet::LoadedPacket& packet, int32_t n) {
  PacketBytes bytes(packet);
  const int64_t position = packet.Entry(n).position;
  const packet::ItemHeader h = packet.ReadHeader(position);
  const size_t listBytes = h.listLength > 0 ? 2 * static_cast<size_t>(h.listLength) : 0;
  list_.resize(listBytes);
  if (listBytes > 0 && form_.toSet == kSet)
    packet.ReadBytes(position + packet::kItemHeaderSize, list_.data(), listBytes);
  return Test(h, list_, position + packet::kItemHeaderSize + static_cast<int64_t>(listBytes), bytes,
              packet.boardKind());
}

bool Matcher::ForEachMatch(packet::LoadedPacket& packet,
                           const std::function<void(int32_t)>& found) {
  if (!packet.loaded()) return false;
  // The walk maps the packet, and the packet's own reads see a dry run's repairs.
  const packet::ItemWalk walk(packet);
  try {
    for (int32_t n = 1; n <= packet.itemCount(); ++n) {
      if (n % kTickEvery == 0) packet.io().Tick();
      if (Matches(packet, n)) found(n);
    }
  } catch (const common::RunError& e) {
    packet.io().ReportError(e.number(), "IsMatch");
    return false;
  }
  return true;
}

Match IsMatch(const SearchForm& form, packet::LoadedPacket& packet, int32_t n) {
  Matcher matcher(form, common::Stamp(packet.clock(), packet.boardKind()));
  return matcher.IsMatch(packet, n);
}

namespace {

void Say(common::UserIo& io, std::string_view line1, double seconds) {
  io.Message(1, line1, true);
  io.Message(2, "Press any key...", true);
  io.Delay(seconds, true);
}

}  // namespace

int32_t DoSearch(const SearchForm& form, packet::LoadedPacket& packet, int32_t itemNumber,
                 Direction direction, bool inItemPanel, const SearchHooks& hooks) {
  common::UserIo& io = packet.io();
  if (CountSFlags(form) == 0) {
    io.LoTone();
    if (!inItemPanel && hooks.showMainScreen) hooks.showMainScreen();
    Say(io, "No search criteria set - use F10 to define", 5);
    return kNoCriteria;
  }
  io.HiTone();
  if (inItemPanel) io.Message(2, "", false);
  const int32_t count = packet.itemCount();
  if (count < 1) return kNoMatch;
  Matcher matcher(form, common::Stamp(packet.clock(), packet.boardKind()));
  // A search reads item after item: through a mapped view, not a system call each.
  const packet::ItemWalk walk(packet);
  const int step = direction == Direction::Forward ? 1 : -1;
  int shown = -1;
  try {
    int32_t i = std::clamp(itemNumber, 1, count);
    for (int32_t tested = 0; tested < count; ++tested) {
      i += step;
      if (i > count) i = 1;
      if (i < 1) i = count;
      io.Tick();
      // The share only moves every 1 % of a large packet; the number is not worth
      // drawing for every item in between.
      const int percent = static_cast<int>(int64_t{i} * 100 / count);
      if (hooks.progress && (percent != shown || tested % kProgressEvery == 0)) {
        hooks.progress(i, percent);
        shown = percent;
      }
      const Match m = matcher.IsMatch(packet, i);
      if (m == Match::Unreadable) {
        if (!inItemPanel && hooks.showMainScreen) hooks.showMainScreen();
        Say(io, "Error: Unable to read packet!", 15);
        return kUnreadable;
      }
      if (m == Match::Yes) {
        if (inItemPanel) {
          if (hooks.showItem) hooks.showItem(i);
          io.Message(1, "Match found!", true);
          io.Delay(0.5, true);
        }
        return i;
      }
    }
  } catch (const common::RunError& e) {
    io.ReportError(e.number(), "DoSearch");
  }
  return kNoMatch;
}

}  // namespace torva::search
