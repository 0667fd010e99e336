// The items WWIV 5 writes: valid on a WWIV 5 board, judged by the DOS rules on a DOS board.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "demo/packet_builder.h"
#include "packet/scan.h"
#include "support/packet_fixture.h"

namespace torva::packet {
namespace {

using common::BoardKind;
using test::PacketTest;

// Checks how the DOS and WWIV 5 rules judge the same items, at two levels. A table runs Validate
// on altered copies of one sound header, while the packet tests go through Load and then look at
// the log, the repairs, the scan's writes and the file's bytes. Packets are either copied from a
// fixture and checked item by item against a recorded reading, or built with PacketBuilder. The
// DOS loads are dry runs, so damage is reported without changing the file.
const std::string kFixtures = std::string(TORVA_SOURCE_DIR) + "/tests/data/wwiv5/";

// Matches the end of a line, so the "[P1.NET] Byte 1 - " part in front need not be known.
bool Logged(const test::RecordingIo& io, std::string_view reason) {
  for (const std::string& line : io.log)
    if (line.ends_with(reason)) return true;
  return false;
}

ScanOptions OnBoard(BoardKind kind, bool dryRun = false) {
  ScanOptions options;
  options.boardKind = kind;
  options.dryRun = dryRun;
  return options;
}

// Has to be valid on both boards as it stands, since each table case relies on its own change
// being the sole cause of a rejection.
ItemHeader Mail() {
  return demo::PacketBuilder::Header(2, 0, 946684800);
}

TEST(Validate, WwivFiveItemsAreValidOnlyOnAWwivFiveBoard) {
  struct Case {
    const char* what;
    void (*change)(ItemHeader&);
    const char* dos;    // reason on a DOS board, or nullptr when valid
    const char* wwiv5;  // reason on a WWIV 5 board
  };
  // Lengths are set against the 2 MiB size passed to Validate: 1 << 20 (1048576) fits, so DOS
  // rejects it for its length alone, while 4 << 20 (4194304) runs past the end. There the
  // end-of-packet reason is expected to win over the DOS length limit. INT32_MAX also probes the
  // arithmetic, as adding even 1 to it overflows a signed 32-bit sum.
  const Case cases[] = {
      {"net update with method 0", [](ItemHeader& h) { h.mainType = 1; }, "Invalid method",
       nullptr},
      {"net update with method 1",
       [](ItemHeader& h) {
         h.mainType = 1;
         h.method = 1;
       },
       nullptr, nullptr},
      {"net update with method 2",
       [](ItemHeader& h) {
         h.mainType = 1;
         h.method = 2;
       },
       "Invalid method", "Invalid method"},
      {"text of 32767 bytes", [](ItemHeader& h) { h.length = 32767; }, nullptr, nullptr},
      {"text of 32768 bytes", [](ItemHeader& h) { h.length = 32768; }, "Invalid length", nullptr},
      {"text of 1 MiB", [](ItemHeader& h) { h.length = 1 << 20; }, "Invalid length", nullptr},
      {"negative length", [](ItemHeader& h) { h.length = -1; }, "Invalid length", "Invalid length"},
      {"text past the end of the file", [](ItemHeader& h) { h.length = 4 << 20; },
       "Item size exceeds end of packet", "Item size exceeds end of packet"},
      {"largest length", [](ItemHeader& h) { h.length = INT32_MAX; },
       "Item size exceeds end of packet", "Item size exceeds end of packet"},
      {"mail to system 0 from a user", [](ItemHeader& h) { h.toSystem = 0; }, "Invalid ToSys",
       nullptr},
      {"mail by name to system 0",
       [](ItemHeader& h) {
         h.mainType = 7;
         h.toSystem = 0;
       },
       "Invalid ToSys", nullptr},
      {"post to system 0 with no list",
       [](ItemHeader& h) {
         h.mainType = 26;
         h.toSystem = 0;
       },
       "Invalid ToSys", nullptr},
      {"mail from system 0 by a user", [](ItemHeader& h) { h.fromSystem = 0; }, "Invalid FromSys",
       "Invalid FromSys"},
  };
  for (const Case& c : cases) {
    for (const BoardKind kind : {BoardKind::Dos, BoardKind::Wwiv5}) {
      SCOPED_TRACE(std::string(c.what) + (kind == BoardKind::Dos ? " (DOS)" : " (WWIV 5)"));
      const char* reason = kind == BoardKind::Dos ? c.dos : c.wwiv5;
      ItemHeader h = Mail();
      c.change(h);
      test::RecordingIo io;
      EXPECT_EQ(Validate(h, 1, 2 << 20, "P1.NET", &io, kind).valid, reason == nullptr);
      if (reason) {
        // The whole log is compared, so a rejected header must give exactly one line and no second
        // reason.
        EXPECT_EQ(io.log, std::vector<std::string>{std::string("[P1.NET] Byte 1 - ") + reason});
      }
    }
  }
}

// A packet WWIV's own writer made, read as WWIV's own reader read it.
class WwivPacketTest : public PacketTest {
 protected:
  explicit WwivPacketTest(const std::string& file) {
    name = file;
    // Load may write to the packet, so it gets a copy and the fixture stays intact. Without
    // options copy_file throws if the target already exists.
    std::filesystem::copy_file(kFixtures + "packets/" + file, PacketPath());
  }
};

class WwivMixTest : public WwivPacketTest {
 protected:
  WwivMixTest() : WwivPacketTest("wwiv_mix.net") {}
};

// The packet and WWIV's reading of it.
using Reading = std::pair<const char*, const char*>;
class WwivReadTest : public WwivPacketTest, public ::testing::WithParamInterface<Reading> {
 protected:
  // GetParam() is static and gtest sets the parameter before building the fixture, so it can be
  // used while the bases are still being initialised.
  WwivReadTest() : WwivPacketTest(GetParam().first) {}
};

std::string Hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    // The cast matters where char is signed: byte 0xe9 would be negative and index before the
    // table, instead of giving "e9".
    out += kDigits[static_cast<uint8_t>(c) >> 4];
    out += kDigits[static_cast<uint8_t>(c) & 15];
  }
  return out;
}

