// A packet shared with a running board: board programs append to it (as WWIV's do, with
// a blocking flock) while it is loaded and around a rewrite, remove or replace it, and a
// rewrite may be ended at any moment of its write.  No item a board program wrote may
// be lost, and nothing may bring back a removed packet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "common/errors.h"
#include "demo/packet_builder.h"
#include "packet/editing.h"
#include "support/packet_fixture.h"
#include "support/wwiv_reader.h"
#include "support/wwiv_writer.h"

namespace torva::packet {
namespace {

namespace fs = std::filesystem;
using test::WwivWriter;

ItemHeader Mail() {
  return demo::PacketBuilder::Header(2, 0, 946684800);
}

std::string Item(const std::string& text) {
  demo::PacketBuilder b;
  b.AddItem(Mail(), text);
  return b.bytes();
}

class LiveBoardTest : public test::PacketTest {
 protected:
  // Items "item 1".."item count" of various lengths.
  demo::PacketBuilder Standard(int count = 6) {
    demo::PacketBuilder b;
    for (int i = 1; i <= count; ++i) b.AddItem(Mail(), "item " + std::string(i * 3, 'x'));
    Write(b);
    return b;
  }
  // The packet without item n (1-based), as a rewrite leaves it.
  static std::string Without(const demo::PacketBuilder& b, int n) {
    std::string bytes = b.bytes();
    const auto from = static_cast<size_t>(b.positions()[static_cast<size_t>(n - 1)] - 1);
    const size_t to = static_cast<size_t>(n) < b.positions().size()
                          ? static_cast<size_t>(b.positions()[static_cast<size_t>(n)] - 1)
                          : bytes.size();
    return bytes.erase(from, to - from);
  }
  std::vector<std::string> Journals() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir.path()))
      if (e.path().filename().string().starts_with("____JRNL-")) out.push_back(e.path());
    return out;
  }
  ScanOptions Batch() const {
    ScanOptions o;
    o.dryRun = o.forRewrite = true;
    return o;
  }
};

TEST_F(LiveBoardTest, AWriterAppendsWithoutWaitingWhileThePacketIsLoaded) {
  const demo::PacketBuilder b = Standard();
  for (const bool batch : {false, true}) {
    Write(b);
    ASSERT_TRUE(Load(batch ? Batch() : ScanOptions{}));
    WwivWriter writer(PacketPath(), Item("while loaded"));
    EXPECT_TRUE(writer.Finished(5.0));
    EXPECT_EQ(FileBytes(), b.bytes() + Item("while loaded"));
    loaded.Close();
  }
}

// Writers that opened the packet before the rewrite, appended before it or after it,
// and one that waited in flock while the rewrite held the packet: all of their items
// are in the rewritten packet, for the viewer's rewrite and the batch rewrite alike.
TEST_F(LiveBoardTest, EveryWritersItemIsInTheRewrittenPacket) {
  struct BlockedDuringPass : RewriteHooks {
    std::string path;
    std::unique_ptr<WwivWriter> writer;
    void AtStep(RewriteStep step) override {
      if (step != RewriteStep::Switch) return;
      writer = std::make_unique<WwivWriter>(path, Item("blocked"));
      writer->WaitingForLock();
    }
  };
  const demo::PacketBuilder b = Standard();
  for (const bool batch : {false, true}) {
    SCOPED_TRACE(batch ? "batch" : "viewer");
    Write(b);
    ASSERT_TRUE(Load(batch ? Batch() : ScanOptions{}));
    RewriteOptions options;
    if (batch)
      options.deletions = {{2, 2}};
    else
      ASSERT_EQ(DeleteItem(loaded, 2, 2), 1);
    WwivWriter early(PacketPath(), Item("appended after the load"));
    ASSERT_TRUE(early.Finished(5.0));
    WwivWriter before(PacketPath(), Item("opened before"), true);
    BlockedDuringPass hooks;
    hooks.path = PacketPath();
    options.hooks = &hooks;
    ASSERT_EQ(Rewrite(loaded, options).outcome, RewriteOutcome::Rewritten);
    ASSERT_TRUE(hooks.writer->Finished(5.0));
    before.Go();
    ASSERT_TRUE(before.Finished(5.0));
    EXPECT_EQ(FileBytes(), Without(b, 2) + Item("appended after the load") + Item("blocked") +
                               Item("opened before"));
    EXPECT_TRUE(Journals().empty());
  }
}

