#include "views/item_display.h"

#include "packet/item_index.h"
#include "views/packet_picker.h"

namespace torva::views {

namespace {

constexpr int kValueCol = 18;
constexpr size_t kValueWidth = 54;
constexpr size_t kItemValueWidth = 21;  // "N of M": columns 18 to 38
constexpr uint8_t kPanel = screen::Attr(14, 1);
constexpr uint8_t kNumber = screen::Attr(11, 1);
constexpr uint8_t kValue = screen::Attr(15, 1);

struct Shown {
  bool deleted = false;
  bool formerKnown = false;
  packet::ItemIndex entry;
};

std::string TypeText(const packet::CurrentItem& item, const Shown& shown) {
  if (!shown.deleted) return std::to_string(item.mainType) + "/" + std::to_string(item.minorType);
  if (shown.formerKnown)
    return "[Was " + std::to_string(shown.entry.mainType) + "/" +
           std::to_string(shown.entry.minorType) + "]";
  return "[MainType 65535]";
}

std::string FromText(const ItemScreen& v, const packet::CurrentItem& item, bool lookup) {
  std::string text;
  if (item.fromUser != 0) text = "#" + std::to_string(item.fromUser) + " ";
  text += "@" + std::to_string(item.fromSystem);
  return text + NodeNamePart(v.nodes, v.state.lowMemory, lookup, item.fromSystem);
}

std::string ToText(ItemScreen& v, packet::CurrentItem& item, bool lookup) {
  if (item.listLength > 1) return std::to_string(item.listLength) + " Nodes [ALT+L to list]";
  std::string text;
  uint16_t node = item.toSystem;
  if (item.listLength == 1 && item.listBytes.size() >= 2) {
    node = static_cast<uint16_t>(item.listBytes[0] | (item.listBytes[1] << 8));
    v.packet.SetCurrentToSystem(node);
    item.toSystem = node;
  } else if (item.toUser != 0) {
    text = "#" + std::to_string(item.toUser) + " ";
  }
  text += "@" + std::to_string(node);
  return text + NodeNamePart(v.nodes, v.state.lowMemory, lookup, node);
}

void ItemRow(ItemScreen& v, int32_t n) {
  // The whole value area up to the separator before the bar: a shorter text never
  // leaves characters of a longer one behind.
  const std::string number = std::to_string(n);
  const std::string count = std::to_string(v.state.itemCount);
  const std::string text = number + " of " + count;
  screen::Screen& s = v.screen;
  s.PutText(9, kValueCol, views::PadField(text, kItemValueWidth), kPanel);
  s.PutText(9, kValueCol, number.substr(0, kItemValueWidth), kNumber);
  const size_t countAt = number.size() + 4;
  if (countAt < kItemValueWidth)
    s.PutText(9, kValueCol + static_cast<int>(countAt), count.substr(0, kItemValueWidth - countAt),
              kNumber);
  const int64_t percent = v.state.itemCount > 0 ? int64_t{n} * 100 / v.state.itemCount : 0;
  if (v.showPct) v.showPct(9, 41, static_cast<int>(percent));
}

// The index entry's age cache: the age up to 999, 65535 above; written back only when it
// changes.
int32_t UpdateAgeCache(ItemScreen& v, int32_t n, packet::ItemIndex& entry, uint32_t date) {
  const int32_t age = v.findAge ? v.findAge(date) : 0;
  uint16_t wanted = entry.age;
  if (age > 999)
    wanted = packet::kAgeOverflow;
  else if (age >= 0)
    wanted = static_cast<uint16_t>(age);
  if (wanted != entry.age) {
    entry.age = wanted;
    v.packet.WriteEntry(n, entry);
  }
  return age;
}

void DetailRows(ItemScreen& v, packet::CurrentItem& item, const Shown& shown,
                const ItemNaming& naming, int32_t age, bool lookup) {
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
  if (v.drawNetUpBox) v.drawNetUpBox();
  v.screen.PutText(15, 53, views::PadField(naming.netUpKind, 18), kValue);
  v.screen.PutText(16, 53, views::PadField(naming.netUpName, 18), kValue);
}

}  // namespace

std::string Counted(int64_t count, const std::string& unit) {
  return std::to_string(count) + " " + unit + (count == 1 ? "" : "s");
}

std::string RightField(const std::string& text, size_t width) {
  if (text.size() >= width) return text;
  return std::string(width - text.size(), ' ') + text;
}

std::string NodeNamePart(const board::NodeTable& nodes, bool lowMemory, bool lookup,
                         uint16_t node) {
  if (lowMemory || nodes.Empty() || !lookup) return {};
  const int found = board::FindNode(nodes, node);
  if (found == 0) return " <<< nonexistent >>>";
  return " [" + nodes[found].NameText() + "]";
}

bool ShowItem(ItemScreen& v, int32_t n, bool lookupNames) {
  if (!v.packet.GetItem(n)) return false;
  // ItemName may correct the working values (Net FeedBack); the rows show the result.
  packet::CurrentItem item = v.packet.current();
  Shown shown;
  shown.entry = v.packet.Entry(n);
  shown.deleted = item.mainType == packet::kDeletedType;
  shown.formerKnown = shown.deleted && shown.entry.mainType >= 1 && shown.entry.mainType <= 64;
  const int32_t age = UpdateAgeCache(v, n, shown.entry, item.date);
  views::WritePacketRow(v.screen, v.state.networkName, v.state.packetName,
                        v.packetSize ? v.packetSize() : 0);
  ItemRow(v, n);
  const ItemNaming naming = v.nameItem ? v.nameItem(item) : ItemNaming{};
  DetailRows(v, item, shown, naming, age, lookupNames);
  NetUpBox(v, naming);
  return true;
}

}  // namespace torva::views
