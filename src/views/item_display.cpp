/*
 * Draws the item panel from an ItemModel: the packet row, the item's position with its percentage,
 * seven detail rows and, where the naming asks for it, the NetUp box. DrawItem first works out
 * whether the item is deleted and whether its former type is known, and the row helpers choose
 * their texts by that. Values are padded to a fixed width, so each drawing wipes the values of the
 * item before. The model is only read.
 */
#include "views/item_display.h"

#include "packet/item_index.h"
#include "views/packet_picker.h"

namespace torva::views {

namespace {

constexpr int kValueCol = 18;
// Reaches from column 18 to column 71.
constexpr size_t kValueWidth = 54;
constexpr size_t kItemValueWidth = 21;  // "N of M": columns 18 to 38
constexpr uint8_t kPanel = screen::Attr(14, 1);
constexpr uint8_t kNumber = screen::Attr(11, 1);
constexpr uint8_t kValue = screen::Attr(15, 1);

// What DrawItem derives for a deleted item. entry is the item's index entry, the source of the
// former type.
struct Shown {
  bool deleted = false;
  bool formerKnown = false;
  packet::ItemIndex entry;
};

// A deleted item's own main type is only the deletion mark, so the former type comes from the
// index entry: 2/1 there gives "[Was 2/1]".
std::string TypeText(const packet::CurrentItem& item, const Shown& shown) {
  if (!shown.deleted) return std::to_string(item.mainType) + "/" + std::to_string(item.minorType);
  if (shown.formerKnown)
    return "[Was " + std::to_string(shown.entry.mainType) + "/" +
           std::to_string(shown.entry.minorType) + "]";
  return "[MainType 65535]";
}

std::string FromText(const ItemScreen& v, const packet::CurrentItem& item, bool lookup) {
  std::string text;
  // User 0 is left out: user 5 at node 1234 gives "#5 @1234", user 0 just "@1234".
  if (item.fromUser != 0) text = "#" + std::to_string(item.fromUser) + " ";
  text += "@" + std::to_string(item.fromSystem);
  return text + NodeNamePart(v.nodes, v.state.lowMemory, lookup, item.fromSystem);
}

// A one-destination item's node is its to-system already (the model's correction).
std::string ToText(const ItemScreen& v, const packet::CurrentItem& item, bool lookup) {
  if (item.listLength > 1) return std::to_string(item.listLength) + " Nodes [ALT+L to list]";
  std::string text;
  // The test is whether a sole destination exists, not its value, so a one-entry list holding node
  // 0 also drops the user number.
  if (!SoleDestination(item) && item.toUser != 0) text = "#" + std::to_string(item.toUser) + " ";
  text += "@" + std::to_string(item.toSystem);
  // On WWIV 5 system 0 is this system (network1 delivers it here), never a missing node.
  if (item.toSystem == 0 && item.listLength == 0 && v.state.boardKind == common::BoardKind::Wwiv5)
    return text + " [this system]";
  return text + NodeNamePart(v.nodes, v.state.lowMemory, lookup, item.toSystem);
}

void ItemRow(ItemScreen& v, int32_t n, int32_t itemCount) {
  // The whole value area up to the separator before the bar: a shorter text never
  // leaves characters of a longer one behind.
  const std::string number = std::to_string(n);
  const std::string count = std::to_string(itemCount);
  const std::string text = number + " of " + count;
  screen::Screen& s = v.screen;
  // The whole text goes out in the panel colour, then both numbers are written over it in their
  // own, leaving " of " as it was.
  s.PutText(9, kValueCol, views::PadField(text, kItemValueWidth), kPanel);
  s.PutText(9, kValueCol, number.substr(0, kItemValueWidth), kNumber);
  // The 4 is the length of " of ": in "12 of 340" the count starts at offset 6, column 24. A count
  // starting beyond the field is not recoloured.
  const size_t countAt = number.size() + 4;
  if (countAt < kItemValueWidth)
    s.PutText(9, kValueCol + static_cast<int>(countAt), count.substr(0, kItemValueWidth - countAt),
              kNumber);
  // Multiplied in 64 bits, as n * 100 would overflow 32 bits above 21474836. Rounds down: 12 of
  // 340 gives 3. An empty packet gives 0 instead of a division by zero.
  const int64_t percent = itemCount > 0 ? int64_t{n} * 100 / itemCount : 0;
  v.host->ShowPct(9, 41, static_cast<int>(percent), false);
}

void DetailRows(ItemScreen& v, const packet::CurrentItem& item, const Shown& shown,
                const ItemNaming& naming, int32_t age, bool lookup) {
  // The position fixes the screen row, 11 for the first to 17 for the last. A deleted item's empty
  // texts are still padded, so rows 15 to 17 are blanked.
  const std::string rows[7] = {
      TypeText(item, shown),
      naming.name,
      Counted(age, "Hour"),
      Counted(item.header.length, "Byte"),
      shown.deleted ? "" : std::to_string(item.method),
      shown.deleted ? "" : FromText(v, item, lookup),
      shown.deleted ? "" : ToText(v, item, lookup),
  };
  for (int i = 0; i < 7; ++i)
    v.screen.PutText(11 + i, kValueCol, views::PadField(rows[i], kValueWidth), kValue);
}

void NetUpBox(ItemScreen& v, const ItemNaming& naming) {
  if (!naming.netUp) return;
  v.host->DrawPanel(Panel::NetUpBox);
  v.screen.PutText(15, 53, views::PadField(naming.netUpKind, 18), kValue);
  v.screen.PutText(16, 53, views::PadField(naming.netUpName, 18), kValue);
}

}  // namespace

// Joins the two list bytes low byte first: 0xD2, 0x04 gives 1234. The size is checked as well as
// the length, so a list whose bytes are not there gives nothing.
std::optional<uint16_t> SoleDestination(const packet::CurrentItem& item) {
  if (item.listLength != 1 || item.listBytes.size() < 2) return std::nullopt;
  return static_cast<uint16_t>(item.listBytes[0] | (item.listBytes[1] << 8));
}

std::string Counted(int64_t count, const std::string& unit) {
  return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

// A text already as wide as the field comes back whole, never cut.
std::string RightField(const std::string& text, size_t width) {
  if (text.size() >= width) return text;
  return std::string(width - text.size(), ' ') + text;
}

std::string NodeNamePart(const board::NodeTable& nodes, bool lowMemory, bool lookup,
                         uint16_t node) {
  // Without a table or a wanted lookup nothing is added, so a node is called nonexistent only
  // after a real search.
  if (lowMemory || nodes.Empty() || !lookup) return {};
  const int found = board::FindNode(nodes, node);
  // FindNode gives 0 for a node that is not in the table, so index 0 is never shown as a name.
  if (found == 0) return " <<< nonexistent >>>";
  return " [" + nodes[found].NameText() + "]";
}

void DrawItem(ItemScreen& v, const ItemModel& m, bool lookupNames) {
  Shown shown;
  shown.entry = m.entry;
  shown.deleted = m.item.mainType == packet::kDeletedType;
  // Only a main type of 1 to 64 in the index entry counts as a former type; otherwise the panel
  // shows "[MainType 65535]".
  shown.formerKnown = shown.deleted && shown.entry.mainType >= 1 && shown.entry.mainType <= 64;
  views::WritePacketRow(v.screen, v.state.networkName, v.state.packetName, m.packetSize);
  ItemRow(v, m.number, m.count);
  DetailRows(v, m.item, shown, m.naming, m.age, lookupNames);
  // Must follow DetailRows: the box's values stand in rows 15 and 16 from column 53, inside the
  // area those rows fill with blanks.
  NetUpBox(v, m.naming);
}

}  // namespace torva::views
