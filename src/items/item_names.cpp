/*
 * Item type names.  Each minor-type table is data: a list of (minor, label) pairs with
 * the "Unrecognized Minor Type" fallback; the per-type rules that are not plain lookups
 * (group updates, SSM methods, NetUp) are short functions beside them.
 */
#include "items/item_names.h"

#include <algorithm>
#include <bit>
#include <cctype>

#include "common/bytes.h"

namespace torva::items {
namespace {

// One table row. No row holds a null text, so a null result from Find can only mean that the
// number is not listed.
struct Label {
  int minor;
  const char* text;
};

const std::string kUnrecognizedMinor = "Unrecognized Minor Type";

constexpr Label kUpdateLabels[] = {
    {0, "Mail To All Sysops"},
    {1, "BBSLIST.NET"},
    {2, "CONNECT.NET"},
    {3, "SUBS.LST"},
    {4, "WWIVNEWS.NET"},
    {5, "FBACKHDR.NET"},
    {6, "Extra WWIVNEWS.NET Text"},
    {7, "CATEG.NET"},
    {8, "NETWORKS.LST"},
    {9, "File From NC"},
};

constexpr Label kEmailLabels[] = {
    {1, "From NetPurge"},
    {2, "From AutoSend"},
    {3, "From Dead-Fix"},
    {10, "From NetEdit"},
};

constexpr Label kNetEditLabels[] = {
    {0, "Partial BBSLIST Upd."},
    {1, "BBSLIST Change Req."},
    {2, "Partial CONNECT Upd."},
    {3, "CONNECT Change Req."},
    {4, "Reg. Record Update"},
    {5, "Install Notice To Author"},
    {6, "Req. For Reg. Record"},
    {7, "Reg. Record To Author"},
    {8, "Analysis Request"},
    {9, "Analysis Response"},
    {10, "Auto-FeedBack"},
    {11, "Error Report"},
    {12, "Req. For Ver./Install Info"},
    {13, "ALIASES.NET Req."},
    {14, "Aliases Request (NETWORKS.DAT)"},
    {15, "Aliases Response"},
};

constexpr Label kLinkerLabels[] = {
    {0, "SSM"},
    {512, "Packet Transfer"},
    {513, "Registration Ping"},
    {514, "Registration Pong"},
};

// Whole names of SSM items with minor type 0, by method.
constexpr Label kSsmMethodNames[] = {
    {0, "SSM"},           {2, "NetSend Update From NC"}, {3, "FDL NetPing"},
    {555, "FLINK Item"},  {556, "FLINK Add/Drop"},       {600, "FDL Add/Drop"},
    {601, "FDL NetFile"}, {602, "FDL NetFile Req."},     {603, "FDL NetPing"},
};

constexpr Label kNewExternalLabels[] = {
    {69, "PackScan"},
    {169, "ZEB NetUp (GWARnet)"},
    {398, "VELMO NetFile"},
    {500, "AutoSend Reg. Ping"},
    {501, "AutoSend Reg. Pong"},
    {905, "ZEB NetUp (USLink)"},
    {976, "ZEB NetUp (HerpsNET)"},
    {2121, "DMail"},
};

// Keyed by main type rather than minor type. The trailing blank is needed because PlainName
// appends the bracketed subtype directly.
constexpr Label kSubRequestPrefixes[] = {
    {16, "Sub Add Req. "},
    {17, "Sub Drop Req. "},
    {18, "Sub Add Resp. "},
    {19, "Sub Drop Resp. "},
};

// Indexed by ping number minus one: number 1 is "Loop Test" and number 10 is "BBSDATA.NET".
// ZEBname checks the range before it indexes.
constexpr const char* kPingSubjects[] = {
    "Loop Test", "Processor Version", "Contacts",       "Networks", "Pending",
    "Callout",   "Time Stamps",       "Control Number", "DEAD.NET", "BBSDATA.NET",
};

// A linear search that returns the first match, or null when there is none. The array size is
// deduced, so a table can grow without any other change.
template <size_t N>
const char* Find(const Label (&table)[N], int minor) {
  const auto it = std::find_if(std::begin(table), std::end(table),
                               [&](const Label& l) { return l.minor == minor; });
  return it == std::end(table) ? nullptr : it->text;
}

template <size_t N>
std::string LabelOr(const Label (&table)[N], int minor, const std::string& fallback) {
  const char* text = Find(table, minor);
  return text ? std::string(text) : fallback;
}

std::string Bracket(const std::string& label) {
  return "[" + label + "]";
}

std::string SubtypeBracket(const std::string& subtype) {
  return Bracket("SubType " + subtype);
}

// Minor type 0 has no label of its own: it is Net FeedBack when the sending system is 0 and plain
// mail otherwise. For other minor types the flag is left as the caller set it, so it must start
// out false.
std::string EmailSuffix(const packet::CurrentItem& item, bool& netFeedBack) {
  if (item.minorType == 0) {
    netFeedBack = item.fromSystem == 0;
    return netFeedBack ? Bracket("Net FeedBack") : "";
  }
  return Bracket(LabelOr(kEmailLabels, item.minorType, kUnrecognizedMinor));
}

// The method counts only for minor type 0; 99 and the unrecognized minor types are settled before
// it is looked at.
std::string SsmName(uint16_t minor, uint16_t method) {
  if (minor == 99) return "SSM [LinkUp]";
  if (minor != 0) return "SSM " + Bracket(kUnrecognizedMinor);
  return LabelOr(kSsmMethodNames, method, "SSM" + Bracket("Unrecognized Method"));
}

// The low byte is the group and the range gives the direction. Minor 5 gives "[Full (Grp. 5) NC ->
// Net]", 261 gives "[Partial GC5 -> NC]" and 517 gives "[Partial (Grp. 5) NC -> Net]". The values
// 256 and 512, which would mean group 0, fall through to the unrecognized label, as does
// everything from 768 up.
std::string GroupUpdateSuffix(uint16_t minor) {
  const std::string g = std::to_string(minor % 256);
  if (minor <= 255) return minor == 0 ? "[Full NC -> Net]" : "[Full (Grp. " + g + ") NC -> Net]";
  if (minor >= 257 && minor <= 511) return "[Partial GC" + g + " -> NC]";
  if (minor >= 513 && minor <= 767) return "[Partial (Grp. " + g + ") NC -> Net]";
  return Bracket(kUnrecognizedMinor);
}

std::string GroupInfoName(uint16_t minor) {
  const std::string g = std::to_string(minor % 256);
  return "Group Info " + Bracket(minor == 0 ? "Verified GC" + g + " Mail" : "Group " + g);
}

std::string SubsInfoName(uint16_t minor) {
  if (minor == 0) return "Subs Info Ping";
  if (minor == 1) return "Subs Info Pong";
  return "Subs Info " + Bracket(kUnrecognizedMinor);
}

// The minor type's own label wins whether or not the item passed the NetUp check. The check only
// changes the fallback, so a verified item with an unlisted minor type is still named as a NetUp.
std::string NewExternalName(uint16_t minor, bool netUp) {
  const std::string fallback = netUp ? "ZEB NetUp (Unknown Net!)" : kUnrecognizedMinor;
  return "New External " + Bracket(LabelOr(kNewExternalLabels, minor, fallback));
}

// Minor 411 replaces the whole name, prefix included, so it is tested before the table.
std::string NetEditName(uint16_t minor) {
  if (minor == 411) return "BBS_DIR Item";
  return "NetEdit " + Bracket(LabelOr(kNetEditLabels, minor, kUnrecognizedMinor));
}

// An unlisted minor type gives the bare prefix with its trailing blank, not the unrecognized label
// used elsewhere.
std::string LinkerName(uint16_t minor) {
  const char* label = Find(kLinkerLabels, minor);
  return label ? "Linker " + Bracket(label) : "Linker ";
}

std::string SubsListName(uint16_t minor) {
  return minor == 0 ? "SUBS.LST" : "SUBS." + std::to_string(minor);
}

// The name of every main type but 27, whose name needs the NetUp check.
std::string PlainName(const packet::CurrentItem& item, bool& netFeedBack) {
  const uint16_t minor = item.minorType;
  const std::string& sub = item.subtype;
  // clang-format off
  switch (item.mainType) {
    case 1:  return "Update " + Bracket(LabelOr(kUpdateLabels, minor, kUnrecognizedMinor));
    case 2:  return "Email " + EmailSuffix(item, netFeedBack);
    case 7:  return "Email By Name " + EmailSuffix(item, netFeedBack);
    case 3:  return "Post " + SubtypeBracket(sub);
    case 5:  return "Pre-Post " + SubtypeBracket(sub);
    case 6:  return "External [Old]";
    case 8:  return NetEditName(minor);
    case 9:  return SubsListName(minor);
    case 10: return LinkerName(minor);
    case 11: return "BBSLIST." + std::to_string(minor) + " " + GroupUpdateSuffix(minor);
    case 12: return "CONNECT." + std::to_string(minor) + " " + GroupUpdateSuffix(minor);
    case 14: return GroupInfoName(minor);
    case 15: return SsmName(minor, item.method);
    case 16: case 17: case 18: case 19:
             // Find cannot return null here, since 16 to 19 each have a row. Another case label
             // added to this branch needs a row too, or a null pointer would be joined to a
             // string.
             return Find(kSubRequestPrefixes, item.mainType) + SubtypeBracket(sub);
    case 20: return SubsInfoName(minor);
    case 26: return "Post By Name " + SubtypeBracket(sub);
    case packet::kDeletedType: return "<<< Deleted >>>";
    default: return "Unrecognized Main Type";
  }
  // clang-format on
}

}  // namespace

// The layout is 2 + 1 + 1 + 8 + 8 = 20 bytes: kind, number, key, code and check.
NetUpRecord NetUpRecord::Decode(std::span<const uint8_t, kNetUpRecordSize> b) {
  NetUpRecord r;
  r.kind = common::GetLe16(b.data());
  r.number = b[2];
  r.key = b[3];
  std::copy(b.begin() + 4, b.begin() + 12, r.code.begin());
  uint64_t bits = 0;
  // Goes from byte 19 down to byte 12, so the byte at the lowest offset ends up least significant
  // whatever the host's byte order. The finished 64-bit pattern is then reinterpreted as a double,
  // not converted.
  for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[12 + i];
  r.check = std::bit_cast<double>(bits);
  return r;
}

std::string NetUpRecord::Numeral() const {
  std::string out;
  for (uint8_t c : code) out.push_back(static_cast<char>(c ^ key));
  return out;
}

// Each digit multiplies the running value by 36, so "1Z" gives 1 * 36 + 35 = 71. Eight digits stay
// below 36^8, about 2.8e12, which a double holds exactly; that is why IsZEBNetUp can compare with
// plain inequality. A blank between digits counts as a bad character and gives 0.
double B36code(std::string_view text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  text = text.substr(first, text.find_last_not_of(' ') - first + 1);
  double value = 0;
  for (char ch : text) {
    // The cast matters because toupper is undefined for negative values, which a signed char
    // yields for bytes above 127.
    const int c = std::toupper(static_cast<unsigned char>(ch));
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'Z') {
      digit = c - 'A' + 10;
    } else {
      return 0;
    }
    value = value * 36 + digit;
  }
  return value;
}