// Removed or replaced by another program while loaded: deleting, rewriting and leaving
// write nothing and bring nothing back.
TEST_F(LiveBoardTest, APacketRemovedOrReplacedWhileLoadedIsNeverWrittenNorRecreated) {
  const demo::PacketBuilder b = Standard();
  const std::string line =
      "1c|P1.NET was changed by another program: reloading it, nothing was written";
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "removed");
    const auto change = [&] {
      fs::remove(PacketPath());
      if (replaced) std::ofstream(PacketPath(), std::ios::binary) << Item("another packet");
    };
    const auto expect_untouched = [&](bool told = true) {
      if (replaced)
        EXPECT_EQ(FileBytes(), Item("another packet"));
      else
        EXPECT_FALSE(fs::exists(PacketPath()));
      EXPECT_EQ(io.Saw(line), told) << ::testing::PrintToString(io.messages);
      io.messages.clear();
    };
    Write(b);
    ASSERT_TRUE(Load());
    change();
    EXPECT_EQ(DeleteItem(loaded, 1, 3), 0);
    expect_untouched();
    // Reloaded: the replacement is what is loaded now; a removed packet is not loaded.
    EXPECT_EQ(loaded.loaded(), replaced);
    loaded.Close();
    expect_untouched(false);

    Write(b);
    ASSERT_TRUE(Load());
    ASSERT_EQ(DeleteItem(loaded, 1, 1), 1);
    change();
    EXPECT_EQ(Rewrite(loaded).outcome, RewriteOutcome::Changed);
    EXPECT_FALSE(loaded.loaded());
    expect_untouched();
    EXPECT_TRUE(Journals().empty());
  }
}

// Opening the packet again (the viewer's reopen step) finds another file under its name:
// the index describes the old one, so the packet is not taken for loaded.
TEST_F(LiveBoardTest, AReopenThatFindsAnotherFileRefusesIt) {
  Standard(3);
  ASSERT_TRUE(Load());
  fs::remove(PacketPath());
  std::ofstream(PacketPath(), std::ios::binary) << Item("another packet");
  EXPECT_FALSE(loaded.Reopen());
  EXPECT_EQ(FileBytes(), Item("another packet"));
}

// Two rewrites of one packet loaded together: the second finds the packet rewritten
// under it and refuses, instead of deleting what came to stand at its item numbers.
TEST_F(LiveBoardTest, OfTwoRewritesAtOnceTheSecondRefuses) {
  demo::PacketBuilder b;
  for (int i = 1; i <= 30; ++i) b.AddItem(Mail(), "item " + std::to_string(i));
  Write(b);
  test::RecordingIo io2{&clock};
  files::FileAccess files2{io2, resolver};
  LoadedPacket second{files2, io2, clock};
  ASSERT_TRUE(Load(Batch()));
  ASSERT_TRUE(second.Scan(dir.path(), name, Batch()));
  RewriteOptions options;
  options.deletions = {{5, 20}};
  ASSERT_EQ(Rewrite(loaded, options).outcome, RewriteOutcome::Rewritten);
  const std::string once = FileBytes();
  EXPECT_EQ(Rewrite(second, options).outcome, RewriteOutcome::Changed);
  EXPECT_EQ(FileBytes(), once);
  EXPECT_TRUE(
      io2.Saw("1c|P1.NET was changed by another program: reloading it, nothing was written"));
}

