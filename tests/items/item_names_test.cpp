/*
 * Item type names over the type tables, the ZEB NetUp record check, B36code, ZEBname
 * and the Net FeedBack correction.
 */
#include "items/item_names.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "demo/packet_builder.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "support/recording_io.h"

namespace torva::items {
namespace {

// Checks how type numbers, stored records and base-36 text become the names shown for an item. The
// tables are built in memory: Item fills the working values, while NetUpHeader and Record supply a
// header and its 20 record bytes. The last part writes a packet to a temporary directory and goes
// through Scan, GetItem and ItemName, so the record has to be found in real item data. ItemName
// may change the item handed to it, so tests that care keep the item in a variable and inspect it
// after the call.
packet::CurrentItem Item(uint16_t mainType, uint16_t minorType, uint16_t method = 0,
                         uint16_t fromSystem = 5, std::string subtype = {}) {
  packet::CurrentItem item;
  item.mainType = mainType;
  item.minorType = minorType;
  item.method = method;
  item.fromSystem = fromSystem;
  item.fromUser = 9;
  item.toSystem = 77;
  item.subtype = std::move(subtype);
  return item;
}

// Taking the item by value gives ItemName a private copy to modify. The own node is 1, and the
// null callback leaves nothing to ask about NetUp records.
std::string NameOf(packet::CurrentItem item) {
  return ItemName(item, 1, nullptr).name;
}

TEST(ItemNames, TypeTables) {
  struct Case {
    uint16_t main, minor, method;
    const char* subtype;
    const char* name;
  };
  // Some types pack a group into the minor number. For type 11, 511 is 256 + 255 and gives GC255,
  // 515 is 512 + 3 and gives group 3, while the bare 256 and 768 are unrecognized. Type 12 accepts
  // 259 (256 + 3) but not 512. For type 14, 258 is 256 + 2 and reads as group 2. The extension
  // after the dot still shows the whole minor number.
  const Case cases[] = {
      {1, 0, 0, "", "Update [Mail To All Sysops]"},
      {1, 1, 0, "", "Update [BBSLIST.NET]"},
      {1, 6, 0, "", "Update [Extra WWIVNEWS.NET Text]"},
      {1, 9, 0, "", "Update [File From NC]"},
      {1, 10, 0, "", "Update [Unrecognized Minor Type]"},
      {2, 0, 0, "", "Email "},
      {2, 1, 0, "", "Email [From NetPurge]"},
      {2, 3, 0, "", "Email [From Dead-Fix]"},
      {2, 10, 0, "", "Email [From NetEdit]"},
      {2, 4, 0, "", "Email [Unrecognized Minor Type]"},
      {7, 2, 0, "", "Email By Name [From AutoSend]"},
      {7, 0, 0, "", "Email By Name "},
      {3, 12, 0, "12", "Post [SubType 12]"},
      {5, 3, 0, "3", "Pre-Post [SubType 3]"},
      {6, 4, 0, "", "External [Old]"},
      {8, 0, 0, "", "NetEdit [Partial BBSLIST Upd.]"},
      {8, 5, 0, "", "NetEdit [Install Notice To Author]"},
      {8, 14, 0, "", "NetEdit [Aliases Request (NETWORKS.DAT)]"},
      {8, 15, 0, "", "NetEdit [Aliases Response]"},
      {8, 411, 0, "", "BBS_DIR Item"},
      {8, 16, 0, "", "NetEdit [Unrecognized Minor Type]"},
      {9, 0, 0, "", "SUBS.LST"},
      {9, 7, 0, "", "SUBS.7"},
      {10, 0, 0, "", "Linker [SSM]"},
      {10, 512, 0, "", "Linker [Packet Transfer]"},
      {10, 514, 0, "", "Linker [Registration Pong]"},
      {10, 99, 0, "", "Linker "},
      {11, 0, 0, "", "BBSLIST.0 [Full NC -> Net]"},
      {11, 7, 0, "", "BBSLIST.7 [Full (Grp. 7) NC -> Net]"},
      {11, 256, 0, "", "BBSLIST.256 [Unrecognized Minor Type]"},
      {11, 511, 0, "", "BBSLIST.511 [Partial GC255 -> NC]"},
      {11, 515, 0, "", "BBSLIST.515 [Partial (Grp. 3) NC -> Net]"},
      {11, 768, 0, "", "BBSLIST.768 [Unrecognized Minor Type]"},
      {12, 259, 0, "", "CONNECT.259 [Partial GC3 -> NC]"},
      {12, 512, 0, "", "CONNECT.512 [Unrecognized Minor Type]"},
      {14, 0, 0, "", "Group Info [Verified GC0 Mail]"},
      {14, 3, 0, "", "Group Info [Group 3]"},
      {14, 258, 0, "", "Group Info [Group 2]"},
      {15, 0, 0, "", "SSM"},
      {15, 0, 7, "", "SSM[Unrecognized Method]"},
      {15, 0, 2, "", "NetSend Update From NC"},
      {15, 0, 3, "", "FDL NetPing"},
      {15, 0, 603, "", "FDL NetPing"},
      {15, 0, 555, "", "FLINK Item"},
      {15, 0, 556, "", "FLINK Add/Drop"},
      {15, 0, 600, "", "FDL Add/Drop"},
      {15, 0, 601, "", "FDL NetFile"},
      {15, 0, 602, "", "FDL NetFile Req."},
      {15, 99, 7, "", "SSM [LinkUp]"},
      {15, 1, 0, "", "SSM [Unrecognized Minor Type]"},
      {16, 0, 0, "GENERAL", "Sub Add Req. [SubType GENERAL]"},
      {17, 4, 0, "4", "Sub Drop Req. [SubType 4]"},
      {18, 0, 0, "X", "Sub Add Resp. [SubType X]"},
      {19, 0, 0, "Y", "Sub Drop Resp. [SubType Y]"},
      {20, 0, 0, "", "Subs Info Ping"},
      {20, 1, 0, "", "Subs Info Pong"},
      {20, 2, 0, "", "Subs Info [Unrecognized Minor Type]"},
      {26, 0, 0, "GENERAL", "Post By Name [SubType GENERAL]"},
      {65535, 0, 0, "", "<<< Deleted >>>"},
      {65535, 411, 0, "", "<<< Deleted >>>"},
      {4, 0, 0, "", "Unrecognized Main Type"},
      {13, 0, 0, "", "Unrecognized Main Type"},
      {0, 0, 0, "", "Unrecognized Main Type"},
      {64, 0, 0, "", "Unrecognized Main Type"},
  };
  for (const auto& c : cases) {
    // The comparison is exact, so the space that ends "Email " counts.
    EXPECT_EQ(NameOf(Item(c.main, c.minor, c.method, 5, c.subtype)), c.name)
        << c.main << "/" << c.minor << "/" << c.method;
  }
}

// Mail of type 2 or 7 from system 0 counts as feedback: both systems become the own node and the
// user becomes 0. With node 42, an item from user 9 at system 0 to system 77 ends as user 0 at 42
// to 42.
TEST(ItemNames, NetFeedBackCorrectsTheWorkingValuesOnly) {
  auto item = Item(2, 0, 0, 0);
  // Item fills only working values, so the stored pair is set here. 0 and 77 both differ from 42,
  // so a correction that leaked into the header would show.
  item.header.fromSystem = 0;
  item.header.toSystem = 77;
  const auto result = ItemName(item, 42, nullptr);
  EXPECT_EQ(result.name, "Email [Net FeedBack]");
  EXPECT_TRUE(result.netFeedBack);
  EXPECT_EQ(item.fromSystem, 42);
  EXPECT_EQ(item.toSystem, 42);
  EXPECT_EQ(item.fromUser, 0);
  EXPECT_EQ(item.header.fromSystem, 0);  // what may be written back stays as stored
  EXPECT_EQ(item.header.toSystem, 77);

  auto byName = Item(7, 0, 0, 0);
  EXPECT_EQ(ItemName(byName, 42, nullptr).name, "Email By Name [Net FeedBack]");
  EXPECT_EQ(byName.toSystem, 42);

  // Same type and minor number, but the sender is 9 instead of 0, so both systems must survive.
  auto fromElsewhere = Item(2, 0, 0, 9);
  EXPECT_FALSE(ItemName(fromElsewhere, 42, nullptr).netFeedBack);
  EXPECT_EQ(fromElsewhere.fromSystem, 9);
  EXPECT_EQ(fromElsewhere.toSystem, 77);
}

// A NetUp record: kind, number, key, an 8-character numeral scrambled with key, and the
// check value.
std::vector<uint8_t> Record(uint16_t kind, uint8_t number, uint8_t key, std::string numeral,
                            double check) {
  // The layout is kind in bytes 0-1, number in 2, key in 3, numeral in 4-11 and check value in
  // 12-19, 20 bytes in all.
  std::vector<uint8_t> r(20);
  r[0] = static_cast<uint8_t>(kind);
  r[1] = static_cast<uint8_t>(kind >> 8);
  r[2] = number;
  r[3] = key;
  // Pads or cuts to exactly 8 characters, which keeps the loop below inside the string. Padding
  // comes before scrambling, so the spaces are scrambled too.
  numeral.resize(8, ' ');
  // XOR with the same key undoes itself, so decoding repeats this step. With key 0x5A the letter
  // Z, itself 0x5A, is stored as 0.
  for (int i = 0; i < 8; ++i) r[4 + i] = static_cast<uint8_t>(numeral[i]) ^ key;
  // Shifting the bit pattern stores the low byte first whatever the host's byte order. 1295.0 has
  // the bits 0x40943C0000000000, so r[12] is 0 and r[19] is 0x40.
  const auto bits = std::bit_cast<uint64_t>(check);
  for (int i = 0; i < 8; ++i) r[12 + i] = static_cast<uint8_t>(bits >> (8 * i));
  return r;
}

// A header that passes the NetUp check with an ordinary record; cases then spoil one property at a
// time. Its length of 100 is independent of the 20 bytes a case supplies as text.
packet::ItemHeader NetUpHeader(uint16_t fromSystem = 3, uint16_t toSystem = 4) {
  packet::ItemHeader h;
  h.mainType = kNewExternalType;
  h.minorType = 169;
  h.fromSystem = fromSystem;
  h.toSystem = toSystem;
  h.length = 100;
  return h;
}

TEST(ItemNames, NetUpRecordDecodes) {
  // The two bytes of 0x0102 differ, so reading them in the wrong order would give 0x0201 and fail.
  const auto bytes = Record(0x0102, 7, 0x5A, "ZZ", 1295.0);
  const auto r = NetUpRecord::Decode(std::span<const uint8_t, 20>(bytes.data(), 20));
  EXPECT_EQ(r.kind, 0x0102);
  EXPECT_EQ(r.number, 7);
  EXPECT_EQ(r.key, 0x5A);
  EXPECT_EQ(r.Numeral(), "ZZ      ");
  EXPECT_EQ(r.check, 1295.0);
}

TEST(ItemNames, NetUpCheck) {
  // Leading zeros add nothing: ABC123 in base 36 is 623698779. A double holds that exactly, so v
  // and v + 1 are distinct and can be compared for equality.
  const double v = B36code("00ABC123");
  struct Case {
    const char* what;
    packet::ItemHeader header;
    std::vector<uint8_t> text;
    bool netUp;
  };
  auto wrongType = NetUpHeader();
  wrongType.mainType = 26;
  auto shortText = NetUpHeader();
  shortText.length = 19;
  auto withMethod = NetUpHeader();
  withMethod.method = 1;
  // Kinds 0 and 12 fail even with a matching check value. Kind 1 demands number 0. Kind 10 must
  // come from system 1 and kind 11 must go to it, so the header from 1 to 9 suits the first and
  // fails the second; numbers 0 and 11 are refused for kind 10. "AB-CD" is no valid numeral and
  // counts as 0, so it passes only with check value 0.
  const Case cases[] = {
      {"good kind 2", NetUpHeader(), Record(2, 5, 0x33, "00ABC123", v), true},
      {"good kind 1", NetUpHeader(), Record(1, 0, 0x00, "00ABC123", v), true},
      {"kind 1 needs number 0", NetUpHeader(), Record(1, 1, 0x11, "00ABC123", v), false},
      {"check value differs", NetUpHeader(), Record(2, 5, 0x33, "00ABC123", v + 1), false},
      {"kind 0", NetUpHeader(), Record(0, 0, 0x33, "00ABC123", v), false},
      {"kind 12", NetUpHeader(), Record(12, 0, 0x33, "00ABC123", v), false},
      {"wrong main type", wrongType, Record(2, 5, 0x33, "00ABC123", v), false},
      {"length below 20", shortText, Record(2, 5, 0x33, "00ABC123", v), false},
      {"method not 0", withMethod, Record(2, 5, 0x33, "00ABC123", v), false},
      {"invalid numeral, check 0", NetUpHeader(), Record(4, 0, 0x20, "AB-CD", 0.0), true},
      {"invalid numeral, check set", NetUpHeader(), Record(4, 0, 0x20, "AB-CD", 1.0), false},
      {"ping from system 1", NetUpHeader(1, 9), Record(10, 3, 0x44, "1", 1.0), true},
      {"ping from another system", NetUpHeader(2, 9), Record(10, 3, 0x44, "1", 1.0), false},
      {"ping subject 0", NetUpHeader(1, 9), Record(10, 0, 0x44, "1", 1.0), false},
      {"ping subject 11", NetUpHeader(1, 9), Record(10, 11, 0x44, "1", 1.0), false},
      {"pong to system 1", NetUpHeader(9, 1), Record(11, 10, 0x44, "1", 1.0), true},
      {"pong to another system", NetUpHeader(1, 9), Record(11, 10, 0x44, "1", 1.0), false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsZEBNetUp(c.header, c.text).has_value(), c.netUp) << c.what;
  // The header still claims 100 bytes, so the refusal must come from the text being one byte short
  // of a record.
  const auto good = Record(2, 5, 0x33, "00ABC123", v);
  EXPECT_FALSE(IsZEBNetUp(NetUpHeader(), std::span(good).first(19)).has_value());
}

TEST(ItemNames, NewExternalNamesAskTheNetUpCheckEveryTime) {
  struct Case {
    uint16_t minor;
    bool netUp;
    const char* name;
  };
  // A listed minor number fixes the name whatever the check says: 169 reads the same in both rows
  // and only the NetUp flag differs. For the unlisted 5 the check decides between "Unknown Net!"
  // and "Unrecognized Minor Type".
  const Case cases[] = {
      {69, false, "New External [PackScan]"},
      {169, false, "New External [ZEB NetUp (GWARnet)]"},
      {169, true, "New External [ZEB NetUp (GWARnet)]"},
      {398, false, "New External [VELMO NetFile]"},
      {500, false, "New External [AutoSend Reg. Ping]"},
      {501, false, "New External [AutoSend Reg. Pong]"},
      {905, true, "New External [ZEB NetUp (USLink)]"},
      {976, false, "New External [ZEB NetUp (HerpsNET)]"},
      {2121, false, "New External [DMail]"},
      {5, true, "New External [ZEB NetUp (Unknown Net!)]"},
      {5, false, "New External [Unrecognized Minor Type]"},
  };
  for (const auto& c : cases) {
    int asked = 0;
    auto item = Item(kNewExternalType, c.minor);
    const auto result = ItemName(item, 1, [&]() -> std::optional<NetUpRecord> {
      ++asked;
      if (!c.netUp) return std::nullopt;
      // An empty record is enough, because the name depends on whether a record exists and not on
      // its fields.
      return NetUpRecord{};
    });
    EXPECT_EQ(result.name, c.name);
    EXPECT_EQ(result.currentItemIsNetUp, c.netUp) << c.minor;
    // Exactly one call, even where the minor number alone settles the name; the flag needs the
    // answer.
    EXPECT_EQ(asked, 1) << c.minor;
  }
  // Other types never ask and never count as NetUp.
  auto post = Item(3, 1, 0, 5, "1");
  // This callback would hand over a record, so a false flag shows that a post is not turned into a
  // NetUp by it.
  EXPECT_FALSE(ItemName(post, 1, [] {
                 return std::optional<NetUpRecord>(NetUpRecord{});
               }).currentItemIsNetUp);
}

TEST(ItemNames, B36code) {
  struct Case {
    const char* text;
    double value;
  };
  // Outer spaces are trimmed and case is ignored: "zz" is 35 * 36 + 35 = 1295. A sign or an inner
  // space makes the whole text 0. Eight Z's give 36^8 - 1, which a double still holds exactly.
  const Case cases[] = {
      {" zz ", 1295}, {"ZZ", 1295}, {"10", 36}, {"0", 0},  {"", 0},
      {"   ", 0},     {"-1", 0},    {"1 2", 0}, {"A", 10}, {"ZZZZZZZZ", 2821109907455.0},
  };
  for (const auto& c : cases) EXPECT_EQ(B36code(c.text), c.value) << '"' << c.text << '"';
}

TEST(ItemNames, ZEBname) {
  struct Case {
    int32_t kind;
    int number;
    const char* name;
  };
  // For kinds 2, 4 and 5 a nonzero number becomes the extension, as in CONNECT.3, while kind 5
  // with 0 gives SUBS.LST. For 10 and 11 the number selects the subject, and 0 or 11 falls outside
  // the list. Kinds 0 and 12 give an empty name.
  const Case cases[] = {
      {1, 0, "BBSLIST.NET"},
      {2, 12, "BBSLIST.12"},
      {3, 0, "CONNECT.NET"},
      {4, 3, "CONNECT.3"},
      {5, 0, "SUBS.LST"},
      {5, 2, "SUBS.2"},
      {6, 0, "FBACKHDR.NET"},
      {7, 0, "NETNEWS.MSG"},
      {8, 0, "CATEG.NET"},
      {9, 0, "Mail To All Sysops"},
      {10, 1, "Ping [Loop Test]"},
      {10, 8, "Ping [Control Number]"},
      {11, 10, "Pong [BBSDATA.NET]"},
      {11, 0, "Pong [Unrecognized Type]"},
      {10, 11, "Ping [Unrecognized Type]"},
      {0, 0, ""},
      {12, 1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ZEBname(c.kind, c.number), c.name) << c.kind;
}

// A packet on disk with a NetUp item behind a destination list, a failing one, and a
// Net FeedBack mail, named through the packet as the program does.
class NamesFromPacket : public ::testing::Test {
 protected:
  NamesFromPacket() {
    std::string pattern = (std::filesystem::temp_directory_path() / "torva-names-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs the string's writable buffer.
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    // File paths are formed by plain concatenation, so the slash must be part of dir.
    dir = pattern + "/";
    files.options().maxRetry = 1;
  }
  ~NamesFromPacket() override {
    // Closes the packet before its directory is deleted. The error_code overload below keeps a
    // failed removal from throwing out of the destructor.
    loaded.Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  static std::string Text(const std::vector<uint8_t>& record, std::string_view rest) {
    // Built from iterators because the record contains zero bytes, which would end a C string
    // early.
    return std::string(record.begin(), record.end()) + std::string(rest);
  }

  std::string dir;
  // Declaration order matters: io takes the clock's address, files refers to io and resolver, and
  // loaded to files, io and clock. Each must be constructed before its users and destroyed after
  // them.
  common::FakeClock clock{946684800.0};
  test::RecordingIo io{&clock};
  files::PathResolver resolver{"."};
  files::FileAccess files{io, resolver};
  packet::LoadedPacket loaded{files, io, clock};
};

TEST_F(NamesFromPacket, NetUpRecordIsReadBehindTheList) {
  const double v = B36code("7");
  demo::PacketBuilder b;
  auto netUp = demo::PacketBuilder::Header(kNewExternalType, 905);
  netUp.toSystem = 0;
  const uint16_t list[] = {11, 12, 13};
  // The three destinations take 6 bytes ahead of the text, so a record read from the start of the
  // item's data would be wrong.
  b.AddItem(netUp, Text(Record(4, 2, 0x17, "7", v), "body"), list);
  // The check value is off by one and minor number 5 has no name of its own, so this item must end
  // as unrecognized.
  b.AddItem(demo::PacketBuilder::Header(kNewExternalType, 5),
            Text(Record(4, 2, 0x17, "7", v + 1), "body"));
  auto feedback = demo::PacketBuilder::Header(2, 0);
  feedback.fromSystem = 0;
  feedback.fromUser = 65535;  // how a valid item comes from system 0
  b.AddItem(feedback, "Title");
  b.WriteTo(dir + "P1.NET");
  packet::ScanOptions options;
  // The ItemName overload used below gets no node argument; the 42 it corrects to comes from these
  // scan options.
  options.ownNode = 42;
  ASSERT_TRUE(loaded.Scan(dir, "P1.NET", options));

  ASSERT_TRUE(loaded.GetItem(1));
  // Works on a copy, so corrections made by ItemName stay out of the packet's current item.
  auto item = loaded.current();
  auto result = ItemName(loaded, item);
  EXPECT_EQ(result.name, "New External [ZEB NetUp (USLink)]");
  ASSERT_TRUE(result.currentItemIsNetUp);
  EXPECT_EQ(result.netUp->kind, 4);
  EXPECT_EQ(ZEBname(result.netUp->kind, result.netUp->number), "CONNECT.2");

  ASSERT_TRUE(loaded.GetItem(2));
  item = loaded.current();
  result = ItemName(loaded, item);
  EXPECT_EQ(result.name, "New External [Unrecognized Minor Type]");
  EXPECT_FALSE(result.currentItemIsNetUp);

  ASSERT_TRUE(loaded.GetItem(3));
  item = loaded.current();
  result = ItemName(loaded, item);
  EXPECT_EQ(result.name, "Email [Net FeedBack]");
  EXPECT_EQ(item.fromSystem, 42);
  EXPECT_EQ(item.toSystem, 42);
  EXPECT_EQ(item.fromUser, 0);
  EXPECT_EQ(loaded.ReadHeader(loaded.current().position).fromSystem, 0);  // file untouched
}

}  // namespace
}  // namespace torva::items