std::string ZEBname(int32_t kind, int number) {
  const std::string n = std::to_string(number);
  // Worked out for every kind but used only by 10 and 11. The range test keeps the index inside
  // the table for numbers such as 0 or 200.
  const std::string subject =
      number >= 1 && number <= 10 ? kPingSubjects[number - 1] : "Unrecognized Type";
  switch (kind) {
    case 1:
      return "BBSLIST.NET";
    case 2:
      return "BBSLIST." + n;
    case 3:
      return "CONNECT.NET";
    case 4:
      return "CONNECT." + n;
    case 5:
      return number == 0 ? "SUBS.LST" : "SUBS." + n;
    case 6:
      return "FBACKHDR.NET";
    case 7:
      return "NETNEWS.MSG";
    case 8:
      return "CATEG.NET";
    case 9:
      return "Mail To All Sysops";
    case 10:
      return "Ping " + Bracket(subject);
    case 11:
      return "Pong " + Bracket(subject);
    default:
      return {};
  }
}

std::optional<NetUpRecord> IsZEBNetUp(const packet::ItemHeader& header,
                                      std::span<const uint8_t> text) {
  // The length in the header is what the item claims, while text.size() is what was really read;
  // both must reach 20 before the record is decoded.
  if (header.mainType != kNewExternalType || header.length < 20 || header.method != 0) return {};
  if (text.size() < kNetUpRecordSize) return {};
  const auto r = NetUpRecord::Decode(text.first<kNetUpRecordSize>());
  if (r.kind < 1 || r.kind > 11) return {};
  if (B36code(r.Numeral()) != r.check) return {};
  // Kinds 2, 4 and 5 accept any number because it becomes part of the file name. Kinds that name
  // one fixed thing must carry 0, and ping and pong need a listed subject. A ping must also come
  // from system 1 and a pong must go to system 1.
  switch (r.kind) {
    case 1:
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
      if (r.number != 0) return {};
      break;
    case 10:
    case 11:
      if (r.number < 1 || r.number > 10) return {};
      if (r.kind == 10 && header.fromSystem != 1) return {};
      if (r.kind == 11 && header.toSystem != 1) return {};
      break;
    default:
      break;
  }
  return r;
}

