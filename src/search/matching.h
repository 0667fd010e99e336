/*
 * Matching items against the SearchForm, and stepping to the next or previous match.
 *
 * One set of rules (Matcher::Test) serves every caller: the viewer's search steps and
 * mass delete, the extraction writer and torva-pkt.  The criteria are tested in a fixed
 * order (main type, minor type, age, size, method, subtype, to, from, text) and the
 * first one that decides the result ends the test, so the text is read only when
 * nothing before it decided.  For a deleted item (main type 65535) the criteria it no
 * longer carries (types, method, subtype, to, from) are not tested and do not count.
 *
 * The text criterion reads the text in 64 KiB chunks (overlapping by the form text's
 * length less one) into one buffer the Matcher keeps and compares them in place with the form
 * text, ignoring the case of ASCII letters; it never copies a text to fold it.  On a DOS
 * board texts above 32767 bytes never match; on a WWIV 5 board the whole text is read.
 */
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "packet/item_header.h"
#include "packet/scan.h"
#include "search/search_form.h"

namespace torva::search {

enum class Match { No, Yes, Unreadable };

// Bytes of the packet at a 1-based position; returns how many lay in the file.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual size_t Read(int64_t position, uint8_t* out, size_t count) = 0;
};

// The longest text the text criterion reads on a DOS board.
inline constexpr int32_t kLongestText = packet::kLongestDosText;

class Matcher {
 public:
  // Ages are seen at `now` (a Stamp) for every item this Matcher tests.
  Matcher(const SearchForm& form, uint32_t now);

  // The rules over one item: its header and destination list bytes as stored, and the
  // 1-based position of its text; text bytes (and the subtype) are read from `bytes`
  // only when a criterion needs them.  The board kind decides how long a text may be.
  bool Test(const packet::ItemHeader& header, std::span<const uint8_t> list, int64_t textPosition,
            ByteSource& bytes, common::BoardKind kind = common::BoardKind::Dos);

  // Item n of the loaded packet, read with GetItem (so the current item's values change;
  // the caller's itemNumber does not).  Unreadable when GetItem fails.
  Match IsMatch(packet::LoadedPacket& packet, int32_t n);

  // Every item in file order through the packet's item walk (a mapped view; the index
  // a block at a time), calling found(n) for each match; false when the packet cannot be
  // read.  The abort check (UserIo::Tick) runs every few thousand items.
  bool ForEachMatch(packet::LoadedPacket& packet, const std::function<void(int32_t)>& found);
  // The test ForEachMatch makes of item n, as its index entry and the packet's reads
  // give it (so also while the scan indexes it); common::RunError when it cannot be read.
  bool Matches(packet::LoadedPacket& packet, int32_t n);

  const SearchForm& form() const { return form_; }

 private:
  bool TextHolds(int32_t length, int64_t position, ByteSource& bytes, common::BoardKind kind);
  bool Contains(const uint8_t* text, size_t size) const;

  SearchForm form_;
  uint32_t now_;
  int required_;
  std::vector<uint8_t> buffer_;
  std::vector<uint8_t> list_;  // Matches' destination list, kept from item to item
};

// IsMatch of the program: item n of the loaded packet against the form, ages seen at
// the packet's clock.  For many items in a row, keep one Matcher instead.
Match IsMatch(const SearchForm& form, packet::LoadedPacket& packet, int32_t n);

enum class Direction { Backward, Forward };

// What DoSearch shows besides the message lines and tones (which go to the packet's
// UserIo).  An empty hook shows nothing.
struct SearchHooks {
  // "Searching #" + item and the share done, on the message line or the viewer's status bar.
  std::function<void(int32_t item, int percent)> progress;
  // Outside the item panel, before a message: the main screen and the current item.
  std::function<void()> showMainScreen;
  // In the item panel: the item found.
  std::function<void(int32_t item)> showItem;
};

inline constexpr int32_t kNoCriteria = 0;
inline constexpr int32_t kNoMatch = -1;
inline constexpr int32_t kUnreadable = -2;

// From `itemNumber` (tested last) in the direction, wrapping at either end: the first
// matching item, kNoMatch, kNoCriteria (after saying so) or kUnreadable (after saying so).
int32_t DoSearch(const SearchForm& form, packet::LoadedPacket& packet, int32_t itemNumber,
                 Direction direction, bool inItemPanel, const SearchHooks& hooks = {});

}  // namespace torva::search
