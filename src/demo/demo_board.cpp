/*
 * The demo board's content.  "The Harbor Light BBS" is node 2050 in WWIVnet, 40 in
 * IceNET and 40050 in GWARnet.  Node lists are generated from name tables so that they
 * are long enough to scroll, with the systems that the items name fixed by hand.  Each
 * packet is a table of items; texts are UTF-8 here and become CP437 when written.
 */
#include "demo/demo_board.h"

#include <algorithm>
#include <bit>
#include <ctime>
#include <filesystem>

#include "common/cp437.h"
#include "common/errors.h"

namespace torva::demo {

namespace {

using board::NodeRecord;

constexpr uint16_t kWwivNode = 2050, kIceNode = 40, kGwarNode = 40050;
// Bits of a node's flag word in the DOS numbering, combined with |. The node tables below use
// these even for a WWIV 5 board; DemoBoard translates them with Wwiv5Flags once every list is
// built.
constexpr uint16_t kHst = 0x0004, kV32 = 0x0020, kV32bis = 0x0040, kAc = 0x0010, kGc = 0x0100,
                   kNc = 0x0200, kFido = 0x0001, kV34 = 0x4000, kServer = 0x0800, kEndNode = 0x2000;

// ---------------------------------------------------------------------------------------
// Node lists

constexpr const char* kFirst[] = {
    "Crystal", "Midnight", "Silver",  "Iron",    "Northern", "Electric",  "Lost",   "Hidden",
    "Neon",    "Copper",   "Velvet",  "Thunder", "Frozen",   "Golden",    "Shadow", "Desert",
    "Lunar",   "Rusty",    "Emerald", "Prairie", "Cosmic",   "Wandering", "Quiet",  "Starlit"};
// This table has 23 entries against kFirst's 24. The two lengths share no factor, so NodeName
// repeats a pair of words only after 24 * 23 = 552 indexes.
constexpr const char* kSecond[] = {
    "Palace",  "Express",  "Tower",    "Lighthouse", "Frontier", "Dungeon", "Oasis",     "Outpost",
    "Garage",  "Junction", "Cavern",   "Circuit",    "Mill",     "Station", "Attic",     "Forge",
    "Archive", "Saloon",   "Workshop", "Depot",      "Keep",     "Bunker",  "Greenhouse"};
constexpr const char* kSuffix[] = {" BBS", "", " Online", " BBS", " Systems", "", " BBS"};
// Apart from 999, each code here has an entry in kRegions. A generated system in 999 therefore has
// a phone number with no region.
constexpr const char* kAreas[] = {"213", "310", "408", "415", "714", "818", "214", "512",
                                  "713", "817", "212", "516", "718", "914", "305", "407",
                                  "813", "312", "708", "416", "519", "613", "905", "206",
                                  "503", "602", "303", "404", "617", "999", "801", "919"};
// Eight entries, as in kFlagSets. Generated indexes both tables with the same i, so a speed stays
// paired with the flags in the same position; adding an entry to one table alone breaks that
// pairing.
constexpr uint16_t kSpeeds[] = {2400, 9600, 14400, 14400, 16800, 19200, 28800, 28800};
constexpr uint16_t kFlagSets[] = {kV32, kV32 | kV32bis,  kHst,           kHst | kV32bis, kV34,
                                  0,    kV32bis | kFido, kV34 | kEndNode};

// The index wraps at the table's length, so callers may pass i times a multiplier plus an offset
// without checking the range. The result refers to the table entry itself, not to a copy.
template <typename T, size_t N>
const T& Pick(const T (&table)[N], size_t i) {
  return table[i % N];
}

// Each multiplier shares no factor with the length of its table, so successive indexes visit all
// its entries in a scattered order. Index 0 takes kFirst[3], kSecond[5] and kSuffix[1] and gives
// "The Iron Dungeon"; every fifth index gets the leading "The".
std::string NodeName(size_t i) {
  std::string name = (i % 5 == 0 ? "The " : "");
  name += Pick(kFirst, i * 7 + 3);
  name += " ";
  name += Pick(kSecond, i * 11 + 5);
  return name + Pick(kSuffix, i * 3 + 1);
}

// The number follows from i alone, so each run gives the same lists. i = 1 takes kAreas[7] and
// gives "512-237-7919". Since % binds tighter than +, the middle part is 200 + (i * 37 % 800),
// which stays within 200..999. The text is 12 characters and fits the buffer with its NUL.
std::string Phone(size_t i) {
  char buf[16];
  // 7919 shares no factor with 10000, so the last four digits differ for any two indexes below
  // 10000.
  std::snprintf(buf, sizeof buf, "%s-%03zu-%04zu", Pick(kAreas, i * 5 + 2), 200 + i * 37 % 800,
                i * 7919 % 10000);
  return buf;
}

// number is the system's address, while i only selects its name, phone and settings. Callers give
// each network another range of i so that the networks do not show the same systems.
NodeRecord Generated(uint16_t number, size_t i, uint16_t hub) {
  // Hops run from 1 to 6. A system one hop away is its own next hop; the others go through hub.
  // For WWIVnet, i = 0 gives @100 with next 100, and i = 1 gives @142 with two hops and next 1.
  const uint16_t hops = static_cast<uint16_t>(1 + i % 6);
  return MakeNode(number, Phone(i), NodeName(i), static_cast<uint8_t>(1 + i % 6), Pick(kSpeeds, i),
                  Pick(kFlagSets, i), hops == 1 ? number : hub, hops);
}

// A hand-written node, with its fields in the order of MakeNode's parameters. Plain pointers let
// the tables be constexpr. In each of the three tables the board's own entry has itself as next
// and 0 hops.
struct KeyNode {
  uint16_t number;
  const char* phone;
  // Stored as written, so the board's own entry repeats the same name in all three tables; a
  // renamed board needs all three changed, along with the item texts that mention it.
  const char* name;
  uint8_t group;
  uint16_t speed, flags, next, hops;
};

// The systems the WWIVnet items come from and go to.
constexpr KeyNode kWwivKeys[] = {
    {1, "310-555-0101", "WWIVnet Central Hub", 0, 28800, kNc | kV32bis | kServer, 1, 1},
    {8, "415-555-0188", "Sparks & Static Ham BBS", 1, 14400, kGc | kHst, 1, 2},
    {12, "212-555-0112", "Compiler Corner", 1, 16800, kAc | kV32bis, 12, 1},
    {2050, "416-555-2050", "The Harbor Light BBS", 4, 28800, kV34 | kV32bis, 2050, 0},
    {4051, "214-555-4051", "Night Owl's Roost", 2, 14400, kV32bis, 12, 2},
    {6502, "408-555-6502", "Retro Computing Guild", 3, 9600, kHst, 1, 2},
    {9090, "999-555-9090", "The Last Stop", 6, 2400, 0, 1, 3},
    {32000, "303-555-3200", "Mountain Peak BBS", 5, 28800, kV34, 1, 2},
};

// @123 is reached through @17, which is why the Flink records in IceIncoming give 123 as the
// origin and 17 as the sender. Its area code 604 is not in kAreas, so it is the one system in
// British Columbia.
constexpr KeyNode kIceKeys[] = {
    {1, "519-555-0001", "IceNET Coordinator", 0, 28800, kNc | kV34, 1, 1},
    {40, "416-555-2050", "The Harbor Light BBS", 1, 28800, kV34, 40, 0},
    {17, "613-555-0017", "Frostbite Archives", 1, 14400, kGc | kHst, 1, 2},
    {88, "905-555-0088", "Polar Express BBS", 2, 16800, kV32bis, 1, 2},
    {123, "604-555-0123", "Glacier Point", 3, 9600, kV32, 17, 3},
};

// @52000 has @40001 as its next hop, so mail for it belongs in S40001.NET, where GwarOutbound puts
// it. The numbers above 32767 need an unsigned 16-bit type at every step.
constexpr KeyNode kGwarKeys[] = {
    {1, "801-555-0001", "GWARnet Headquarters", 0, 28800, kNc | kV34, 1, 1},
    {40050, "416-555-2050", "The Harbor Light BBS", 2, 28800, kV34, 40050, 0},
    {40001, "919-555-4001", "Wargames Central", 2, 28800, kGc | kV34, 1, 2},
    {52000, "602-555-5200", "Desert Storm BBS", 3, 14400, kV32bis, 40001, 3},
    {65001, "206-555-6500", "Rainy Day Gaming", 4, 16800, kAc | kHst, 1, 2},
};

// Adds the fixed systems to a generated list. They go to the end in table order, so a caller that
// wants a sorted list has to sort afterwards.
template <size_t N>
std::vector<NodeRecord> WithKeys(std::vector<NodeRecord> nodes, const KeyNode (&keys)[N]) {
  for (const auto& k : keys) {
    // A generated system with the same number is dropped first. Otherwise the list would hold that
    // number twice and a lookup could find the wrong system.
    std::erase_if(nodes, [&](const NodeRecord& r) { return r.number == k.number; });
    nodes.push_back(MakeNode(k.number, k.phone, k.name, k.group, k.speed, k.flags, k.next, k.hops));
  }
  return nodes;
}

// Compares numbers alone. std::sort may reorder equal elements, which does not matter here because
// no number occurs twice in a list.
bool ByNumber(const NodeRecord& a, const NodeRecord& b) {
  return a.number < b.number;
}

// WWIVnet: 240 systems, kept sorted as the network software keeps it.
std::vector<NodeRecord> WwivNodes() {
  std::vector<NodeRecord> nodes;
  // Successive numbers differ by 42, or by 35 where i % 7 falls back to 0, so they are distinct
  // and run from 100 to 9571. None of them equals a number in kWwivKeys, which makes 232 + 8 = 240
  // systems; other factors could collide and shorten the list.
  for (size_t i = 0; i < 232; ++i)
    nodes.push_back(Generated(static_cast<uint16_t>(100 + i * 41 + i % 7), i, 1));
  nodes = WithKeys(std::move(nodes), kWwivKeys);
  std::sort(nodes.begin(), nodes.end(), ByNumber);
  return nodes;
}

// IceNET: 130 systems in the order they joined, so the viewer has to sort them.
std::vector<NodeRecord> IceNodes() {
  std::vector<NodeRecord> nodes;
  // 53 and 1250 share no factor, so the 125 numbers are distinct, between 200 and 1449, and clear
  // of the five key nodes below 200. The order falls back when the product passes 1250: i = 23
  // gives 1419 and i = 24 gives 222. Sorting here would remove the unsorted case the list
  // provides.
  for (size_t i = 0; i < 125; ++i)
    nodes.push_back(Generated(static_cast<uint16_t>(200 + (i * 53) % 1250), i + 300, 17));
  return WithKeys(std::move(nodes), kIceKeys);
}

// GWARnet numbers its systems above 32767.
std::vector<NodeRecord> GwarNodes() {
  std::vector<NodeRecord> nodes;
  // The highest number is 33000 + 59 * 520 = 63680, which still fits in 16 bits. About 62 systems
  // is the limit before the cast to uint16_t would wrap.
  for (size_t i = 0; i < 60; ++i)
    nodes.push_back(Generated(static_cast<uint16_t>(33000 + i * 520), i + 700, 40001));
  nodes = WithKeys(std::move(nodes), kGwarKeys);
  std::sort(nodes.begin(), nodes.end(), ByNumber);
  return nodes;
}

// A line with a name opens a region, and the area codes under it belong to that region until the
// next name. 999, used by kAreas and by @9090, has no entry, so a lookup for it has to cope with
// finding nothing.
constexpr const char* kRegions =
    "; Telephone regions for the node display\r\n"
    "California\r\n213\r\n310\r\n408\r\n415\r\n714\r\n818\r\n"
    "Texas\r\n214\r\n512\r\n713\r\n817\r\n"
    "New York\r\n212\r\n516\r\n718\r\n914\r\n"
    "Florida\r\n305\r\n407\r\n813\r\n"
    "Illinois\r\n312\r\n708\r\n"
    "Ontario, Canada\r\n416\r\n519\r\n613\r\n905\r\n"
    "British Columbia, Canada\r\n604\r\n"
    "Pacific Northwest\r\n206\r\n503\r\n"
    "Arizona\r\n602\r\n"
    "Colorado\r\n303\r\n"
    "Georgia\r\n404\r\n"
    "Massachusetts\r\n617\r\n"
    "Utah\r\n801\r\n"
    "North Carolina\r\n919\r\n";

// ---------------------------------------------------------------------------------------
// Item texts

// The board's time: local wall-clock seconds, which the texts' date lines show, and what
// to take off them for a header date (a WWIV 5 board stamps its items in UTC).
struct Now {
  // Seconds counted as if the wall clock showed UTC, so a plain UTC conversion prints the local
  // time.
  int64_t local = 0;
  // Zero for a DOS board. West of Greenwich it is negative: five hours behind UTC gives -18000,
  // and taking that off moves a header date five hours forward.
  int64_t utcShift = 0;
};

std::string DateLine(int64_t when) {
  const std::time_t t = static_cast<std::time_t>(when);
  std::tm tm{};
  // localtime_r would apply the zone a second time.
  gmtime_r(&t, &tm);  // the stamp is local time already
  char buf[40];
  // The form is "Thu Jan 01 00:00:00 1970" for a stamp of 0: 24 characters, so the buffer has room
  // to spare.
  std::strftime(buf, sizeof buf, "%a %b %d %H:%M:%S %Y", &tm);
  return buf;
}

// Every line gets its CR LF, the last one too, and an empty string gives a blank line. Several
// texts below are namespace-scope strings built by this function during static initialisation, so
// DemoBoard must not be called from another file's static initialiser, which might run before they
// exist.
std::string Lines(std::initializer_list<std::string_view> lines) {
  std::string out;
  for (auto l : lines) out += std::string(l) + "\r\n";
  return out;
}

// author is the complete line as readers see it, number and node included, such as "Night Owl #5
// @4051". Nothing derives it from the header, so it has to be kept in step with the fromSys and
// fromUser given beside it.
struct Message {
  std::string title, author;
  std::string body;  // UTF-8, lines ended by CR LF
};

// Title NUL author CR LF date CR LF body, in CP437.
std::string MessageText(const Message& m, int64_t when) {
  // '\0' is added as a char because adding the literal "\0" would append nothing. when is local
  // time, even on a board whose header dates are UTC. The date line is plain ASCII and needs no
  // conversion to CP437.
  return common::Cp(m.title) + '\0' + common::Cp(m.author) + "\r\n" + DateLine(when) + "\r\n" +
         common::Cp(m.body);
}

// Puts a name and a NUL ahead of the rest of an item's text: a sub's name for posts and
// subscription items, a user's name for mail addressed by name. With an empty rest the NUL stays,
// so "GENCHAT" becomes 8 bytes.
std::string Named(std::string_view prefix, std::string_view rest) {
  return std::string(prefix) + '\0' + std::string(rest);
}

// The packet being filled, with the board's clock.
class Items {
 public:
  // p is kept by reference, so the PacketBuilder must outlive this object. own is the board's node
  // number in the packet's network, which differs from one network to the next.
  Items(PacketBuilder& p, const Now& now, uint16_t own)
      : p_(p), now_(now.local), shift_(now.utcShift), own_(own) {}