// An item still being appended when the scan reached the end is read again once the
// file has grown, not called damaged; repairs found while the packet changed are found
// again under the lock.
TEST_F(LiveBoardTest, AnItemAppendedDuringTheScanIsNotTakenForDamage) {
  const demo::PacketBuilder b = Standard(3);
  const std::string late = Item("arriving while the scan runs");
  std::ofstream(PacketPath(), std::ios::app | std::ios::binary) << late.substr(0, 30);
  ScanOptions options;
  options.onIndexed = [&](int32_t n) {
    if (n == 3) std::ofstream(PacketPath(), std::ios::app | std::ios::binary) << late.substr(30);
  };
  ASSERT_TRUE(Load(options));
  EXPECT_EQ(loaded.itemCount(), 4);
  EXPECT_FALSE(loaded.changedFile());
  EXPECT_EQ(FileBytes(), b.bytes() + late);

  // Damage to repair, and an item appended while the scan ran: the repair is written
  // from the bytes as they are under the lock, and the new item is indexed too.
  demo::PacketBuilder damaged;
  damaged.AddItem(Mail(), "one");
  damaged.AddFill(30);
  damaged.AddItem(Mail(), "two");
  Write(damaged);
  bool appended = false;
  options.onIndexed = [&](int32_t n) {
    if (n == 1 && !appended)
      std::ofstream(PacketPath(), std::ios::app | std::ios::binary) << Item("new");
    appended = true;
  };
  ASSERT_TRUE(Load(options));
  EXPECT_TRUE(loaded.changedFile());
  EXPECT_EQ(loaded.itemCount(), 4);
  ASSERT_TRUE(loaded.GetItem(4));
  EXPECT_EQ(loaded.current().length, 3);
  ASSERT_TRUE(loaded.GetItem(2));
  EXPECT_TRUE(loaded.current().header.Deleted());
  EXPECT_EQ(FileBytes().size(), damaged.bytes().size() + Item("new").size());
}

struct SimulatedKill {};

// Ends the rewrite as a kill would at one step, or inside the staging of its copy.
struct KillAt : RewriteHooks {
  explicit KillAt(int point) : point(point) {}
  void AtStep(RewriteStep step) override {
    if (static_cast<int>(step) == point) throw SimulatedKill{};
  }
  void BeforeWrite(int64_t, size_t) override {
    if (point == kInStaging) throw SimulatedKill{};
  }
  static constexpr int kInStaging = 100;
  int point;
};

// The live items of the old packet that a rewrite dropping `dropped` (1-based) keeps.
std::vector<std::string> KeptItems(const demo::PacketBuilder& b, std::initializer_list<int> dropped) {
  std::vector<std::string> out;
  const auto live = test::LiveItems(b.bytes());
  for (size_t i = 0; i < live.size(); ++i)
    if (std::find(dropped.begin(), dropped.end(), static_cast<int>(i) + 1) == dropped.end())
      out.push_back(live[i]);
  return out;
}

// Whether a reader's live items are the kept ones in order, each once, with none but the
// dropped ones (as they were) between them, and then `after`.
::testing::AssertionResult ReadsWhole(const std::string& file, const demo::PacketBuilder& b,
                                      std::vector<std::string> kept,
                                      const std::vector<std::string>& after = {}) {
  const auto live = test::LiveItems(file);
  const auto old = test::LiveItems(b.bytes());
  kept.insert(kept.end(), after.begin(), after.end());
  size_t k = 0;
  for (const std::string& item : live) {
    if (k < kept.size() && item == kept[k]) {
      ++k;
    } else if (std::find(old.begin(), old.end(), item) == old.end() ||
               std::find(kept.begin(), kept.end(), item) != kept.end()) {
      return ::testing::AssertionFailure() << "a reader meets an item it must not (" << item.size()
                                           << " bytes)";
    }
  }
  if (k != kept.size())
    return ::testing::AssertionFailure() << "a reader meets " << k << " of " << kept.size()
                                         << " items it must";
  return ::testing::AssertionSuccess();
}