TEST_P(WwivReadTest, EveryItemReadsAsWwivReadsIt) {
  const std::string before = FileBytes();
  ASSERT_TRUE(Load(OnBoard(BoardKind::Wwiv5)));
  EXPECT_TRUE(io.log.empty());
  EXPECT_TRUE(loaded.repairs().empty());
  // This load is not a dry run, so equal bytes prove that the scan found nothing to rewrite.
  EXPECT_EQ(FileBytes(), before);

  std::ifstream in(kFixtures + "packets/" + GetParam().second);
  std::string line;
  int32_t items = 0;
  while (std::getline(in, line)) {
    const nlohmann::json want = nlohmann::json::parse(line);
    if (want.contains("end")) {
      EXPECT_EQ(want["items"], items);
      break;
    }
    const int32_t n = want["n"];
    SCOPED_TRACE("item " + std::to_string(n));
    ++items;
    ASSERT_TRUE(loaded.GetItem(n));
    const CurrentItem& c = loaded.current();
    EXPECT_EQ(c.toSystem, want["tosys"]);
    EXPECT_EQ(c.toUser, want["touser"]);
    EXPECT_EQ(c.fromSystem, want["fromsys"]);
    EXPECT_EQ(c.fromUser, want["fromuser"]);
    EXPECT_EQ(c.mainType, want["main_type"]);
    EXPECT_EQ(c.minorType, want["minor_type"]);
    EXPECT_EQ(c.listLength, want["list_len"]);
    EXPECT_EQ(c.date, want["daten"]);
    EXPECT_EQ(c.length, want["length"]);
    EXPECT_EQ(c.method, want["method"]);
    // Positions count from 1 and the recorded offsets from 0: an item at the very start has
    // position 1 and offset 0.
    EXPECT_EQ(c.position - 1, want["offset"]);
    std::vector<uint16_t> list;
    // List entries are 16-bit, low byte first: 0x34 0x12 becomes 0x1234. Testing i + 1 keeps an
    // odd last byte from being read as half a pair.
    for (size_t i = 0; i + 1 < c.listBytes.size(); i += 2)
      list.push_back(static_cast<uint16_t>(c.listBytes[i] | c.listBytes[i + 1] << 8));
    EXPECT_EQ(nlohmann::json(list), want["list"]);
    std::string text(static_cast<size_t>(c.length), '\0');
    // Shrinking to the count actually read makes a short read show up as missing hex digits rather
    // than as trailing zeros.
    text.resize(loaded.ReadBytes(c.textPosition, text.data(), text.size()));
    EXPECT_EQ(Hex(text), want["text_hex"].get<std::string>());
  }
  // A missing or empty reading file would skip the loop without a failure; this catches it.
  EXPECT_GT(items, 0);
  EXPECT_EQ(loaded.itemCount(), items);
}