  // Local time, for date lines. Fractions of an hour are allowed and cut to whole seconds: 2.5
  // takes off 9000.
  uint32_t At(double hoursAgo) const {
    return static_cast<uint32_t>(now_ - static_cast<int64_t>(hoursAgo * 3600));
  }

  // Builds a header without touching the packet. It has no parameter for method or length, so
  // callers that need those set them on the returned copy before adding the item.
  packet::ItemHeader Head(uint16_t main, uint16_t minor, uint16_t toSys, uint16_t toUser,
                          uint16_t fromSys, uint16_t fromUser, double hoursAgo) const {
    packet::ItemHeader h;
    h.mainType = main;
    h.minorType = minor;
    h.toSystem = toSys;
    h.toUser = toUser;
    h.fromSystem = fromSys;
    h.fromUser = fromUser;
    // The one place in this class where the zone shift is applied. shift_ is a signed 64-bit
    // value, so the subtraction is done in 64 bits and a negative shift adds time as intended.
    // With a DOS board's shift of 0 the header date equals the text's date line.
    h.date = static_cast<uint32_t>(At(hoursAgo) - shift_);
    return h;
  }

  // Main type 2, addressed to a user of this board. ago goes to both the header and the text, so
  // the two show the same moment.
  void Mail(uint16_t toUser, uint16_t fromSys, uint16_t fromUser, double ago, const Message& m,
            uint16_t minor = 0) {
    p_.AddItem(Head(2, minor, own_, toUser, fromSys, fromUser, ago), MessageText(m, At(ago)));
  }
  // Main type 26: a post arriving here. It has no receiving user, and the sub's name and a NUL
  // come before the title.
  void Post(std::string_view sub, uint16_t fromSys, uint16_t fromUser, double ago,
            const Message& m) {
    p_.AddItem(Head(26, 0, own_, 0, fromSys, fromUser, ago), Named(sub, MessageText(m, At(ago))));
  }
  // A post leaving this board. The header's destination is 0 because the real ones are in list, so
  // one copy of the text serves all the systems in it. list is a view, and the caller's array must
  // live until the call returns.
  void PostTo(std::span<const uint16_t> list, std::string_view sub, uint16_t fromUser, double ago,
              const Message& m) {
    p_.AddItem(Head(26, 0, 0, 0, own_, fromUser, ago), Named(sub, MessageText(m, At(ago))), list);
  }
  // Takes the text as it stands. The caller supplies the title, author and date lines where the
  // item needs them, and converts to CP437 any text that is not plain ASCII.
  void Add(const packet::ItemHeader& h, std::string_view text = {},
           std::span<const uint16_t> l = {}) {
    p_.AddItem(h, text, l);
  }
  PacketBuilder& packet() { return p_; }
  uint16_t own() const { return own_; }