// A rewrite killed at any of its steps: right after the kill a reader that checks nothing
// meets every kept item once and nothing else but deleted items (I1); a board program then
// appends an item and marks one; the next load keeps both, and a reader still meets
// every item that must be there.
TEST_F(LiveBoardTest, AKillAtAnyStepLeavesAPacketEveryReaderReadsWhole) {
  demo::PacketBuilder b;
  for (int i = 1; i <= 9; ++i) b.AddItem(Mail(), "item " + std::string(i * 700, 'a' + i));
  for (const bool batch : {false, true})
    for (int point = 0; point <= KillAt::kInStaging; ++point) {
      if (point > static_cast<int>(RewriteStep::Cut) && point != KillAt::kInStaging) continue;
      SCOPED_TRACE(std::string(batch ? "batch" : "viewer") + " step " + std::to_string(point));
      Write(b);
      ASSERT_TRUE(Load(batch ? Batch() : ScanOptions{}));
      RewriteOptions options;
      if (batch)
        options.deletions = {{3, 3}, {6, 6}};
      else
        ASSERT_EQ(DeleteItem(loaded, 3, 3) + DeleteItem(loaded, 6, 6), 2);
      KillAt kill(point);
      options.hooks = &kill;
      EXPECT_THROW(Rewrite(loaded, options), SimulatedKill);
      loaded.Close();
      const auto kept = KeptItems(b, {3, 6});
      EXPECT_TRUE(ReadsWhole(FileBytes(), b, kept));

      // network2 marks item 4 handled where a reader finds it, a writer appends.
      std::string bytes = FileBytes();
      for (const auto& item : test::ReadLikeWwiv(bytes))
        if (!item.deleted && item.bytes == kept[2]) test::MarkHandled(bytes, item.at);
      std::ofstream(PacketPath(), std::ios::binary) << bytes;
      WwivWriter writer(PacketPath(), Item("after the kill"));
      ASSERT_TRUE(writer.Finished(5.0));
      std::vector<std::string> left = kept;
      left.erase(left.begin() + 2);
      EXPECT_TRUE(ReadsWhole(FileBytes(), b, left, {Item("after the kill")}));

      ASSERT_TRUE(Load());
      EXPECT_TRUE(ReadsWhole(FileBytes(), b, left, {Item("after the kill")}));
      EXPECT_TRUE(Journals().empty());
      // Cleaned up, the appended item moved down into the rewrite's leftovers.
      for (const auto& item : test::ReadLikeWwiv(FileBytes())) {
        Mark mark;
        EXPECT_FALSE(MarkOf(ItemHeader::Decode(reinterpret_cast<const uint8_t*>(item.bytes.data())), mark))
            << "a marked item stays at " << item.at;
      }
      loaded.Close();
    }
}

// Killed without anyone touching the packet after: the next load finishes or undoes the
// rewrite, leaving no marked item and no staged copy behind.
TEST_F(LiveBoardTest, TheNextLoadFinishesOrUndoesAKilledRewrite) {
  const demo::PacketBuilder b = Standard(8);
  for (int point = 0; point <= static_cast<int>(RewriteStep::Cut); ++point) {
    SCOPED_TRACE("step " + std::to_string(point));
    Write(b);
    ASSERT_TRUE(Load());
    ASSERT_EQ(DeleteItem(loaded, 2, 2), 1);
    const std::string marked = FileBytes();
    KillAt kill(point);
    RewriteOptions options;
    options.hooks = &kill;
    EXPECT_THROW(Rewrite(loaded, options), SimulatedKill);
    loaded.Close();
    ASSERT_TRUE(Load());
    const bool switched = point > static_cast<int>(RewriteStep::Switch);
    EXPECT_EQ(FileBytes(), switched ? Without(b, 2) : marked);
    EXPECT_EQ(loaded.changedFile(), point > static_cast<int>(RewriteStep::Stage));
    loaded.Close();
  }
}