// sys0.net: mail by number and by name to system 0 and net updates, all delivered by WWIV.
INSTANTIATE_TEST_SUITE_P(Packets, WwivReadTest,
                         ::testing::Values(Reading{"wwiv_mix.net", "wwiv_mix.read.jsonl"},
                                           Reading{"sys0.net", "sys0.net.read.jsonl"}));

class Sys0Test : public WwivPacketTest {
 protected:
  Sys0Test() : WwivPacketTest("sys0.net") {}
};

TEST_F(Sys0Test, OnADosBoardMailByNameToSystemZeroIsDamaged) {
  ASSERT_TRUE(Load(OnBoard(BoardKind::Dos, true)));
  EXPECT_TRUE(Logged(io, "Invalid ToSys"));
  EXPECT_FALSE(loaded.scanWrites().empty());
}

TEST_F(WwivMixTest, OnADosBoardItsNetUpdateIsDamaged) {
  ASSERT_TRUE(Load(OnBoard(BoardKind::Dos, true)));
  EXPECT_TRUE(Logged(io, "Invalid method"));
  EXPECT_FALSE(loaded.scanWrites().empty());
}

// A long mail between two short ones, as WWIV 5 delivers it.
class LongMailTest : public PacketTest, public ::testing::WithParamInterface<int32_t> {
 protected:
  void SetUp() override {
    b.AddItem(Mail(), "before");
    std::string text(static_cast<size_t>(GetParam()), 'x');
    // Overwrites the last eight characters, so the length stays GetParam(). A parameter below 8
    // would wrap the unsigned subtraction and make replace throw.
    text.replace(text.size() - 8, 8, "THE END.");
    b.AddItem(Mail(), text);
    // If the scan misjudged where the long text ends, this item would be lost or misread and the
    // count of 3 would not hold.
    b.AddItem(Mail(), "after");
    Write(b);
  }
  demo::PacketBuilder b;
};

TEST_P(LongMailTest, LoadsWholeOnAWwivFiveBoard) {
  ASSERT_TRUE(Load(OnBoard(BoardKind::Wwiv5)));
  EXPECT_TRUE(loaded.repairs().empty());
  EXPECT_EQ(loaded.itemCount(), 3);
  ASSERT_TRUE(loaded.GetItem(2));
  EXPECT_EQ(loaded.current().length, GetParam());
  EXPECT_EQ(FileBytes(), b.bytes());
}

TEST_P(LongMailTest, IsAnInvalidLengthOnADosBoard) {
  ASSERT_TRUE(Load(OnBoard(BoardKind::Dos, true)));
  EXPECT_TRUE(Logged(io, "Invalid length"));
  ASSERT_TRUE(loaded.GetItem(2));
  // The item is marked deleted in the loaded packet, yet the file still equals the builder's bytes
  // because of the dry run.
  EXPECT_TRUE(loaded.current().header.Deleted());
  EXPECT_EQ(FileBytes(), b.bytes());
}

// Both sizes exceed 32767. 40000 still fits an unsigned 16-bit field but not a signed one, and
// 1048576 cut to 16 bits would be 0.
INSTANTIATE_TEST_SUITE_P(Sizes, LongMailTest, ::testing::Values(40 * 1000, 1 << 20));

}  // namespace
}  // namespace torva::packet