std::optional<NetUpRecord> IsZEBNetUp(packet::LoadedPacket& packet, int32_t itemNumber) {
  const int64_t position = packet.Entry(itemNumber).position;
  const packet::ItemHeader header = packet.ReadHeader(position);
  if (header.mainType != kNewExternalType) return {};
  // The destination list holds two bytes per entry between the header and the text, so a list of 3
  // moves the text 6 bytes on. A length that is not positive counts as no list.
  const int64_t list = header.listLength > 0 ? 2 * int64_t{header.listLength} : 0;
  std::array<uint8_t, kNetUpRecordSize> bytes{};
  const size_t got =
      packet.ReadBytes(position + packet::kItemHeaderSize + list, bytes.data(), bytes.size());
  // The span covers just the bytes that were read, so a text cut off by the end of the file fails
  // the size test.
  return IsZEBNetUp(header, std::span<const uint8_t>(bytes.data(), got));
}

// Main type 27 returns early and so never gets the Net FeedBack correction. An empty isNetUp
// counts as "not a NetUp item".
ItemNameResult ItemName(packet::CurrentItem& item, uint16_t ownNode, const NetUpCheck& isNetUp) {
  ItemNameResult result;
  if (item.mainType == kNewExternalType) {
    result.netUp = isNetUp ? isNetUp() : std::nullopt;
    result.currentItemIsNetUp = result.netUp.has_value();
    result.name = NewExternalName(item.minorType, result.currentItemIsNetUp);
    return result;
  }
  result.name = PlainName(item, result.netFeedBack);
  // Must follow the naming, which recognises Net FeedBack by a fromSystem of 0. Once corrected,
  // the same item is no longer recognised on a second call unless the own node is itself 0.
  if (result.netFeedBack) {
    item.fromSystem = ownNode;
    item.toSystem = ownNode;
    item.fromUser = 0;
  }
  return result;
}

ItemNameResult ItemName(packet::LoadedPacket& packet, packet::CurrentItem& item) {
  // The item number is captured by value and the packet by reference; the check runs inside this
  // call, so the reference stays valid.
  return ItemName(item, packet.ownNode(),
                  [&packet, n = item.number] { return IsZEBNetUp(packet, n); });
}

}  // namespace torva::items