// A failure at a step: before any item is marked the packet is as it was; after, it is
// valid with deleted items left, the user is told so, and the next load cleans up.
TEST_F(LiveBoardTest, AFailureAtAStepTellsWhatStands) {
  struct FailAt : RewriteHooks {
    RewriteStep at;
    void AtStep(RewriteStep step) override {
      if (step == at) throw common::RunError(57);
    }
  };
  const demo::PacketBuilder b = Standard(8);
  for (int point = 0; point <= static_cast<int>(RewriteStep::Cut); ++point) {
    const auto step = static_cast<RewriteStep>(point);
    SCOPED_TRACE("step " + std::to_string(point));
    Write(b);
    ASSERT_TRUE(Load());
    ASSERT_EQ(DeleteItem(loaded, 2, 2), 1);
    const std::string before = FileBytes();
    FailAt fail;
    fail.at = step;
    RewriteOptions options;
    options.hooks = &fail;
    io.messages.clear();
    const RewriteResult r = Rewrite(loaded, options);
    const bool marked = point > static_cast<int>(RewriteStep::Mark);
    EXPECT_EQ(r.outcome, marked ? RewriteOutcome::Unfinished : RewriteOutcome::Failed);
    if (marked) {
      EXPECT_GE(r.remaining, 1);
      EXPECT_TRUE(io.Saw("1c|Error: P1.NET is valid but not fully cleaned up: " +
                         std::to_string(r.remaining) + " deleted item" +
                         (r.remaining == 1 ? " remains" : "s remain")))
          << ::testing::PrintToString(io.messages);
      EXPECT_TRUE(ReadsWhole(FileBytes(), b, KeptItems(b, {2})));
    } else {
      EXPECT_EQ(FileBytes(), before);
    }
    loaded.Close();
    ASSERT_TRUE(Load());
    EXPECT_TRUE(ReadsWhole(FileBytes(), b, KeptItems(b, {2})));
    EXPECT_LE(FileBytes().size(), before.size());
    loaded.Close();
  }
}

// A viewer loaded before another TORVA's rewrite was killed: its deletion finds the marked
// items after what it indexed and refuses, rather than marking a copy no reader meets.
TEST_F(LiveBoardTest, AViewerLoadedBeforeAKilledRewriteDoesNotWriteIntoIt) {
  const demo::PacketBuilder b = Standard(8);
  test::RecordingIo io2{&clock};
  files::FileAccess files2{io2, resolver};
  LoadedPacket viewer{files2, io2, clock};
  ASSERT_TRUE(viewer.Scan(dir.path(), name, {}));
  ASSERT_TRUE(Load(Batch()));
  KillAt kill(static_cast<int>(RewriteStep::MoveDown));
  RewriteOptions options;
  options.deletions = {{2, 2}};
  options.hooks = &kill;
  EXPECT_THROW(Rewrite(loaded, options), SimulatedKill);
  loaded.Close();
  EXPECT_EQ(DeleteItem(viewer, 7, 7), 0);
  EXPECT_TRUE(
      io2.Saw("1c|P1.NET was changed by another program: reloading it, nothing was written"));
  // Its reload finished the rewrite.
  EXPECT_EQ(FileBytes(), Without(b, 2));
}

// A load that may not write (a dry run) never writes, even to finish a rewrite: it tells
// once and shows the packet as a reader would read it.
TEST_F(LiveBoardTest, AReadOnlyLoadLeavesAnUnfinishedRewriteAlone) {
  const demo::PacketBuilder b = Standard(8);
  ASSERT_TRUE(Load());
  ASSERT_EQ(DeleteItem(loaded, 2, 2), 1);
  KillAt kill(static_cast<int>(RewriteStep::MoveDown));
  RewriteOptions options;
  options.hooks = &kill;
  EXPECT_THROW(Rewrite(loaded, options), SimulatedKill);
  loaded.Close();
  const std::string left = FileBytes();
  ScanOptions dry;
  dry.dryRun = true;
  ASSERT_TRUE(Load(dry));
  EXPECT_EQ(FileBytes(), left);
  EXPECT_TRUE(io.Saw("1c|P1.NET holds the deleted items of an unfinished rewrite; the next load "
                     "that may write it cleans them up"));
  int live = 0;
  for (int32_t n = 1; n <= loaded.itemCount(); ++n)
    if (!loaded.ReadHeader(loaded.Entry(n).position).Deleted()) ++live;
  EXPECT_EQ(live, 7);
}

// A forged record item (marked as TORVA's, naming places beyond the packet) is left as
// the deleted item it is: the finishing writes only where its own checks hold.
TEST_F(LiveBoardTest, AForgedLeftoverIsLeftAsADeletedItem) {
  demo::PacketBuilder b;
  b.AddItem(Mail(), "one");
  RewriteRecord forged;
  forged.id = 7;
  forged.at = static_cast<int64_t>(b.bytes().size());
  forged.switchAt = 0;
  forged.newBytes = 30;
  forged.staged = true;
  const auto record = EncodeRecord(forged);
  std::string bytes = b.bytes() +
                      test::HeaderBytes(MarkedHeader({MarkKind::Record, 9, forged.at}, kRecordText)) +
                      std::string(record.begin(), record.end()) + Item("two");
  std::ofstream(PacketPath(), std::ios::binary) << bytes;
  ASSERT_TRUE(Load());
  EXPECT_EQ(FileBytes(), bytes);
  EXPECT_EQ(loaded.itemCount(), 3);
}