 private:
  PacketBuilder& p_;
  int64_t now_;
  int64_t shift_;
  uint16_t own_;
};

// ---------------------------------------------------------------------------------------
// Binary records of special items

void Put16(std::string& s, size_t at, uint16_t v) {
  s[at] = static_cast<char>(v & 0xFF);
  s[at + 1] = static_cast<char>(v >> 8);
}

// Low byte first like Put16. Writing byte by byte also allows odd offsets, such as 23 in the
// PackScan record.
void Put32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Fills exactly width bytes. Shorter text is padded with NULs; text of width bytes or more is cut
// and leaves no NUL at the end, so a reader has to stop at the field's width.
void PutText(std::string& s, size_t at, std::string_view text, size_t width) {
  for (size_t i = 0; i < width; ++i) s[at + i] = i < text.size() ? text[i] : '\0';
}

// Reads digits and upper-case letters as base 36, A being 10: "1Z" is 1 * 36 + 35 = 71. Eight
// digits stay below 36^8, about 2.8 * 10^12, which a double holds exactly, so the check value can
// be compared without a tolerance. Other characters are not rejected.
double B36(std::string_view numeral) {
  double v = 0;
  for (char c : numeral) v = v * 36 + (c <= '9' ? c - '0' : c - 'A' + 10);
  return v;
}

// The 20-byte record of a ZEB NetUp item; a wrong check value makes it fail the test.
std::string NetUpRecord(uint16_t kind, uint8_t number, uint8_t key, std::string_view numeral,
                        bool valid = true) {
  // Layout: kind at 0, number at 2, key at 3, eight masked characters at 4, and the check value as
  // a double at 12, which ends at 20.
  std::string r(20, '\0');
  Put16(r, 0, kind);
  r[2] = static_cast<char>(number);
  r[3] = static_cast<char>(key);
  // numeral must be exactly eight characters: the loop reads eight without checking, while B36
  // below converts the whole of it. With key 0x5A the character '0' (0x30) is stored as 0x6A; the
  // key itself is stored in byte 3, so a reader can undo the XOR.
  for (size_t i = 0; i < 8; ++i) r[4 + i] = static_cast<char>(numeral[i] ^ key);
  // The 1 is added to the number before its bits are taken, so an invalid record still holds a
  // proper double, just one too high.
  const uint64_t bits = std::bit_cast<uint64_t>(B36(numeral) + (valid ? 0 : 1));
  for (int i = 0; i < 8; ++i) r[12 + i] = static_cast<char>((bits >> (8 * i)) & 0xFF);
  return r;
}

// The usual CRC-32, as ZIP archives use it, worked bit by bit without a table. "123456789" gives
// 0xCBF43926 and empty data gives 0.
uint32_t Crc32(std::string_view data) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    // 0 - (crc & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied for a set bit without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string FlinkRecord(uint16_t origin, uint16_t from, uint16_t block, uint16_t count,
                        std::string_view fromNet, std::string_view originNet) {
  // The two names take up bytes 12..27 and 28..43 and so end the record at 44. Bytes 8..11 stay
  // zero. The sender's network comes before the origin's, the reverse of the node numbers at 0 and
  // 2.
  std::string r(44, '\0');
  Put16(r, 0, origin);
  Put16(r, 2, from);
  Put16(r, 4, block);
  Put16(r, 6, count);
  PutText(r, 12, fromNet, 16);
  PutText(r, 28, originNet, 16);
  return r;
}

std::string LinkerRecord(std::string_view net, std::string_view file, std::string_view descr,
                         uint16_t block, uint16_t count) {
  // The fields follow one another without gaps: 0 + 16 = 16, 16 + 13 = 29, 29 + 59 = 88. The 13
  // bytes for the file hold a DOS 8.3 name of up to 12 characters and its NUL. Bytes 92..96 stay
  // zero.
  std::string r(97, '\0');
  PutText(r, 0, net, 16);
  PutText(r, 16, file, 13);
  PutText(r, 29, descr, 59);
  Put16(r, 88, block);
  Put16(r, 90, count);
  return r;
}

// The fields are filled by position in IceIncoming, so changing their order here changes what each
// value there means. It is not the order of the record either, where the receiver's names and
// numbers precede the sender's.
struct PackScan {
  std::string file, description, remark, toNet, fromNet;
  // A view of the attached file's bytes, not a copy; the string behind it must live until the
  // record has been made.
  std::string_view content;
  uint32_t date;
  uint16_t toNode, toUser, fromNode, fromUser;
};

std::string PackScanRecord(const PackScan& s) {
  // Fields that are not written stay zero: bytes 0..9, 27..28, 108..111 and everything from 212.
  // An offset can be checked against its neighbour, for instance 112 + 60 = 172 and 172 + 16 =
  // 188.
  std::string r(232, '\0');
  PutText(r, 10, s.file, 13);
  Put32(r, 23, static_cast<uint32_t>(s.content.size()));
  Put32(r, 29, s.date);
  PutText(r, 33, s.description, 59);
  // The size at 23 and this CRC cover the content alone. The caller has to append exactly the same
  // bytes after the record, or neither value will match.
  Put32(r, 92, Crc32(s.content));
  Put16(r, 96, 2);
  Put16(r, 98, 0);
  Put32(r, 100, 1);
  Put32(r, 104, 1);
  PutText(r, 112, s.remark, 60);
  PutText(r, 172, s.toNet, 16);
  Put16(r, 188, s.toNode);
  Put16(r, 190, s.toUser);
  PutText(r, 192, s.fromNet, 16);
  Put16(r, 208, s.fromNode);
  Put16(r, 210, s.fromUser);
  return r;
}

// ---------------------------------------------------------------------------------------
// Texts with colour and graphics

const std::string kLighthouse = Lines({
    "\x1b[2J\x1b[0;1;33m           ▄█▄\x1b[0;36m                  ░▒▓█ \x1b[1;37mThe Harbor Light "
    "BBS\x1b[0;36m █▓▒░",
    "\x1b[1;33m        ▀▄\x1b[0;37m▐\x1b[1;33m███\x1b[0;37m▌\x1b[1;33m▄▀\x1b[0;37m                 "
    "  Toronto, Ontario  (416)",
    "\x1b[0;37m           \x1b[47;30m▐█▌\x1b[0;37m                    \x1b[1;34mWWIVnet "
    "\x1b[1;37m@2050\x1b[0;37m  ·  \x1b[1;36mIceNET \x1b[1;37m@40",
    "\x1b[0;31m          ▐\x1b[41;37m▀▀▀\x1b[0;31m▌\x1b[0;37m                   \x1b[1;31mGWARnet "
    "\x1b[1;37m@40050",
    "\x1b[0;37m          \x1b[47;30m▐███▌\x1b[0m",
    "\x1b[0;31m         ▐\x1b[41;37m▀▀▀▀▀\x1b[0;31m▌\x1b[0;37m          \x1b[5;1;32mNOW "
    "ONLINE\x1b[0;32m 24 hours · 28.8k V.34",
    "\x1b[0;37m         \x1b[47;30m▐█████▌\x1b[0m",
    "\x1b[1;34m  "
    "~~~~~~\x1b[0;37m▐\x1b[47;30m███████\x1b[0;37m▌\x1b[1;34m~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~~"
    "~~~~",
    "\x1b[0;34m ≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈≈",
    "\x1b[0m",
    "Drawn in TheDraw for the ANSIART sub.  Feel free to use it on your own board",
    "if you keep the credit line:  \x1b[1;33mart by Ember\x1b[0m",
});

// The line beginning with ESC [M is ANSI music, a tune ended by byte 0x0E; a viewer that does not
// play it should leave it out as a whole. The three QSO counts add up to the 412 contacts in the
// text.
const std::string kBanner = Lines({
    "\x1b[0;1;44;37m╔══════════════════════════════════════════╗\x1b[0m",
    "\x1b[1;44;37m║\x1b[33m   F I E L D   D A Y   1 9 9 6            \x1b[37m║\x1b[0m",
    "\x1b[1;44;37m╚══════════════════════════════════════════╝\x1b[0m",
    "\x1b[M T160L8O4CEGO5C4P8O4GO5C2\x0e",
    "Results are in!  Our club made \x1b[1;32m412 contacts\x1b[0m on 20 and 40 meters, with",
    "the generator running all 24 hours.  \x1b[36mThanks\x1b[0m to everyone who came out.",
    "",
    "  Band   Mode   QSOs",
    "  ────   ────   ────",
    "  20m    SSB     187",
    "  40m    CW      163",
    "  2m     FM       62",
});

// A hex escape in C++ takes in every hex digit that follows, so "\x035" would be one character.
// The literals are broken after each \x03 and \x04 to keep the digit apart. "\x03" "11." is
// therefore colour 1 followed by the text "1.", and the digit after \x04 is the option level its
// line needs.
const std::string kOptional = Lines({
    "\x02\x03"
    "5*** Board meeting notes ***",
    "\x02\x03"
    "2Sysops of WWIVnet Group 4",
    "",
    "We met on the conference bridge Tuesday night.  Topics:",
    "",
    "  \x03"
    "11.\x03"
    "0 Moving the group hub to a faster line",
    "  \x03"
    "12.\x03"
    "0 Who keeps the BBSLIST for area 416 up to date",
    "  \x03"
    "13.\x03"
    "0 Dead mail piling up in DEAD.NET on three systems",
    "",
    "\x04"
    "3These lines only show up for users with a high enough option level:",
    "\x04"
    "3the new hub phone number is in the sysop file area, under NETDATA.",
    "\x04"
    "7And a note for the coordinators only: budget numbers are in your mail.",
    "",
    "Next meeting is in two weeks.\x01",
    "\x02-- Bob, GC Group 4",
});

// Byte 3 and a digit start a colour, and each coloured phrase returns to colour 0. WwivIncoming
// sends this as "Your door games", a title its later read receipt quotes.
const std::string kHeartMail = Lines({
    "\x03"
    "3Hi there!\x03"
    "0",
    "",
    "I saw your board in the \x03"
    "1BBSLIST\x03"
    "0 and called last night.  Your door",
    "games section is \x03"
    "2great\x03"
    "0 - I spent two hours in Legend of the Red",
    "Dragon and another one in \x03"
    "5Trade Wars\x03"
    "0.  Any chance you could raise the",
    "daily time limit for validated users from 45 to 60 minutes?",
    "",
    "\x03"
    "4Thanks!\x03"
    "0",
    "Night Owl",
});

// A pipe code takes exactly two digits, so "|122400" is colour 12 followed by "2400", and "|1012
// calls" is colour 10 followed by "12 calls". The "||" near the end has no digits behind it and is
// not a colour code.
const std::string kPipeChat = Lines({
    "|14Anybody else still running a |122400|14 baud line?|07",
    "",
    "I kept my old |11USR Courier|07 on the second node for the folks who",
    "call from the country.  It still gets |1012 calls a day|07, mostly from",
    "one fellow who reads every message in |13GENCHAT|07 and never posts.",
    "",
    "|B1|15 Node 2 |B0|07 is the slow line, |B4|15 Node 1 |B0|07 is the V.34.",
    "",
    "|08--- |07WWIV 4.24 |08|| |07The Harbor Light BBS",
});

// The two quoted lines come from kPipeChat, without their colour codes. The wording has to be
// changed in both places.
const std::string kQuoteReply = Lines({
    "|09>> |03I kept my old USR Courier on the second node for the folks who",
    "|09>> |03call from the country.",
    "",
    "|07Same here.  The HST is faster on a noisy line than any of the V.32bis",
    "modems I have tried.  The trick is to lock the port at 38400 and let",
    "the modem sort it out.",
    "",
    "|14Compiler Corner|07 - home of the QuickBASIC file echo",
});

// Message text, not code that is built here: "\\" is one backslash, BASIC's integer division. The
// indented question near the top uses tabs while the listings use spaces, so the text shows both.
// It is also long enough to need scrolling.
const std::string kProgram = Lines({
    "I'm writing a small node-list viewer in QuickBASIC and I am stuck on",
    "sorting 4000 records without running out of memory.",
    "",
    "\tSHELL sort works, but equal node numbers swap places.",
    "\tIs that normal, or is my gap loop wrong?",
    "",
    "Here's the inner loop:",
    "",
    "    FOR I = GAP + 1 TO N",
    "      T = A(I): J = I",
    "      WHILE J > GAP AND A(J - GAP) >= T",
    "        A(J) = A(J - GAP): J = J - GAP",
    "      WEND",
    "      A(J) = T",
    "    NEXT I",
    "",
    "And the whole program, in case the problem is somewhere else:",
    "",
    "    DEFINT A-Z",
    "    DECLARE SUB ShellSort (A() AS LONG, N)",
    "    DECLARE SUB ReadNodes (A() AS LONG, N)",
    "    DECLARE SUB ShowNodes (A() AS LONG, N)",
    "    DIM SHARED Nodes(1 TO 4000) AS LONG",
    "",
    "    CLS",
    "    PRINT \"Reading BBSDATA.NET...\"",
    "    ReadNodes Nodes(), Count",
    "    PRINT Count; \"systems read.\"",
    "    ShellSort Nodes(), Count",
    "    ShowNodes Nodes(), Count",
    "    END",
    "",
    "    SUB ReadNodes (A() AS LONG, N)",
    "      OPEN \"BBSDATA.NET\" FOR BINARY AS #1",
    "      N = LOF(1) \\ 46",
    "      IF N > 4000 THEN N = 4000",
    "      FOR I = 1 TO N",
    "        GET #1, (I - 1) * 46 + 1, Rec",
    "        A(I) = Rec.SysNum * 65536 + I",
    "      NEXT I",
    "      CLOSE #1",
    "    END SUB",
    "",
    "    SUB ShellSort (A() AS LONG, N)",
    "      GAP = N \\ 2",
    "      WHILE GAP > 0",
    "        FOR I = GAP + 1 TO N",
    "          T& = A(I): J = I",
    "          WHILE J > GAP AND A(J - GAP) >= T&",
    "            A(J) = A(J - GAP): J = J - GAP",
    "          WEND",
    "          A(J) = T&",
    "        NEXT I",
    "        GAP = GAP \\ 2",
    "      WEND",
    "    END SUB",
    "",
    "    SUB ShowNodes (A() AS LONG, N)",
    "      FOR I = 1 TO N",
    "        PRINT USING \"@#####  \"; A(I) \\ 65536;",
    "        IF I MOD 8 = 0 THEN PRINT",
    "      NEXT I",
    "    END SUB",
    "",
    "Thanks for any pointers.  The sort is only half the job; next comes",
    "the routing table.",
});

// ---------------------------------------------------------------------------------------
// WWIVnet packets

// Incoming from the hub: mail, posts and network traffic of every kind.
PacketBuilder WwivIncoming(const Now& now) {
  PacketBuilder p;
  // The helper methods append to p at once, so items are stored in the order of the calls below.
  // Their ages are not in that order, and a reader that wants dates in sequence has to sort.
  Items it(p, now, kWwivNode);
  it.Mail(1, 4051, 5, 2.5, {"Your door games", "Night Owl #5 @4051", kHeartMail});
  it.Post("GENCHAT", 4051, 5, 30, {"Anyone still on 2400?", "Night Owl #5 @4051", kPipeChat});
  it.Post("ANSIART", 6502, 1, 51, {"Lighthouse logo", "Ember #1 @6502", kLighthouse});
  it.Post("SYSOPS", 1, 1, 75, {"Group 4 meeting notes", "Bob the GC #1 @1", kOptional});
  it.Post("GENCHAT", 12, 3, 20, {"Re: Anyone still on 2400?", "Byte Bandit #3 @12", kQuoteReply});
  it.Post("HAMRADIO", 8, 1, 96, {"Field Day results", "KD6XYZ #1 @8", kBanner});
  it.Post("PROGRAM", 9090, 2, 140, {"Shell sort question", "Old Timer #2 @9090", kProgram});
  it.Mail(1, 12, 3, 6,
          {"Thanks for the upload", "Byte Bandit #3 @12",
           Lines({"Got the PKZIP 2.04g archive you sent, it tested fine.", "",
                  "\tI put it in file area 7\t(Utilities).", "", "-- BB"})});
  {
    // Mail to a name: main type 7 with user number 0, and the name with its NUL ahead of the
    // title.
    auto h = it.Head(7, 0, kWwivNode, 0, 32000, 9, 12);
    // Add does not build the text, so the age is given twice, 12 here and 12 to Head. Different
    // figures would make the header and the date line disagree; the same holds for the other items
    // built this way.
    it.Add(h,
           Named("NIGHT OWL",
                 MessageText({"Found your lost files", "Mountain Goat #9 @32000",
                              Lines({"The QWK packets you asked about are",
                                     "on my board under /FILES/QWK.", "", "Cheers from Denver!"})},
                             it.At(12))));
  }
  {
    // Net FeedBack: no source, the network software itself reports.
    auto h = it.Head(2, 0, kWwivNode, 1, 0, 65535, 9);
    it.Add(h, MessageText({"Network analysis", "WWIVnet",
                           Lines({"Connect attempts to @1 failed 3 times overnight.",
                                  "Last error: NO CARRIER after 45 seconds."})},
                          it.At(9)));
  }
  // The 1 at the end is the minor type, which the other Mail calls leave at 0.
  it.Mail(1, 1, 1, 48,
          {"Purged mail", "NetPurge #1 @1",
           Lines({"Mail for user #77 on your system was held for 30 days",
                  "and has been purged from the hub."})},
          1);
  {
    // The sub is given by number in the minor type, so the text starts at the title with no name
    // before it. 2100 is also a subtype in WwivSubs.
    auto h = it.Head(3, 2100, kWwivNode, 0, 1, 1, 33);
    it.Add(h, MessageText({"BBSLIST changes for March", "WWIVnet NC #1 @1",
                           Lines({"Added: @6502 Retro Computing Guild (408)",
                                  "Removed: @4410, @4412 (no answer for 60 days)",
                                  "Changed: @12 Compiler Corner is now V.32bis"})},
                          it.At(33)));
  }
  {
    // The text is a single notice without title, author or date lines, so it goes through Cp
    // directly and not through MessageText.
    auto h = it.Head(15, 0, kWwivNode, 1, 4051, 5, 1.5);
    it.Add(h, common::Cp("Night Owl #5 @4051 read your mail on \"Your door games\""));
  }
  it.Add(it.Head(15, 99, kWwivNode, 1, 12, 1, 4), "LINKUP 12 2050 OK");
  {
    auto h = it.Head(1, 3, kWwivNode, 0, 1, 0, 60);
    h.method = 1;
    // SubsLine returns no line end, so each row needs its CR LF added here.
    it.Add(h, SubsLine("GENCHAT", kWwivNode, "RA", "General Chat~12") + "\r\n" +
                  SubsLine("SYSOPS", 1, "GN", "Sysops Only") + "\r\n");
  }
  {
    auto h = it.Head(14, 4, kWwivNode, 1, 1, 1, 70);
    // This gives 260, a value that does not fit in one byte; method has to be read as a wider
    // number.
    h.method = 4 + 256;
    it.Add(h, Lines({"Group 4 coordinator: @1 (Bob)", "Hub: @12 Compiler Corner",
                     "Members: 38 systems"}));
  }
  {
    auto h = it.Head(11, 0, kWwivNode, 0, 1, 0, 80);
    h.method = 1;
    it.Add(h, "~" + std::to_string(now.local) + "\r\n:4051 214-555-4051 \"Night Owl's Roost\"\r\n");
  }
  {
    // The same number is set as minor type and as method, so a reader finds it in either field.
    auto h = it.Head(12, 259, kWwivNode, 0, 1, 0, 81);
    h.method = 259;
    it.Add(h, "@4051\t12=10 2050=20\r\n");
  }
  {
    auto h = it.Head(8, 10, kWwivNode, 1, 1, 1, 100);
    it.Add(h, "Auto-FeedBack: WWIV 4.24 registered #12345\r\n");
  }
  it.Add(it.Head(20, 0, kWwivNode, 1, 12, 1, 3), "SUBS.LST ping\r\n");
  return p;
}

// Local delivery: subscription requests and answers for the subs this board hosts.
PacketBuilder WwivLocal(const Now& now) {
  PacketBuilder p;
  Items it(p, now, kWwivNode);
  // A request holds only the sub's name and its NUL. Types 16 and 17 ask to join and to leave; 18
  // and 19 are the answers to them and carry a code byte after the name.
  it.Add(it.Head(16, 0, kWwivNode, 1, 4051, 1, 5), Named("GENCHAT", ""));
  it.Add(it.Head(16, 0, kWwivNode, 1, 6502, 1, 7), Named("GENCHAT", ""));
  it.Add(it.Head(17, 0, kWwivNode, 1, 9090, 1, 8), Named("GENCHAT", ""));
  // Response codes are bytes: 0 added (or removed), 1 not hosted here.
  it.Add(it.Head(18, 0, kWwivNode, 1, 4051, 1, 25), Named("ANSIART", std::string(1, '\0')));
  // std::string(1, '\0') makes a string of one zero byte. The literal "\0" would arrive as an
  // empty view and the answer would have no code.
  it.Add(it.Head(19, 0, kWwivNode, 1, 12, 1, 26), Named("PROGRAM", std::string(1, '\0')));
  // With the sub's number in the minor type, the request needs no text at all.
  it.Add(it.Head(16, 2100, kWwivNode, 1, 32000, 1, 4));
  it.Add(it.Head(18, 3, kWwivNode, 1, 12, 1, 28), "\x01");
  // Sender and receiver are both on this board, so the own node appears as the source as well.
  it.Mail(1, kWwivNode, 3, 0.5,
          {"Lunch on Saturday?", "Co-Sysop #3 @2050",
           Lines({"\x03"
                  "6Reminder:\x03"
                  "0 user meeting at the diner, noon.",
                  "Bring the spare 14.4 modem for Night Owl."})});
  it.Add(it.Head(20, 1, kWwivNode, 1, 12, 1, 2), "SUBS.LST pong\r\n");
  it.Post("DOORS", 4051, 5, 1,
          {"New LORD high score", "Night Owl #5 @4051",
           Lines({"Level 12 and the |12Red Dragon|07 is down.  Beat that!"})});
  return p;
}

// Mail for systems nobody knows, and items deleted earlier.
PacketBuilder WwivDead(const Now& now) {
  PacketBuilder p;
  Items it(p, now, kWwivNode);
  {
    // 4410 is in neither the generated WWIVnet numbers nor the fixed ones, so no system can be
    // looked up for it. The BBSLIST changes in WwivIncoming report it as removed.
    auto h = it.Head(2, 0, 4410, 2, kWwivNode, 1, 200);
    it.Add(h, MessageText({"Are you still there?", "The Sysop #1 @2050",
                           Lines({"Your board has not answered in weeks."})},
                          it.At(200)));
  }
  {
    // Main type 65535 marks the item as deleted. The addresses, date and text keep their values,
    // so the item can still be shown.
    auto h = it.Head(65535, 0, kWwivNode, 1, 4051, 5, 150);
    it.Add(h,
           MessageText({"(deleted) test message", "Night Owl #5 @4051", Lines({"testing 1 2 3"})},
                       it.At(150)));
  }
  {
    // Deleted while it still had its destination list; loading folds the list.
    const uint16_t list[] = {12, 4051};
    auto h = it.Head(65535, 0, 0, 0, kWwivNode, 1, 160);
    it.Add(h,
           Named("GENCHAT",
                 MessageText({"Double post", "The Sysop #1 @2050", Lines({"Sorry, posted twice."})},
                             it.At(160))),
           list);
  }
  // No list from WwivSubs has OLDSUB, so this post belongs to a sub that cannot be looked up.
  it.Post("OLDSUB", 9090, 2, 220,
          {"Is this sub dead?", "Old Timer #2 @9090", Lines({"Nobody has posted since 1994."})});
  return p;
}

// Outbound for @12: posts from here to the sub's subscribers.
PacketBuilder WwivOutbound(const Now& now) {
  PacketBuilder p;
  Items it(p, now, kWwivNode);
  // The array is passed on as a view; PostTo adds it to the packet together with each post. It
  // holds five systems, though the packet itself is for @12.
  const uint16_t subscribers[] = {12, 4051, 6502, 9090, 32000};
  it.PostTo(subscribers, "GENCHAT", 1, 1,
            {"Welcome to GENCHAT", "The Sysop #1 @2050",
             Lines({"|11GENCHAT|07 is hosted here at |14The Harbor Light|07.",
                    "Keep it friendly, no flames, no ads.  Have fun!"})});
  // first(3) narrows the view to 12, 4051 and 6502, so two posts in the same sub have destination
  // lists of different lengths.
  it.PostTo(std::span(subscribers).first(3), "GENCHAT", 7, 0.2,
            {"Re: Welcome to GENCHAT", "Lighthouse Keeper #7 @2050",
             Lines({"Glad to be here.  First!"})});
  // A pre-post for sub 3, on its way to the sub's host.
  it.Add(it.Head(5, 3, 12, 0, kWwivNode, 1, 0.3),
         MessageText({"GOSUB or CALL?", "The Sysop #1 @2050",
                      Lines({"Which one is faster in QuickBASIC 4.5?"})},
                     it.At(0.3)));
  return p;
}

// A packet damaged in transfer: garbage between items, a short length and a torn end.
PacketBuilder WwivDamaged(const Now& now) {
  PacketBuilder p;
  Items it(p, now, kWwivNode);
  it.Mail(1, 12, 3, 10, {"Before the noise", "Byte Bandit #3 @12", Lines({"This item is fine."})});
  std::string noise;
  // The literal is 19 characters long, so 100 bytes are five whole repeats and "+++AT". A reader
  // cannot step over them by a length field and has to search for the next header.
  for (int i = 0; i < 100; ++i) noise.push_back(static_cast<char>("+++ATH0 NO CARRIER "[i % 19]));
  p.AddBytes(noise);
  it.Mail(1, 12, 3, 11,
          {"After the noise", "Byte Bandit #3 @12", Lines({"The modem hiccuped above."})});
  {
    const std::string text = MessageText(
        {"Short length", "Byte Bandit #3 @12", Lines({"My length field is ten bytes short."})},
        it.At(12));
    auto h = it.Head(2, 0, kWwivNode, 1, 12, 3, 12);
    // The text is added in full while the header claims ten bytes less. A reader that trusts the
    // length stops inside this text and looks for the next header ten bytes too early.
    h.length = static_cast<int32_t>(text.size() - 10);
    // AddRaw goes with a header whose length was set by hand; the other such item is in
    // Compressed.
    p.AddRaw(h, text);
  }
  it.Mail(1, 12, 3, 13, {"Last one", "Byte Bandit #3 @12", Lines({"And then the line dropped."})});
  p.AddBytes("\x02\x08\x00\x00\x01");
  return p;
}

// One item with 65534 as both the receiving system and user. Its body is a single repeated byte
// and not real compressed data, so it can be recognised but not unpacked.
PacketBuilder Compressed(const Now& now) {
  PacketBuilder p;
  packet::ItemHeader h;
  h.toSystem = 65534;
  h.toUser = 65534;
  h.fromSystem = 1;
  // No Items object is used here, so the zone shift has to be taken off by hand, as Head does it.
  // 7200 seconds make it two hours old.
  h.date = static_cast<uint32_t>(now.local - now.utcShift - 7200);
  // Must equal the size of the body passed to AddRaw below.
  h.length = 64;
  p.AddRaw(h, std::string(64, '\x5a'));
  return p;
}

// A hand-kept list, with the blank line, the stray note and the colour codes that such
// lists pick up, and one sub with every flag.
std::vector<std::string> WwivSubs() {
  // The first three entries are not made with SubsLine: a blank line, a stray word, and a row
  // whose host is "n/a". A reader has to skip or tolerate them. DOORS uses all five flag columns,
  // and its topic contains a tilde besides the final "~7". The last two subtypes are numbers,
  // matching the minor types of items in WwivIncoming and WwivOutbound.
  return {"",
          "LIST",
          "ANNOUNCE   n/a G    (host moved, see SYSOPS)",
          SubsLine("GENCHAT", kWwivNode, "RA", "General Chat~12"),
          SubsLine("DOORS", kWwivNode, "GRTAN",
                   "\x03"
                   "5Door Games\x03"
                   "0 ~ LORD, TW2002 & |14Usurper|07~7"),
          SubsLine("SYSOPS", 1, "GN", "WWIVnet Sysops Only"),
          SubsLine("ANSIART", 6502, "A", "ANSI Art Gallery~4"),
          SubsLine("HAMRADIO", 8, "RT", "Ham Radio~12"),
          SubsLine("PROGRAM", 12, "R", "Programmers' Corner"),
          SubsLine("2100", 1, "G", "BBSLIST Announcements"),
          SubsLine("3", 12, "N", "QuickBASIC Echo")};
}

// ---------------------------------------------------------------------------------------
// IceNET packets: the special items of the network utilities

PacketBuilder IceIncoming(const Now& now) {
  PacketBuilder p;
  Items it(p, now, kIceNode);
  // Used twice: behind the first NetUp record and as part of the file that the PackScan item
  // carries.
  const std::string bbslist = Lines({"~IceNET BBSLIST", ":1 519-555-0001 \"IceNET Coordinator\"",
                                     ":17 613-555-0017 \"Frostbite Archives\""});
  // The item's text is the 20-byte record followed directly by its payload, with no separator, so
  // a reader takes the payload from offset 20.
  it.Add(it.Head(27, 169, kIceNode, 0, 1, 0, 20), NetUpRecord(1, 0, 0x5A, "00ICE169") + bbslist);
  it.Add(it.Head(27, 905, kIceNode, 0, 1, 0, 21),
         NetUpRecord(5, 0, 0x21, "0SUBSLST") + SubsLine("ICEGEN", 40, "RA", "IceNET General"));
  it.Add(it.Head(27, 976, kIceNode, 0, 1, 0, 22), NetUpRecord(10, 1, 0x33, "PING0001") + "loop");
  // A record with nothing behind it; the payload may be empty.
  it.Add(it.Head(27, 4242, kIceNode, 0, 17, 0, 23), NetUpRecord(2, 3, 0x44, "GRP3LIST"));
  // false makes the stored check value one higher than the numeral's. Apart from that the record
  // is well formed, so comparing the two is the only way to reject it.
  it.Add(it.Head(27, 169, kIceNode, 0, 17, 0, 24),
         NetUpRecord(1, 0, 0x5A, "00ICE170", false) + "check value does not match");
  {
    // A named string is needed because ps keeps a view of it, and the same bytes are measured,
    // summed and then appended to the record.
    const std::string content = "IceNET node list, full update\r\n" + bbslist;
    PackScan ps{"ICELIST.ZIP",
                "IceNET full node list for March",
                "Sent by the coordinator's PackScan",
                "IceNET",
                "IceNET",
                content,
                it.At(30),
                kIceNode,
                1,
                1,
                1};
    it.Add(it.Head(27, 69, kIceNode, 1, 1, 1, 30), PackScanRecord(ps) + content);
  }
  // Block 1 of 3, with 200 filler bytes as its share of the file.
  it.Add(it.Head(10, 512, kIceNode, 1, 17, 1, 14),
         LinkerRecord("IceNET", "FROST.ZIP", "Frostbite Archives weekly new files list", 1, 3) +
             std::string(200, '\x1a'));
  it.Add(it.Head(10, 513, kIceNode, 1, 88, 1, 15),
         LinkerRecord("IceNET", "REG.DAT", "Registration ping", 1, 1));
  // These 17 bytes are less than the 97-byte record, so a reader must check the length before it
  // reads any field.
  it.Add(it.Head(10, 99, kIceNode, 1, 88, 1, 15), "short linker item");
  {
    // Main type 15 and minor type 0 are shared by the next two items as well; the method alone
    // tells 555, 556 and 603 apart.
    auto h = it.Head(15, 0, kIceNode, 1, 17, 1, 16);
    h.method = 555;
    it.Add(h, FlinkRecord(123, 17, 2, 5, "IceNET", "IceNET") + std::string(120, '\x1a'));
  }
  {
    auto h = it.Head(15, 0, kIceNode, 1, 17, 1, 17);
    h.method = 556;
    it.Add(h, "ADD ICEGEN\r\n");
  }
  {
    auto h = it.Head(15, 0, kIceNode, 1, 88, 1, 18);
    h.method = 603;
    it.Add(h, "FDL PING\r\n");
  }
  // At 26 bytes this is longer than a NetUp record, so its length does not show that it is plain
  // text. Reading it as a record should fail on the check value.
  it.Add(it.Head(27, 500, kIceNode, 1, 88, 1, 19), "AutoSend registration ping");
  it.Post("ICEGEN", 17, 4, 8,
          {"Snowed in again", "Frosty #4 @17",
           Lines({"|15Two feet|07 of snow overnight.  The phone lines are fine, so",
                  "the board stays up.  |11Stay warm, everybody.|07"})});
  it.Mail(1, 88, 2, 3,
          {"Polar Express is back", "Conductor #2 @88",
           Lines({"\x03"
                  "7New hard drive installed,\x03"
                  "0 all files restored from tape."})});
  {
    // The last block of the file, with nothing behind the record.
    auto h = it.Head(15, 0, kIceNode, 1, 17, 1, 2);
    h.method = 555;
    // Block 5 of 5. The text is exactly the 44 bytes of the record, so the data behind it is
    // empty.
    it.Add(h, FlinkRecord(123, 17, 5, 5, "IceNET", "IceNET"));
  }
  return p;
}

// A WWIV 5 pending packet, as the network software names them.
PacketBuilder IcePending(const Now& now) {
  PacketBuilder p;
  Items it(p, now, kIceNode);
  // The three systems that receive the reply; the board's own 40 is the sender and is not among
  // them.
  const uint16_t list[] = {1, 17, 88};
  it.PostTo(list, "ICEGEN", 1, 0.1,
            {"Re: Snowed in again", "The Sysop #1 @40",
             Lines({"Only rain here in Toronto.  Enjoy the snow day!"})});
  return p;
}

// An ordinary post in a sub that IceSubs lists. What sets it apart is the file DemoBoard puts it
// in, UNWANTED.NET.
PacketBuilder IceUnwanted(const Now& now) {
  PacketBuilder p;
  Items it(p, now, kIceNode);
  it.Post("ICEADS", 123, 6, 50,
          {"FOR SALE: 2400 baud modems", "Glacier Gus #6 @123",
           Lines({"Box of twelve, $5 each, shipping extra."})});
  return p;
}

// ICEADS has no flags; SubsLine's columns are fixed, so its topic still starts in column 21.
std::vector<std::string> IceSubs() {
  return {SubsLine("ICEGEN", kIceNode, "RA", "IceNET General"),
          SubsLine("ICEANSI", 17, "AT", "IceNET ANSI Gallery"),
          SubsLine("ICEADS", 123, "", "Buy & Sell~3")};
}

// ---------------------------------------------------------------------------------------
// GWARnet packets: node numbers above 32767

PacketBuilder GwarOutbound(const Now& now) {
  // Both letters go into the packet for @40001. The second is for @52000, which kGwarKeys reaches
  // through that system.
  PacketBuilder p;
  Items it(p, now, kGwarNode);
  {
    auto h = it.Head(2, 0, 40001, 12, kGwarNode, 1, 2);
    it.Add(h, MessageText({"Tournament brackets", "The Sysop #1 @40050",
                           Lines({"|12Round one|07 starts Friday at 8pm.",
                                  "Send your Trade Wars scores before then."})},
                          it.At(2)));
  }
  {
    auto h = it.Head(2, 0, 52000, 3, kGwarNode, 1, 5);
    it.Add(h, MessageText({"Map file", "The Sysop #1 @40050",
                           Lines({"Here is the new universe map, 5000 sectors."})},
                          it.At(5)));
  }
  return p;
}

PacketBuilder GwarLocal(const Now& now) {
  PacketBuilder p;
  Items it(p, now, kGwarNode);
  it.Post("GWARGEN", 65001, 2, 7,
          {"Rainy day high scores", "Drizzle #2 @65001",
           Lines({"\x03"
                  "1LORD:\x03"
                  "0 Drizzle, level 12",
                  "\x03"
                  "2BRE:\x03"
                  "0 Puddles, 45 kills"})});
  it.Post("GWARGEN", 40001, 1, 9,
          {"Welcome new systems", "War Master #1 @40001",
           Lines({"Please welcome @52000 Desert Storm BBS to GWARnet."})});
  return p;
}

// ---------------------------------------------------------------------------------------
// A WWIV 5 board's own items

// What WWIV 5's network programs write and a DOS board never sees: a net update of
// method 0, mail longer than 32,767 bytes, and mail to system 0 (for this system).
PacketBuilder Wwiv5Items(const Now& now) {
  PacketBuilder p;
  Items it(p, now, kWwivNode);
  // The time after "~" is six hours ago in UTC and so equals the header's date. Head does not
  // return it as text, so it is worked out again here.
  it.Add(it.Head(1, 1, kWwivNode, 0, 1, 0, 6),
         "~" + std::to_string(now.local - now.utcShift - int64_t{6} * 3600) +
             "\r\n@1 *310-555-0101 #28800 &+ \"WWIVnet Central Hub\"\r\n"
             "@12 *212-555-0112 #16800 ^ \"Compiler Corner\"\r\n");
  std::string listing;
  // The size is tested before each line is added, so the listing ends with a whole line at or just
  // above 40960 bytes, well past 32767.
  for (int line = 1; listing.size() < size_t{40} * 1024; ++line)
    listing += "  " + std::to_string(line) + "  PRINT \"Line " + std::to_string(line) +
               " of the big listing, kept whole on a WWIV 5 board\"\r\n";
  it.Mail(1, 12, 3, 4, {"The whole listing", "Byte Bandit #3 @12", listing + "END\r\n"});
  it.Add(it.Head(2, 0, 0, 1, 0, 65535, 1),
         MessageText({"WWIVnet analysis", "WWIVnet @2050",
                      Lines({"Packets sent: 12, received: 30.", "No bad packets this week."})},
                     it.At(1)));
  return p;
}

// A WWIV 5 node list's flag word for the DOS flags the demo's lists are made with.
uint16_t Wwiv5Flags(uint16_t dos) {
  // HST, V.32 and V.32bis all become 0x0004, so the translation cannot be reversed. kNc | kV32bis
  // | kServer gives 0x0800 + 0x0004 + 0x0200 = 0x0A04.
  constexpr std::pair<uint16_t, uint16_t> kMeaning[] = {
      {kNc, 0x0800},   {kGc, 0x1000},  {kAc, 0x2000},  {kServer, 0x0200}, {kEndNode, 0x0100},
      {kFido, 0x0002}, {kHst, 0x0004}, {kV32, 0x0004}, {kV32bis, 0x0004}, {kV34, 0x0001},
  };
  // The result is built from zero because the two numberings overlap: 0x0800 is kServer before and
  // the value for kNc after. For the same reason a word must be translated just once. Bits missing
  // from the table are dropped.
  uint16_t out = 0;
  for (const auto& [from, to] : kMeaning)
    if (dos & from) out |= to;
  return out;
}

// Seconds to take off local wall-clock seconds for UTC, as the zone stood at `local`.
int64_t UtcShift(int64_t local) {
  const std::time_t t = static_cast<std::time_t>(local);
  std::tm tm{};
  // The seconds are split into the date and time the wall clock shows, and mktime then reads those
  // as local time and returns real UTC seconds. With a zone five hours behind UTC, 12:00 becomes
  // 17:00 and the result is -18000.
  gmtime_r(&t, &tm);
  // gmtime_r sets this to 0, which would tell mktime that summer time is off and put summer dates
  // an hour out. -1 lets the zone's rules decide.
  tm.tm_isdst = -1;
  const std::time_t utc = std::mktime(&tm);
  // mktime returns -1 when it cannot convert the time; the header dates then stay in local time.
  return utc == static_cast<std::time_t>(-1) ? 0 : local - static_cast<int64_t>(utc);
}

std::vector<std::string> GwarSubs() {
  return {SubsLine("GWARGEN", 40001, "RA", "GWARnet General~1"),
          SubsLine("GWARLORD", 65001, "", "Legend of the Red Dragon Scores")};
}

}  // namespace

