/*
 * PacketBuilder composes packet bytes in memory: items (header, destination list, text)
 * and raw bytes placed anywhere, for tests, the board builder and the demo board.
 * AddItem fills listLength and length from what it is given; AddRaw writes the header
 * exactly as passed, so damaged items can be built too.  Positions are 1-based.
 *
 * ParsePacket is the reading counterpart: it walks items by their stored sizes and stops
 * at the first header that does not fit, without judging validity.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "packet/item_header.h"

namespace torva::demo {

class PacketBuilder {
 public:
  // A valid header of the given types from 1 to 2, dated `date`; fields can be changed
  // on the result before adding it.
  static packet::ItemHeader Header(uint16_t mainType, uint16_t minorType = 0, uint32_t date = 0);

  // The item with listLength = list size and length = text size.  Returns its position.
  int64_t AddItem(packet::ItemHeader header, std::string_view text = {},
                  std::span<const uint16_t> list = {});
  // The header exactly as given, then the list and text bytes as given.
  int64_t AddRaw(const packet::ItemHeader& header, std::string_view text = {},
                 std::span<const uint16_t> list = {});
  // Bytes belonging to no item.
  int64_t AddBytes(std::string_view bytes);
  int64_t AddFill(size_t count, uint8_t value = 0xAA);

  const std::string& bytes() const { return bytes_; }
  int64_t size() const { return static_cast<int64_t>(bytes_.size()); }
  // 1-based positions of the items added so far, in order.
  const std::vector<int64_t>& positions() const { return positions_; }

  // Throws common::RunError when the file cannot be written.
  void WriteTo(const std::string& path) const;

 private:
  std::string bytes_;
  std::vector<int64_t> positions_;
};

struct ParsedItem {
  int64_t position = 0;  // 1-based
  packet::ItemHeader header;
  std::vector<uint16_t> list;
  std::string text;
};

std::vector<ParsedItem> ParsePacket(std::string_view bytes);

// The whole file; throws common::RunError when it cannot be read.
std::string ReadWholeFile(const std::string& path);

}  // namespace torva::demo