// Another TORVA rewrote the packet and board programs appended as many bytes as it
// removed: the item at a loaded place now has the same shape (type, length, sender) but
// is another mail.  A deletion or restore aimed at the loaded item marks nothing.
TEST_F(LiveBoardTest, ADeletionNeverMarksAnotherMailOfTheSameShape) {
  demo::PacketBuilder b;
  for (uint16_t i = 1; i <= 4; ++i) {
    ItemHeader h = Mail();
    h.toUser = i;
    b.AddItem(h, "mail " + std::to_string(i));
  }
  Write(b);
  ASSERT_TRUE(Load());
  ASSERT_EQ(DeleteItem(loaded, 4, 4), 1);
  // Item 2 goes, and an item of its shape for another user comes in at the end: item 3
  // now stands where 2 stood, and so on.
  demo::PacketBuilder after;
  for (uint16_t i : {1, 3, 5, 6}) {
    ItemHeader h = Mail();
    h.toUser = i;
    after.AddItem(h, "mail " + std::to_string(i));
  }
  std::ofstream(PacketPath(), std::ios::binary | std::ios::trunc) << after.bytes();
  const std::string bytes = FileBytes();
  ASSERT_EQ(bytes.size(), b.bytes().size());
  EXPECT_EQ(DeleteItem(loaded, 2, 2), 0);
  EXPECT_EQ(FileBytes(), bytes);
}

// Names planted in the packet's directory as links to a victim: the load and the rewrite
// never follow them, never write or remove the victim, and the rewrite still happens.
TEST_F(LiveBoardTest, PlantedJournalNamesAreNeverFollowed) {
  const demo::PacketBuilder b = Standard(4);
  const std::string victim = dir.path() + "victim";
  std::ofstream(victim, std::ios::binary) << std::string(5000, 'v');
  fs::permissions(victim, fs::perms::owner_read | fs::perms::owner_write);
  for (const char* n : {"____JRNL-aaaaaa.TRV", "____JRNL-AAAAAA.TRV", "____TEMP-aaaaaa.TRV"})
    fs::create_symlink(victim, dir.path() + n);
  ASSERT_TRUE(Load());
  ASSERT_EQ(DeleteItem(loaded, 1, 1), 1);
  ASSERT_EQ(Rewrite(loaded).outcome, RewriteOutcome::Rewritten);
  EXPECT_EQ(FileBytes(), Without(b, 1));
  EXPECT_EQ(demo::ReadWholeFile(victim), std::string(5000, 'v'));
  EXPECT_EQ(fs::status(victim).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(fs::is_symlink(dir.path() + "____JRNL-aaaaaa.TRV"));
}

// A restore takes back only this load's own deletions: an item another program marked
// since (network2, having delivered it) stays deleted.
TEST_F(LiveBoardTest, RestoreLeavesAnotherProgramsDeletionAlone) {
  Standard(3);
  ASSERT_TRUE(Load());
  ASSERT_EQ(DeleteItem(loaded, 1, 1), 1);
  const int64_t at = loaded.Entry(2).position;
  ItemHeader h = loaded.ReadHeader(at);
  h.mainType = kDeletedType;
  std::fstream f(PacketPath(), std::ios::in | std::ios::out | std::ios::binary);
  f.seekp(at - 1);
  f << test::HeaderBytes(h);
  f.close();
  const std::string marked = FileBytes();
  EXPECT_EQ(RestoreItem(loaded, 2, 2), 0);
  EXPECT_EQ(FileBytes(), marked);
  EXPECT_EQ(RestoreItem(loaded, 1, 2), 1);
}

}  // namespace
}  // namespace torva::packet