// Builds the whole board in memory; nothing is written here. local is wall-clock seconds, and all
// item dates count back from it, so the same time, layout and zone give the same board.
BoardBuilder DemoBoard(int64_t local, BoardLayout layout) {
  const bool wwiv5 = layout == BoardLayout::Wwiv5;
  const Now now{local, wwiv5 ? UtcShift(local) : 0};
  BoardBuilder b({.layout = layout, .upperCaseFiles = true, .systemNode = kWwivNode});
  // The reference points into the builder's vector, and the next AddNetwork may reallocate it.
  // Each network is therefore filled completely before another is added.
  auto& wwiv = b.AddNetwork("WWIVnet", kWwivNode, "WWIVNET");
  wwiv.nodes = WwivNodes();
  wwiv.AddPacket("P1.NET", WwivIncoming(now));
  wwiv.AddPacket("LOCAL.NET", WwivLocal(now));
  wwiv.AddPacket("DEAD.NET", WwivDead(now));
  wwiv.AddPacket("S12.NET", WwivOutbound(now));
  wwiv.AddPacket("CHECK.NET", WwivDamaged(now));
  wwiv.AddPacket("P2.NET", Compressed(now));
  wwiv.AddFile("P3.NET", "\x01\x00\x02\x00TRUNCATED");
  wwiv.AddSubs("SUBS.LST", WwivSubs());
  // A second list that names ANSIART again with the same host, so a reader that merges the lists
  // meets a duplicate.
  wwiv.AddSubs("SUBS.1", {SubsLine("ANSIART", 6502, "A", "ANSI Art Gallery (old host)")});

  auto& ice = b.AddNetwork("IceNET", kIceNode, "ICENET");
  ice.nodes = IceNodes();
  ice.AddPacket("P1.NET", IceIncoming(now));
  ice.AddPacket("P0-40-1.NET", IcePending(now));
  ice.AddPacket("UNWANTED.NET", IceUnwanted(now));
  ice.AddSubs("SUBS.LST", IceSubs());

  auto& gwar = b.AddNetwork("GWARnet", kGwarNode, "GWARNET");
  gwar.nodes = GwarNodes();
  gwar.AddPacket("S40001.NET", GwarOutbound(now));
  gwar.AddPacket("LOCAL.NET", GwarLocal(now));
  gwar.AddSubs("SUBS.LST", GwarSubs());

  if (wwiv5) {
    // WWIVnet again: `wwiv` moved as the other networks were added.
    b.networks().front().AddPacket("P5.NET", Wwiv5Items(now));
    // A FidoNet network, as WWIV 5 boards often have: its directory holds no WWIV packets.
    auto& fido = b.AddNetwork("FidoNet", 0, "FIDONET");
    fido.type = "ftn";
    // Sixty zero bytes give the file a size but no content to read.
    fido.AddFile("00000001.PKT", std::string(60, '\0'));
    // Runs after all node lists are in place and once for each node, since Wwiv5Flags must not be
    // applied twice. FidoNet has no nodes, so nothing happens for it.
    for (auto& net : b.networks())
      for (auto& node : net.nodes) node.flags = Wwiv5Flags(node.flags);
  }
  b.SetRegions(kRegions);
  return b;
}

// now is passed on as DemoBoard's local, so it must be local wall-clock seconds and not the plain
// result of time().
void WriteDemoBoard(const std::string& dir, int64_t now, BoardLayout layout) {
  std::error_code ec;
  // The calls with ec do not throw. A missing directory passes, as Write creates it. If is_empty
  // fails it returns false, so a directory that cannot be read is refused like a full one, and
  // existing files are not overwritten.
  if (std::filesystem::exists(dir, ec) && !std::filesystem::is_empty(dir, ec))
    throw common::RunError(58, dir + " is not empty; the demo board needs a new directory");
  // The board is complete in memory before the first file is written. A failure during Write can
  // still leave some files behind, and a second attempt in that directory is then refused by the
  // check above.
  DemoBoard(now, layout).Write(dir);
}

}  // namespace torva::demo
