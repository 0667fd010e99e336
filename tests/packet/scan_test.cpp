// Loading: validation rules, recovery of damaged packets, the index, GetItem, dry runs.
#include "packet/scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "demo/packet_builder.h"
#include "file_size_limit.h"
#include "packet/item_index.h"
#include "packet/packet_format.h"
#include "support/packet_fixture.h"

namespace torva::packet {
namespace {

using test::HeaderBytes;
using test::PacketTest;

constexpr uint32_t kDate = 946684800;  // ten hours before the fixture's clock
// The time the tests expect in placeholder headers that loading writes. An item dated kDate
// therefore gets age 10 in the index, one hour per unit, while a fresh placeholder gets age 0.
constexpr uint32_t kNow = kDate + 10 * 3600;

// The valid item most tests start from and then spoil in one respect. The builder gives it
// from-system 1 and destination 2, which is why those are the values EntryOf expects unless told
// otherwise.
ItemHeader Mail() {
  return demo::PacketBuilder::Header(2, 0, kDate);
}

// Builds the index entry expected for an item. Positions count bytes from 1, so the first item is
// at 1 and string offset 29 is position 30; length leaves out the 24-byte header. A deleted type
// forces from-system and age to 0 whatever age is passed, which fits a placeholder; a test on a
// real deleted item sets both again. The check field is not filled here.
ItemIndex EntryOf(int32_t position, int32_t length, uint16_t mainType, uint16_t destination = 2,
                  uint16_t age = 10) {
  ItemIndex e;
  e.position = position;
  e.length = length;
  e.mainType = mainType;
  e.fromSystem = mainType == kDeletedType ? 0 : 1;
  e.destination = destination;
  e.age = mainType == kDeletedType ? 0 : age;
  return e;
}

// Length is what follows the placeholder's own header: one covering 100 bytes is expected with
// length 76.
ItemIndex PlaceholderEntry(int32_t position, int32_t length) {
  return EntryOf(position, length, kDeletedType, 0, 0);
}

// One edit to a valid mail header and the verdict expected for it. The reason is also the tail of
// the log line, so a case fails if the right verdict comes from the wrong rule.
struct RuleCase {
  const char* what;
  std::function<void(ItemHeader&)> change;
  const char* reason;  // nullptr: valid
};

// Order matters because a header can break several rules and just the first is reported. A length
// of 200000 is over the length limit too, but must be told as running past the end; 32768 bytes at
// position 1025 fit into 100000, so there the length limit itself has to answer.
TEST(Validate, RulesInOrderWithTheirReasons) {
  const RuleCase cases[] = {
      {"plain mail", [](ItemHeader&) {}, nullptr},
      {"list too long", [](ItemHeader& h) { h.listLength = 5000; }, "Invalid list length"},
      {"list negative", [](ItemHeader& h) { h.listLength = -1; }, "Invalid list length"},
      {"past the end", [](ItemHeader& h) { h.length = 200000; }, "Item size exceeds end of packet"},
      {"deleted, negative length",
       [](ItemHeader& h) {
         h.mainType = kDeletedType;
         h.length = -1;
       },
       "Invalid length"},
      {"deleted, anything else",
       [](ItemHeader& h) {
         h.mainType = kDeletedType;
         // A live item with this user number would be refused; for a deleted one the user rule is
         // not applied.
         h.toUser = 60000;
       },
       nullptr},
      {"to-user", [](ItemHeader& h) { h.toUser = 40000; }, "Invalid user number"},
      {"from-user", [](ItemHeader& h) { h.fromUser = 40000; }, "Invalid user number"},
      {"from-user 65535", [](ItemHeader& h) { h.fromUser = 65535; }, nullptr},
      {"main type 0", [](ItemHeader& h) { h.mainType = 0; }, "Invalid main type"},
      {"main type 65", [](ItemHeader& h) { h.mainType = 65; }, "Invalid main type"},
      {"negative length", [](ItemHeader& h) { h.length = -1; }, "Invalid length"},
      {"length 32768", [](ItemHeader& h) { h.length = 32768; }, "Invalid length"},
      {"from-system 0", [](ItemHeader& h) { h.fromSystem = 0; }, "Invalid FromSys"},
      {"from-system 0 but from-user 65535",
       [](ItemHeader& h) {
         h.fromSystem = 0;
         // From-user 65535 lifts the ban on from-system 0, and in the next such case the ban on
         // to-system 0 as well.
         h.fromUser = 65535;
       },
       nullptr},
      {"to-system 0", [](ItemHeader& h) { h.toSystem = 0; }, "Invalid ToSys"},
      {"to-system 0, from-user 65535",
       [](ItemHeader& h) {
         h.toSystem = 0;
         h.fromUser = 65535;
       },
       nullptr},
      {"both destinations",
       [](ItemHeader& h) {
         // Main type 3 may carry a list, so what is wrong here is that the to-system set by Mail
         // is still there beside it.
         h.mainType = 3;
         h.listLength = 2;
       },
       "ToSys and ListLen are both <> 0"},
      {"net update method", [](ItemHeader& h) { h.mainType = 1; }, "Invalid method"},
      {"mail with a list",
       [](ItemHeader& h) {
         // The to-system is cleared so that the rule against two destinations cannot answer first;
         // what remains is a list on a type that may not have one.
         h.toSystem = 0;
         h.listLength = 2;
       },
       "Invalid list length"},
      {"empty sub request", [](ItemHeader& h) { h.mainType = 16; }, "Invalid length"},
      {"short sub reply",
       [](ItemHeader& h) {
         h.mainType = 18;
         h.length = 2;
       },
       "Invalid length"},
      {"sub reply of 3",
       [](ItemHeader& h) {
         // Three bytes is the shortest text accepted for this type; the case above stops one byte
         // short of it.
         h.mainType = 18;
         h.length = 3;
       },
       nullptr},
      {"numbered sub reply, empty",
       [](ItemHeader& h) {
         h.mainType = 19;
         h.minorType = 1;
       },
       "Invalid length"},
      {"type 11 minor 260 method 260",
       [](ItemHeader& h) {
         h.mainType = 11;
         // With a minor type above 255, type 11 wants the method to equal the minor type in full:
         // 260 passes and 261 does not.
         h.minorType = 260;
         h.method = 260;
       },
       nullptr},
      {"type 11 minor 260 method 261",
       [](ItemHeader& h) {
         h.mainType = 11;
         h.minorType = 260;
         h.method = 261;
       },
       "Invalid method"},
      {"type 14 method minor + 256",
       [](ItemHeader& h) {
         h.mainType = 14;
         h.minorType = 5;
         // For type 14 the method must be the minor type plus 256, so minor 5 needs 261. A method
         // equal to the minor type, which suits type 11, is refused in the next case.
         h.method = 261;
       },
       nullptr},
      {"type 14 other method",
       [](ItemHeader& h) {
         h.mainType = 14;
         h.minorType = 5;
         h.method = 5;
       },
       "Invalid method"},
      {"type 20/1 with a list",
       [](ItemHeader& h) {
         h.mainType = 20;
         h.minorType = 1;
         // Cleared for the same reason as in the mail case: with a to-system left in place, the
         // two-destinations rule could answer instead.
         h.toSystem = 0;
         h.listLength = 1;
       },
       "Invalid list length"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh header for every case, since the edits would otherwise pile up and a later case
    // could fail for an earlier one's reason.
    ItemHeader h = Mail();
    c.change(h);
    test::RecordingIo io;
    const Validity v = Validate(h, 1025, 100000, "P1.NET", &io);
    EXPECT_EQ(v.valid, c.reason == nullptr);
    if (c.reason) {
      // Exactly one line means that checking stopped at the first broken rule. The assertion also
      // guards the access to the first log entry below.
      ASSERT_EQ(io.log.size(), 1u);
      EXPECT_EQ(io.log[0], std::string("[P1.NET] Byte 1025 - ") + c.reason);
    } else {
      EXPECT_TRUE(io.log.empty());
    }
  }
}

// Validate changes the header it is given: the list of a deleted item becomes part of its length.
// Three entries of two bytes are 6, so length 10 turns into 16 and the item still ends at the same
// byte. The folded flag tells the caller that the header now differs from the one on disk.
TEST(Validate, FoldsADeletedItemsListAndReportsNothingWithoutALog) {
  ItemHeader h = Mail();
  h.mainType = kDeletedType;
  h.listLength = 3;
  h.length = 10;
  const Validity v = Validate(h, 1, 100, "P1.NET", nullptr);
  EXPECT_TRUE(v.valid);
  EXPECT_TRUE(v.folded);
  EXPECT_EQ(h.listLength, 0);
  EXPECT_EQ(h.length, 16);
}

TEST_F(PacketTest, OneValidItemLoadsWithItsIndexEntry) {
  demo::PacketBuilder b;
  b.AddItem(Mail(), "hello");
  Write(b);
  ASSERT_TRUE(Load());
  EXPECT_EQ(loaded.itemCount(), 1);
  EXPECT_EQ(loaded.deletedFound(), 0);
  EXPECT_EQ(loaded.itemNumber(), 1);
  EXPECT_TRUE(io.log.empty());
  EXPECT_TRUE(io.Saw("1c|Pre-scanning P1.NET"));
  ItemIndex entry = EntryOf(1, 5, 2);
  // The item starts at offset 0, so the builder's bytes begin with its header. The entry is
  // compared as raw bytes below, which pins the layout of the index file and not just its values.
  entry.check = ItemCheck(reinterpret_cast<const uint8_t*>(b.bytes().data()), nullptr, 0);
  const auto raw = entry.Bytes();
  EXPECT_EQ(IndexBytes(), std::string(raw.begin(), raw.end()));
  EXPECT_EQ(FileBytes(), b.bytes());
}

// Both refusals must come before any recovery is tried, since recovery could write to the file. 23
// bytes is one short of a header, and a to-system and to-user of 65534 together mark a compressed
// packet.
TEST_F(PacketTest, TooSmallAndCompressedPacketsAreRefusedUntouched) {
  struct Case {
    std::string bytes, message;
  };
  demo::PacketBuilder compressed;
  ItemHeader h = Mail();
  h.toSystem = h.toUser = 65534;
  compressed.AddItem(h, "zzz");
  const Case cases[] = {
      {std::string(23, '\0'), "1c|Error: Packet is too small to be valid!"},
      {compressed.bytes(), "1c|Error: P1.NET is compressed.  Can't read!"},
  };
  for (const Case& c : cases) {
    demo::PacketBuilder b;
    b.AddBytes(c.bytes);
    Write(b);
    // Messages add up over loads, so without this the second case could be satisfied by text from
    // the first.
    io.messages.clear();
    EXPECT_FALSE(Load());
    EXPECT_FALSE(loaded.loaded());
    EXPECT_TRUE(io.Saw(c.message)) << c.message;
    EXPECT_TRUE(io.Saw("2c|Press any key..."));
    EXPECT_EQ(FileBytes(), c.bytes);
    EXPECT_FALSE(std::filesystem::exists(Index(dir.path(), name)));
  }
}

// The batch tool loads any file it is given; one named like its own index must not be
// deleted to make room for the index.
TEST_F(PacketTest, AFileNamedLikeItsOwnIndexIsRefusedAndKept) {
  demo::PacketBuilder b;
  b.AddItem(Mail(), "hello");
  // The comparison must ignore case, and the temporary index name is refused as well as the
  // packet's own. The fixture builds the packet's path from name, so changing it is enough to
  // write and load the other file.
  for (const char* own : {"P1.TRV", "p1.trv", "____TEMP.TRV"}) {
    name = own;
    Write(b);
    EXPECT_FALSE(Load()) << own;
    EXPECT_TRUE(io.Saw("1c|Error: " + name + " has the name of its own index file.  Can't load!"));
    // The file must still exist before its bytes are compared, or a deleted packet would show up
    // as a read failure instead of as the loss it is.
    ASSERT_TRUE(std::filesystem::exists(PacketPath())) << own;
    EXPECT_EQ(FileBytes(), b.bytes()) << own;
    std::filesystem::remove(PacketPath());
  }
}

// The smallest packet that loads: a header and no text. One byte less is refused as too small.
TEST_F(PacketTest, TwentyFourBytesOfAnEmptyItemLoad) {
  demo::PacketBuilder b;
  b.AddItem(Mail());
  ASSERT_EQ(b.size(), 24);
  Write(b);
  ASSERT_TRUE(Load());
  EXPECT_EQ(loaded.itemCount(), 1);
}

// A single byte left over is tolerated, with no log line, no placeholder and no write. The next
// test shows that five are not.
TEST_F(PacketTest, ASingleStrayByteAtTheEndIsLeftAlone) {
  demo::PacketBuilder b;
  b.AddItem(Mail(), "hello");
  b.AddFill(1);
  Write(b);
  ASSERT_TRUE(Load());
  EXPECT_EQ(loaded.itemCount(), 1);
  EXPECT_TRUE(io.log.empty());
  EXPECT_FALSE(loaded.changedFile());
  EXPECT_EQ(FileBytes(), b.bytes());
}

// The item takes 24 + 5 = 29 bytes, so the stray ones are bytes 30 to 34. A placeholder needs a
// whole header, 24 bytes, and the file has to grow by 24 - 5 = 19 to hold it. Its length is 0, and
// the 24 bytes called skipped count the grown size, not the five that were found.
TEST_F(PacketTest, FiveStrayBytesAtTheEndBecomeAGrownPlaceholder) {
  demo::PacketBuilder b;
  b.AddItem(Mail(), "hello");
  b.AddFill(5);
  Write(b);
  ASSERT_TRUE(Load());
  EXPECT_TRUE(io.Saw("2c|Unable to recover!  Truncating here [24 bytes skipped]."));
  EXPECT_EQ(
      io.log,
      (std::vector<std::string>{
          "[P1.NET] Byte 30 - Item size exceeds end of packet",
          "[P1.NET] Byte 31 - Item size exceeds end of packet",
          "[P1.NET] Byte 30 - Deleted placeholder of 24 bytes written (file grew by 19 bytes)"}));
  EXPECT_TRUE(loaded.changedFile());
  EXPECT_EQ(loaded.recoveryLine(), "Unable to recover!  Truncating here [24 bytes skipped].");
  const std::string after = FileBytes();
  ASSERT_EQ(after.size(), b.bytes().size() + 19);
  // String offsets count from 0: the first 29 characters are the untouched item, and the
  // placeholder header is all that follows.
  EXPECT_EQ(after.substr(0, 29), b.bytes().substr(0, 29));
  EXPECT_EQ(after.substr(29), HeaderBytes(PlaceholderHeader(0, kNow, 0)));
  EXPECT_EQ(Entries(), (std::vector<ItemIndex>{EntryOf(1, 5, 2), PlaceholderEntry(30, 0)}));
  EXPECT_EQ(loaded.deletedFound(), 1);
}

// The garbage covers bytes 30 to 129 and the next item starts at 130. At 100 bytes there is room
// for a header, so the gap becomes an item of its own with length 100 - 24 = 76 and the file keeps
// its size.
TEST_F(PacketTest, GarbageBetweenItemsBecomesAPlaceholder) {
  demo::PacketBuilder b;
  b.AddItem(Mail(), "hello");
  b.AddFill(100);
  b.AddItem(Mail(), "world");
  Write(b);
  ScanOptions options;
  options.ownNode = 7;
  ASSERT_TRUE(Load(options));
  EXPECT_TRUE(io.Saw("2c|Item #2 appears to be invalid - Recovering"));
  EXPECT_TRUE(io.Saw("2c|    Recovery successful @130 [100 bytes skipped]."));
  EXPECT_EQ(io.log, (std::vector<std::string>{
                        "[P1.NET] Byte 30 - Invalid list length",
                        "[P1.NET] Byte 30 - Deleted placeholder of 100 bytes written"}));
  EXPECT_EQ(loaded.recoveryLine(), "    Recovery successful @130 [100 bytes skipped].");
  std::string expected = b.bytes();
  // Just the header is written over the garbage; the 76 bytes after it stay as they were and now
  // count as the placeholder's text.
  expected.replace(29, 24, HeaderBytes(PlaceholderHeader(7, kNow, 76)));
  EXPECT_EQ(FileBytes(), expected);
  ItemIndex placeholder = PlaceholderEntry(30, 76);
  // The node given in the options is both sender and destination of the placeholder. Without one,
  // as in the other tests, both are 0.
  placeholder.fromSystem = placeholder.destination = 7;
  EXPECT_EQ(Entries(), (std::vector<ItemIndex>{EntryOf(1, 5, 2), placeholder, EntryOf(130, 5, 2)}));
  EXPECT_EQ(loaded.itemCount(), 3);
  EXPECT_EQ(loaded.deletedFound(), 1);
}

// Each item is 24 + 20 = 44 bytes, so the fourth starts at 3 * 44 + 1 = 133. Its header claims 10
// bytes of text where 20 follow, so the scan looks for the next item at 167 and finds it at 177.
// The 10 bytes between cannot hold a 24-byte header, so the fourth item, valid by itself, is
// turned into a placeholder that reaches over them.
TEST_F(PacketTest, ASmallGapIsAbsorbedIntoTheItemBeforeIt) {
  demo::PacketBuilder b;
  const std::string text = "0123456789ABCDEFGHIJ";
  for (int i = 0; i < 3; ++i) b.AddItem(Mail(), text);
  ItemHeader shortLength = Mail();
  shortLength.length = 10;
  b.AddRaw(shortLength, text);
  b.AddItem(Mail(), text);
  Write(b);
  ASSERT_TRUE(Load());
  EXPECT_TRUE(io.Saw("2c|    Recovery successful @177 [10 bytes skipped]."));
  EXPECT_TRUE(io.Saw("2c|    Notice: Item #4 has been deleted by error recovery!"));
  std::string expected = b.bytes();
  // The header goes over the fourth item's own, and its length is the claimed 10 bytes plus the
  // gap of 10, so the item after it is reached exactly.
  expected.replace(132, 24, HeaderBytes(PlaceholderHeader(0, kNow, 20)));
  EXPECT_EQ(FileBytes(), expected);
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(entries[3], PlaceholderEntry(133, 20));
  EXPECT_EQ(entries[4], EntryOf(177, 20, 2));
  EXPECT_EQ(loaded.deletedFound(), 1);
}

// A deleted-looking header inside garbage that reaches into the next item must not be
// folded and written back: that would overwrite the next item's first bytes.
TEST_F(PacketTest, AFoldIsWrittenOnlyForAnItemThatIsKept) {
  demo::PacketBuilder b;
  b.AddItem(Mail(), "hello");
  // The garbage lies at file offsets 29 to 58. A header read at its offset 10 would cover 10 to
  // 33, so its last four bytes are the first four of the following item. Writing such a header
  // back would damage that item even if recovery then passed it over.
  std::string garbage(30, '\xAA');
  garbage[18] = garbage[19] = '\xFF';          // main type 65535 of a header at offset 10
  garbage[22] = '\xE8', garbage[23] = '\x03';  // with 1000 list entries
  b.AddBytes(garbage);
  b.AddItem(Mail(), "world");
  Write(b);
  ASSERT_TRUE(Load());
  std::string expected = b.bytes();
  // All 30 garbage bytes end up in one placeholder, 24 for the header and 6 behind it, and the
  // item at position 60 keeps its first bytes.
  expected.replace(29, 24, HeaderBytes(PlaceholderHeader(0, kNow, 6)));
  EXPECT_EQ(FileBytes(), expected);
  EXPECT_EQ(Entries().back(), EntryOf(60, 5, 2));
}

// The fold changes nothing but the header on disk. The three list entries stay where they are and
// are counted as text, 10 + 6 = 16, so the second item does not move.
TEST_F(PacketTest, ADeletedItemsListIsFoldedOnLoading) {
  demo::PacketBuilder b;
  ItemHeader h = Mail();
  h.toSystem = 0;
  h.mainType = kDeletedType;
  const uint16_t list[] = {1, 2, 3};
  b.AddItem(h, "0123456789", list);
  b.AddItem(Mail(), "x");
  Write(b);
  ASSERT_TRUE(Load());
  h.listLength = 0;
  h.length = 16;
  std::string expected = b.bytes();
  expected.replace(0, 24, HeaderBytes(h));
  EXPECT_EQ(FileBytes(), expected);
  ItemIndex entry = EntryOf(1, 16, kDeletedType, 0, 0);
  // Unlike a placeholder, an item that was once real keeps its sender and its date, so the zeros
  // from EntryOf are replaced.
  entry.fromSystem = 1;
  entry.age = 10;
  EXPECT_EQ(Entries()[0], entry);
  EXPECT_EQ(loaded.deletedFound(), 1);
  EXPECT_EQ(io.log, std::vector<std::string>{
                        "[P1.NET] Byte 1 - List of a deleted item folded into its length"});
  // A fold counts as a change to the file but not as a recovery, so the recovery line stays empty.
  EXPECT_TRUE(loaded.changedFile());
  EXPECT_EQ(loaded.recoveryLine(), "");
}

// With no answer queued the question counts as answered no. The ten bytes of junk put the real
// item at position 11; after a yes it is the first entry, and no placeholder is made for what
// precedes it.
TEST_F(PacketTest, FirstItemBadAsksAndNoLeavesThePacketAlone) {
  demo::PacketBuilder b;
  b.AddFill(10);
  b.AddItem(Mail(), "hello");
  Write(b);
  EXPECT_FALSE(Load());
  EXPECT_TRUE(io.Saw("1|WARNING: First item bad!  P1.NET might not be a valid packet!"));
  EXPECT_TRUE(io.Saw("2|Do you want to load it anyway?"));
  EXPECT_EQ(FileBytes(), b.bytes());
  EXPECT_FALSE(loaded.loaded());

  io.answers = {true};
  ASSERT_TRUE(Load());
  EXPECT_EQ(Entries(), std::vector<ItemIndex>{EntryOf(11, 5, 2)});
  EXPECT_EQ(FileBytes(), b.bytes());  // leading junk is passed over, not changed
}

TEST_F(PacketTest, GetItemReadsListsSubtypesAndTheNodeTable) {
  demo::PacketBuilder b;
  ItemHeader multi = demo::PacketBuilder::Header(3, 12, kDate);
  // The list takes the place of the to-system; with both set the header would be invalid.
  multi.toSystem = 0;
  const uint16_t three[] = {4, 5, 6};
  b.AddItem(multi, "text", three);
  ItemHeader single = demo::PacketBuilder::Header(3, 12, kDate);
  single.toSystem = 0;
  const uint16_t one[] = {9};
  b.AddItem(single, "text", one);
  // The explicit count of 13 keeps the zero byte that ends the subtype name, where a plain C
  // string would stop.
  b.AddItem(demo::PacketBuilder::Header(26, 0, kDate), std::string("GENERAL\0title", 13));
  Write(b);
  ASSERT_TRUE(Load());

  ASSERT_TRUE(loaded.GetItem(1));
  EXPECT_EQ(loaded.current().nodes, (std::vector<uint16_t>{4, 5, 6}));
  EXPECT_EQ(loaded.current().listLength, 3);
  EXPECT_EQ(loaded.current().subtype, "12");
  // With several nodes the index stores how many there are, 3, and not one of the node numbers.
  EXPECT_EQ(Entries()[0].destination, 3);

  ASSERT_TRUE(loaded.GetItem(2));
  // A list with one node is treated like a plain destination: that node becomes the current item's
  // to-system and also the destination in the index.
  EXPECT_EQ(loaded.current().toSystem, 9);
  EXPECT_EQ(loaded.current().nodes, std::vector<uint16_t>{9});
  EXPECT_EQ(Entries()[1].destination, 9);

  ASSERT_TRUE(loaded.GetItem(3));
  EXPECT_EQ(loaded.current().subtype, "GENERAL");
  // The subtype name and its zero byte take 8 bytes of the text, so the text proper begins behind
  // them.
  EXPECT_EQ(loaded.current().textProperPosition, loaded.current().textPosition + 8);
  EXPECT_FALSE(loaded.GetItem(4));
}

// The packet needs two repairs, a placeholder over 100 garbage bytes and one that grows the end by
// 19. A dry run keeps both as overlay writes, and reads through the loaded packet must see them as
// if they were on disk, the larger file size included.
TEST_F(PacketTest, DryRunRepairsOnlyInMemory) {
  demo::PacketBuilder b;
  b.AddItem(Mail(), "hello");
  b.AddFill(100);
  b.AddItem(Mail(), "world");
  b.AddFill(5);
  Write(b);
  test::TempDir elsewhere;
  ScanOptions options;
  options.dryRun = true;
  // A dry run can have its index elsewhere, so the packet's own directory gets no file at all.
  options.indexDirectory = elsewhere.path();
  ASSERT_TRUE(Load(options));
  EXPECT_EQ(FileBytes(), b.bytes());
  EXPECT_FALSE(std::filesystem::exists(Index(dir.path(), name)));
  EXPECT_EQ(loaded.overlayWrites().size(), 2u);
  EXPECT_FALSE(loaded.changedFile());  // nothing was written
  EXPECT_EQ(loaded.FileSize(), b.size() + 19);
  ASSERT_TRUE(loaded.GetItem(4));
  EXPECT_EQ(loaded.current().header, PlaceholderHeader(0, kNow, 0));
  ASSERT_TRUE(loaded.GetItem(2));
  EXPECT_EQ(loaded.current().header, PlaceholderHeader(0, kNow, 76));
}

TEST_F(PacketTest, CloseRemovesTheIndexFile) {
  demo::PacketBuilder b;
  b.AddItem(Mail(), "hello");
  Write(b);
  ASSERT_TRUE(Load());
  EXPECT_TRUE(std::filesystem::exists(Index(dir.path(), name)));
  loaded.Close();
  EXPECT_FALSE(std::filesystem::exists(Index(dir.path(), name)));
  EXPECT_FALSE(loaded.loaded());
}

TEST_F(PacketTest, NoRoomForTheIndexRefusesTheLoadAndRemovesTheIndex) {
  demo::PacketBuilder b;
  for (int i = 0; i < 10000; ++i) b.AddItem(Mail(), "x");
  Write(b);
  {
    // The limit is set after the packet is written, because the packet itself is 10000 * 25 =
    // 250,000 bytes. It holds for this block alone.
    test::FileSizeLimit full(100000);  // the index needs 180,000 bytes
    EXPECT_FALSE(Load());
  }
  EXPECT_FALSE(loaded.loaded());
  EXPECT_TRUE(io.Saw("1c|Error: Disk is full!  Can't load packet [No room for index file!]"));
  EXPECT_TRUE(io.Saw("2c|Press any key..."));
  EXPECT_EQ(io.loTones, 1);
  EXPECT_EQ(io.delays, std::vector<double>{15});
  EXPECT_FALSE(std::filesystem::exists(Index(dir.path(), name)));
  EXPECT_EQ(FileBytes(), b.bytes());
}

TEST_F(PacketTest, AnIndexLargerThanOneBlockIsWrittenWhole) {
  demo::PacketBuilder b;
  const int count = 10000;
  // Text lengths run from 0 to 6, so the items are unevenly spaced and an entry lost or misplaced
  // where two blocks meet shows as a wrong position.
  for (int i = 0; i < count; ++i) b.AddItem(Mail(), std::string(static_cast<size_t>(i % 7), 'x'));
  Write(b);
  ASSERT_TRUE(Load());
  const auto entries = Entries();
  ASSERT_EQ(entries.size(), static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) ASSERT_EQ(entries[i].position, b.positions()[i]);
}

}  // namespace
}  // namespace torva::packet

namespace torva::packet {
namespace {

// A packet past one block of index entries with every kind of repair in it: lists,
// subtypes, garbage, a small gap, a deleted item with a list, a grown end.
demo::PacketBuilder MixedPacket(int items = 1500) {
  demo::PacketBuilder b;
  for (int i = 0; i < items; ++i) {
    // Starts at i = 5, so the packet opens with a valid item and loading asks no question. Forty
    // bytes are enough for a placeholder of their own.
    if (i % 97 == 5) b.AddFill(40);
    if (i % 211 == 7) {
      ItemHeader shortLength = Mail();
      // Three bytes are claimed and ten are written. The 7 left over are too few for a header, so
      // recovery replaces this item instead of adding one.
      shortLength.length = 3;
      b.AddRaw(shortLength, "0123456789");
      continue;
    }
    ItemHeader h = Mail();
    if (i % 3 == 0) {
      h = demo::PacketBuilder::Header(26, 0, kDate);
      b.AddItem(h, std::string("GENERAL\0text ", 13) + std::to_string(i));
    } else if (i % 5 == 0) {
      h = demo::PacketBuilder::Header(3, 1, kDate);
      h.toSystem = 0;
      const uint16_t list[] = {4, 5, 6};
      // Multiples of 3 were taken by the branch above, so i % 3 is 1 or 2 here and the list has 2
      // or 3 nodes, never more than the array holds.
      b.AddItem(h, "post", std::span(list, 1 + i % 3));
    } else if (i % 7 == 0) {
      // These carry an unfolded list of two nodes, so a load has 4 bytes to fold into each one's
      // length.
      h.mainType = kDeletedType;
      h.toSystem = 0;
      const uint16_t list[] = {9, 9};
      b.AddItem(h, "gone", std::span(list, 2));
    } else {
      b.AddItem(h, std::string(static_cast<size_t>(i % 50), 'a'));
    }
  }
  // Fewer bytes than a header at the very end, which makes the load grow the packet.
  b.AddFill(5);
  return b;
}

// A walk reads through the mapping what positioned reads read, entries come from the
// kept block, and an entry or header written meanwhile is what the next read sees.
TEST_F(PacketTest, AWalkReadsWhatPositionedReadsRead) {
  Write(MixedPacket());
  // A dry run holds its repairs in memory and a real load has them in the file, so both sources
  // must give the same result through the walk.
  for (const bool dryRun : {true, false}) {
    ScanOptions options;
    options.dryRun = dryRun;
    ASSERT_TRUE(Load(options)) << dryRun;
    const int32_t count = loaded.itemCount();
    ASSERT_GT(count, 1200);
    // The reference readings are all taken before the walk exists, so that none of them comes
    // through it.
    std::vector<CurrentItem> plain;
    std::vector<std::string> texts;
    for (int32_t n = 1; n <= count; ++n) {
      ASSERT_TRUE(loaded.GetItem(n));
      plain.push_back(loaded.current());
      std::string text(static_cast<size_t>(std::max(loaded.current().length, 0)), '\0');
      // Cut to the number of bytes really read, so a short read shows as a shorter text and not as
      // trailing zeros.
      text.resize(loaded.ReadBytes(loaded.current().textPosition, text.data(), text.size()));
      texts.push_back(text);
    }
    const std::vector<ItemIndex> entries = Entries();
    ItemWalk walk(loaded);
    for (int32_t n = 1; n <= count; ++n) {
      ASSERT_EQ(loaded.Entry(n), entries[static_cast<size_t>(n - 1)]) << n;
      ASSERT_TRUE(loaded.GetItem(n));
      const CurrentItem& c = loaded.current();
      const CurrentItem& p = plain[static_cast<size_t>(n - 1)];
      ASSERT_EQ(c.header, p.header) << n;
      ASSERT_EQ(c.nodes, p.nodes) << n;
      ASSERT_EQ(c.listBytes, p.listBytes) << n;
      ASSERT_EQ(c.subtype, p.subtype) << n;
      ASSERT_EQ(c.textProperPosition, p.textProperPosition) << n;
      std::string text(texts[static_cast<size_t>(n - 1)].size(), '\0');
      text.resize(loaded.ReadBytes(c.textPosition, text.data(), text.size()));
      ASSERT_EQ(text, texts[static_cast<size_t>(n - 1)]) << n;
    }
    // The walk is still in scope here, so these writes test that neither its kept block of entries
    // nor its mapping hands out the old contents.
    ItemIndex changed = loaded.Entry(700);
    changed.age = 77;
    loaded.WriteEntry(700, changed);
    EXPECT_EQ(loaded.Entry(1), entries[0]);
    EXPECT_EQ(loaded.Entry(700).age, 77);
    ItemHeader h = loaded.ReadHeader(changed.position);
    h.toUser = 123;
    loaded.WriteHeader(changed.position, h);
    ASSERT_TRUE(loaded.GetItem(700));
    EXPECT_EQ(loaded.current().header.toUser, 123);
    loaded.Close();
    // The load may have repaired the file and the test has changed a header, so the next pass
    // needs the unrepaired packet again.
    Write(MixedPacket());
  }
}

// The viewer takes the count of deleted items after loading from the scan: it is the
// count that reading every header again gives, repairs and folds included.
TEST_F(PacketTest, TheScansDeletedCountIsWhatTheHeadersSay) {
  Write(MixedPacket());
  ASSERT_TRUE(Load());
  // Counted from the headers and not from the index entries, so that an error in the index cannot
  // hide one in the scan's count.
  int32_t marked = 0;
  for (int32_t n = 1; n <= loaded.itemCount(); ++n)
    if (loaded.ReadHeader(loaded.Entry(n).position).Deleted()) ++marked;
  // Makes sure that the packet holds enough deleted items for the comparison below to mean
  // something.
  EXPECT_GT(marked, 100);
  EXPECT_EQ(loaded.deletedFound(), marked);
}

// A listener reads every item while the scan indexes it, past the index's first block
// written to the file, and what it reads is what the loaded packet holds afterwards: an
// item that recovery replaces is told again, never a later one out of turn.
TEST_F(PacketTest, AListenerReadsEachItemAsTheScanIndexesIt) {
  for (const bool dryRun : {true, false}) {
    // Written again for each mode, because a packet that was already repaired would have no items
    // to tell twice.
    Write(MixedPacket(8000));
    std::vector<CurrentItem> told;
    std::vector<ItemIndex> entries;
    int32_t retold = 0;
    ScanOptions options;
    options.dryRun = dryRun;
    options.onIndexed = [&](int32_t n) {
      // A new number must follow the last one told, and a repeated number must be the last one
      // itself. After eight items, 9 is new, 8 replaces the eighth, and anything else fails. The
      // assertion leaves just this callback, not the scan, so the count is checked again after
      // loading.
      ASSERT_TRUE(n == static_cast<int32_t>(told.size()) + 1 ||
                  n == static_cast<int32_t>(told.size()))
          << n;
      if (n == static_cast<int32_t>(told.size())) {
        ++retold;
        // The earlier reading was of an item that recovery has since replaced, so it is dropped
        // and the number is read anew below.
        told.pop_back();
        entries.pop_back();
      }
      // GetItem and Entry have to work here although the load has not finished yet.
      ASSERT_TRUE(loaded.GetItem(n));
      told.push_back(loaded.current());
      entries.push_back(loaded.Entry(n));
    };
    ASSERT_TRUE(Load(options)) << dryRun;
    ASSERT_EQ(told.size(), static_cast<size_t>(loaded.itemCount()));
    EXPECT_GT(loaded.itemCount(), 7000);
    // Guards the test itself: without items told twice, the replacement path would go unchecked.
    EXPECT_GT(retold, 10);
    EXPECT_EQ(Entries(), entries);
    for (int32_t n = 1; n <= loaded.itemCount(); ++n) {
      ASSERT_TRUE(loaded.GetItem(n));
      const CurrentItem& was = told[static_cast<size_t>(n - 1)];
      ASSERT_EQ(loaded.current().header, was.header) << n;
      ASSERT_EQ(loaded.current().nodes, was.nodes) << n;
      ASSERT_EQ(loaded.current().subtype, was.subtype) << n;
    }
    loaded.Close();
  }
}

// What the listener throws (its output has gone, say) ends the scan and reaches the
// caller as it was thrown, not as a failure of the packet.
TEST_F(PacketTest, AListenersExceptionEndsTheScanUnchanged) {
  Write(MixedPacket());
  const std::string before = FileBytes();
  ScanOptions options;
  // Item 600 lies well inside the packet, so there are items before it and after it when the scan
  // is broken off.
  options.onIndexed = [](int32_t n) {
    if (n == 600) throw std::runtime_error("output closed");
  };
  EXPECT_THROW(Load(options), std::runtime_error);
  EXPECT_FALSE(loaded.loaded());
  EXPECT_FALSE(std::filesystem::exists(dir.path() + "P1.TRV"));
  EXPECT_TRUE(io.errors.empty());
  // Just the size is compared, since repairs made before item 600 may already be in the file.
  // Those keep its size; the one that grows it comes at the very end, which this scan does not
  // reach.
  EXPECT_EQ(FileBytes().size(), before.size());
}

// Growth: other programs append to a loaded packet; the viewer indexes what they added.

void Append(const std::string& path, std::string_view bytes) {
  // The stream is a temporary, so it is closed at the end of this statement and the bytes are in
  // the file before the caller looks at it.
  std::ofstream(path, std::ios::binary | std::ios::app)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Items as another program appends them after `offset` bytes: a mail, a deleted item
// whose list is not folded, a mail to @3.
demo::PacketBuilder AppendedItems() {
  demo::PacketBuilder b;
  b.AddItem(Mail(), "appended 1");
  ItemHeader deleted = Mail();
  deleted.mainType = kDeletedType;
  deleted.toSystem = 0;
  const uint16_t list[] = {2, 3};
  // The header is set by hand to 2 nodes and 4 bytes of text, so the item is 24 + 4 + 4 = 32 bytes
  // and its length in the index must come out as 8.
  b.AddRaw(
      [&] {
        ItemHeader h = deleted;
        h.listLength = 2;
        h.length = 4;
        return h;
      }(),
      "gone", list);
  ItemHeader third = Mail();
  third.toSystem = 3;
  b.AddItem(third, "appended 3");
  return b;
}

TEST_F(PacketTest, GrowthIsIndexedWithoutWritingAndAnItemStillBeingAppendedWaits) {
  for (const bool dryRun : {false, true}) {
    SCOPED_TRACE(dryRun ? "dry run" : "loaded for editing");
    demo::PacketBuilder b;
    b.AddItem(Mail(), "0123456789");
    b.AddItem(Mail(), "0123456789");
    Write(b);
    test::TempDir privateDir;
    ScanOptions options;
    options.dryRun = dryRun;
    if (dryRun) options.indexDirectory = privateDir.path();
    ASSERT_TRUE(Load(options));
    EXPECT_EQ(loaded.CheckFile(), LoadedPacket::FileChange::Same);
    EXPECT_EQ(loaded.IndexGrowth().added, 0);

    const std::string tail = AppendedItems().bytes();
    const int64_t base = b.size();
    // The tail is 34 + 32 + 34 = 100 bytes. Without its last five, the third item's header is
    // complete but its text is not, which must count as unfinished and not as damage.
    Append(PacketPath(), std::string_view(tail).substr(0, tail.size() - 5));
    EXPECT_EQ(loaded.CheckFile(), LoadedPacket::FileChange::Grew);
    LoadedPacket::Growth g = loaded.IndexGrowth();
    EXPECT_EQ(g.added, 2);  // the third is still being written
    EXPECT_FALSE(g.damaged);
    EXPECT_EQ(loaded.itemCount(), 4);
    EXPECT_EQ(loaded.deletedFound(), 1);
    EXPECT_EQ(loaded.Entry(3).position, base + 1);
    EXPECT_EQ(loaded.Entry(4).mainType, kDeletedType);
    EXPECT_EQ(loaded.Entry(4).length, 8);  // the list counted into the length
    // The unfinished bytes lie past what was indexed, so the file still counts as grown; asking
    // again adds nothing and does not repeat the first two items.
    EXPECT_EQ(loaded.CheckFile(), LoadedPacket::FileChange::Grew);
    EXPECT_EQ(loaded.IndexGrowth().added, 0);

    Append(PacketPath(), std::string_view(tail).substr(tail.size() - 5));
    // Ten bytes are too few to judge as a header, so they wait as well, while the item completed
    // just before them is taken.
    Append(PacketPath(), HeaderBytes(Mail()).substr(0, 10));  // half a header
    g = loaded.IndexGrowth();
    EXPECT_EQ(g.added, 1);
    EXPECT_FALSE(g.damaged);
    ASSERT_EQ(loaded.itemCount(), 5);
    ASSERT_TRUE(loaded.GetItem(5));
    EXPECT_EQ(loaded.current().toSystem, 3);
    // The scanned size ends after the last whole item, 68 + 100 = 168, so the next call starts at
    // the half header.
    EXPECT_EQ(loaded.scannedSize(), base + static_cast<int64_t>(tail.size()));
    // The appended deleted item still has its list on disk: its fold exists in the index alone,
    // because another program may still be writing to the file.
    EXPECT_EQ(FileBytes(), b.bytes() + tail + HeaderBytes(Mail()).substr(0, 10));
    EXPECT_EQ(std::filesystem::exists(dir.path() + "P1.TRV"), !dryRun);
    loaded.Close();
  }
}

TEST_F(PacketTest, AppendedBytesThatAreNoItemStopTheIndexingAndAreToldOnce) {
  demo::PacketBuilder b;
  b.AddItem(Mail(), "0123456789");
  Write(b);
  ASSERT_TRUE(Load());
  // Forty bytes are more than a header, so there is enough here to be judged and refused, not
  // merely waited for.
  const std::string junk(40, '\xAA');
  Append(PacketPath(), junk);
  const auto first = loaded.IndexGrowth();
  EXPECT_EQ(first.added, 0);
  EXPECT_TRUE(first.damaged);
  // The damage is reported by the first call alone, so a caller that polls does not repeat the
  // warning.
  EXPECT_EQ(loaded.IndexGrowth().damaged, false);
  EXPECT_EQ(loaded.itemCount(), 1);
  // No placeholder is written over the junk, unlike when a packet is loaded.
  EXPECT_EQ(FileBytes(), b.bytes() + junk);
}

// Appended items are judged by the board's own rules, as the load judged the rest: a
// WWIV 5 text longer than DOS allows is an item there, and damage on a DOS board.
TEST_F(PacketTest, GrowthIsValidatedByTheBoardsKind) {
  for (const common::BoardKind kind : {common::BoardKind::Dos, common::BoardKind::Wwiv5}) {
    const bool wwiv5 = kind == common::BoardKind::Wwiv5;
    SCOPED_TRACE(wwiv5 ? "WWIV 5" : "DOS");
    demo::PacketBuilder b;
    b.AddItem(Mail(), "0123456789");
    Write(b);
    ScanOptions options;
    options.boardKind = kind;
    ASSERT_TRUE(Load(options));
    demo::PacketBuilder tail;
    // One byte over the DOS limit, so the two kinds of board must disagree about this very item.
    tail.AddItem(Mail(), std::string(kLongestDosText + 1, 'x'));
    Append(PacketPath(), tail.bytes());
    const LoadedPacket::Growth g = loaded.IndexGrowth();
    EXPECT_EQ(g.added, wwiv5 ? 1 : 0);
    EXPECT_EQ(g.damaged, !wwiv5);
    loaded.Close();
  }
}

TEST_F(PacketTest, CheckFileTellsAPacketRemovedReplacedOrShortened) {
  using Change = LoadedPacket::FileChange;
  const std::pair<Change, std::function<void(const std::string&)>> cases[] = {
      {Change::Removed, [](const std::string& path) { std::filesystem::remove(path); }},
      {Change::Replaced,
       [](const std::string& path) {
         // The copy has the same bytes and the same size, so a replacement has to be told from the
         // file's identity and not from its contents.
         const std::string other = path + ".new";
         std::filesystem::copy_file(path, other);
         std::filesystem::rename(other, path);
       }},
      {Change::Shortened,
       [](const std::string& path) { std::filesystem::resize_file(path, kItemHeaderSize); }},
  };
  // Each action spoils or removes the packet, so every case writes and loads its own before acting
  // on it.
  for (const auto& [change, act] : cases) {
    demo::PacketBuilder b;
    b.AddItem(Mail(), "0123456789");
    b.AddItem(Mail(), "0123456789");
    Write(b);
    ASSERT_TRUE(Load());
    act(PacketPath());
    EXPECT_EQ(loaded.CheckFile(), change);
    loaded.Close();
  }
}

}  // namespace
}  // namespace torva::packet
