// A packet shared with a running board: board programs append to it (as WWIV's do, with
// a blocking flock) while it is loaded and around a rewrite, remove or replace it, and a
// rewrite may be ended at any moment of its write.  No item a board program wrote may
// be lost, and nothing may bring back a removed packet.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "common/errors.h"
#include "demo/packet_builder.h"
#include "packet/editing.h"
#include "packet/journal.h"
#include "support/packet_fixture.h"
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
      if (e.path().filename().string().starts_with(kJournalPrefix)) out.push_back(e.path());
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
    void BeforePass(const std::string& journal) override {
      // The journal holds mail: a regular file only its owner may read.
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(journal)));
      EXPECT_EQ(fs::status(journal).permissions() & fs::perms::all,
                fs::perms::owner_read | fs::perms::owner_write);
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

// A rewrite ended while it wrote the packet (the journal synced, the packet torn) is
// finished by the next load, whatever a board program appended in between; a journal
// left after the packet was finished only goes, and the packet is not cut again.
TEST_F(LiveBoardTest, TheNextLoadFinishesAnInterruptedRewriteFromItsJournal) {
  struct Kill {};
  struct Torn : RewriteHooks {
    std::string packet, saved;
    bool kill = true;
    void BeforePass(const std::string& journal) override {
      saved = fs::path(journal).parent_path() / "____JRNL-zzzzzz.TRV";
      fs::copy_file(journal, saved);
    }
    void DuringPass(int64_t) override {
      if (!kill) return;
      std::fstream f(packet, std::ios::in | std::ios::out | std::ios::binary);
      f.seekp(30);
      f << std::string(40, '#');  // half the pass done
      f.close();
      throw Kill{};
    }
  };
  const demo::PacketBuilder b = Standard(8);
  const std::string want = Without(b, 1);
  struct Case {
    const char* what;
    bool finished, appended;
    const char* line;
  } cases[] = {
      {"killed in the pass", false, false, "Interrupted rewrite of P1.NET completed"},
      {"killed in the pass, then appended to", false, true,
       "Interrupted rewrite of P1.NET completed"},
      {"finished, journal left, appended to", true, true, "Rewrite of P1.NET found finished"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write(b);
    ASSERT_TRUE(Load());
    ASSERT_EQ(DeleteItem(loaded, 1, 1), 1);
    Torn hooks;
    hooks.packet = PacketPath();
    hooks.kill = !c.finished;
    RewriteOptions options;
    options.hooks = &hooks;
    if (c.finished) {
      ASSERT_EQ(Rewrite(loaded, options).outcome, RewriteOutcome::Rewritten);
    } else {
      EXPECT_THROW(Rewrite(loaded, options), Kill);
      loaded.Close();
    }
    // What an unsynced removal or a killed rewrite leaves: a journal.
    for (const std::string& j : Journals())
      if (j != hooks.saved) fs::remove(j);
    ASSERT_EQ(Journals().size(), 1u);
    if (c.appended) {
      WwivWriter writer(PacketPath(), Item("after the crash"));
      ASSERT_TRUE(writer.Finished(5.0));
    }
    ASSERT_TRUE(Load(Batch()));  // a reading command's load finishes it too
    EXPECT_EQ(FileBytes(), want + (c.appended ? Item("after the crash") : ""));
    EXPECT_TRUE(Journals().empty());
    ASSERT_EQ(loaded.repairs().size(), 1u);
    EXPECT_EQ(loaded.repairs()[0], c.line);
    loaded.Close();
  }
}

// A failure once the packet is being written (a device error, a full disk) leaves the
// packet to its journal: the user is told that the next load finishes the rewrite (not
// that the packet is unchanged), and the next load does.
TEST_F(LiveBoardTest, AFailureWhileThePacketIsWrittenSaysTheNextLoadFinishesIt) {
  struct FailingPass : RewriteHooks {
    int number = 0;
    void DuringPass(int64_t) override { throw common::RunError(number); }
  };
  const demo::PacketBuilder b = Standard(8);
  const std::string want = Without(b, 1);
  for (const int number : {57, 61}) {
    SCOPED_TRACE(number);
    Write(b);
    ASSERT_TRUE(Load());
    ASSERT_EQ(DeleteItem(loaded, 1, 1), 1);
    io.messages.clear();
    io.errors.clear();
    FailingPass hooks;
    hooks.number = number;
    RewriteOptions options;
    options.hooks = &hooks;
    const RewriteResult r = Rewrite(loaded, options);
    EXPECT_EQ(r.outcome, RewriteOutcome::Unfinished);
    EXPECT_FALSE(loaded.loaded());
    EXPECT_TRUE(io.Saw("1c|Error: Rewrite of P1.NET ended part way; the next load finishes it"));
    if (number == 61) {
      EXPECT_TRUE(io.Saw("1c|Error: Disk is full!  Can't rewrite!"));
      EXPECT_TRUE(io.errors.empty());
    } else {
      EXPECT_EQ(io.errors, (std::vector<std::pair<int, std::string>>{{57, "Rewrite"}}));
    }
    EXPECT_EQ(Journals().size(), 1u);
    ASSERT_TRUE(Load());
    EXPECT_EQ(FileBytes(), want);
    EXPECT_TRUE(Journals().empty());
    loaded.Close();
  }
}

// Runs moved down within the packet, the rewrite ended in any of its steps (the step's
// first bytes written), with the newest checkpoint torn, or after the pass before the
// cut, and a board program appending in between or not: the next load makes the new
// packet of it from the last checkpoint that reads.
TEST_F(LiveBoardTest, ARewriteEndedBetweenItsStepsIsFinishedFromItsCheckpoint) {
  struct Kill {};
  struct Stepped : RewriteHooks {
    std::string packet, journal;
    int64_t start = 0, newLength = 0;
    int killAt = 0, steps = 0;  // 0: not in the pass
    bool tornCheckpoint = false, afterPass = false;
    int64_t MoveFromGap(int64_t) override { return 1; }
    void BeforePass(const std::string& path) override { journal = path; }
    void DuringPass(int64_t done) override {
      if (++steps != killAt) return;
      std::fstream f(tornCheckpoint ? journal : packet,
                     std::ios::in | std::ios::out | std::ios::binary);
      if (tornCheckpoint) {
        // Ended while writing the checkpoint before this step: its slot does not read.
        f.seekp(4096 + 512 * ((steps - 1) % 2));
        f << std::string(32, '\0');
      } else {
        const int64_t at = start + done;
        f.seekp(at);
        f << std::string(static_cast<size_t>(std::min<int64_t>(16, newLength - at)), '#');
      }
      f.close();
      throw Kill{};
    }
    void AfterPass() override {
      if (afterPass) throw Kill{};
    }
  };
  const auto dropped = [](int i) { return i == 2 || i == 9 || i == 17 || i == 30; };
  demo::PacketBuilder b, kept;
  for (int i = 1; i <= 40; ++i) {
    const std::string text =
        "item " + std::to_string(i) + " " +
        std::string(i == 2 ? 2000 : 150 + 7 * i, static_cast<char>('a' + i % 26));
    b.AddItem(Mail(), text);
    if (!dropped(i)) kept.AddItem(Mail(), text);
  }
  const std::string want = kept.bytes();
  auto run = [&](Stepped& hooks) {
    Write(b);
    EXPECT_TRUE(Load());
    for (const int n : {2, 9, 17, 30}) EXPECT_EQ(DeleteItem(loaded, n, n), 1);
    hooks.packet = PacketPath();
    hooks.start = b.positions()[1] - 1;
    RewriteOptions options;
    options.hooks = &hooks;
    return options;
  };
  // The uninterrupted rewrite: the new packet and the number of steps.
  Stepped whole;
  {
    const RewriteOptions options = run(whole);
    ASSERT_EQ(Rewrite(loaded, options).outcome, RewriteOutcome::Rewritten);
    ASSERT_EQ(FileBytes(), want);
    loaded.Close();
  }
  ASSERT_GE(whole.steps, 3);
  struct Case {
    int killAt;
    bool torn, afterPass;
  };
  std::vector<Case> cases;
  for (int k = 1; k <= whole.steps; ++k) cases.push_back({k, false, false});
  for (int k = 2; k <= whole.steps; ++k) cases.push_back({k, true, false});
  cases.push_back({0, false, true});
  for (const Case& c : cases)
    for (const bool appended : {false, true}) {
      SCOPED_TRACE("step " + std::to_string(c.killAt) + (c.torn ? ", checkpoint torn" : "") +
                   (c.afterPass ? ", after the pass" : "") + (appended ? ", appended" : ""));
      Stepped hooks;
      hooks.killAt = c.killAt;
      hooks.tornCheckpoint = c.torn;
      hooks.afterPass = c.afterPass;
      hooks.newLength = static_cast<int64_t>(want.size());
      const RewriteOptions options = run(hooks);
      EXPECT_THROW(Rewrite(loaded, options), Kill);
      loaded.Close();
      ASSERT_EQ(Journals().size(), 1u);
      if (appended) {
        WwivWriter writer(PacketPath(), Item("after the crash"));
        ASSERT_TRUE(writer.Finished(5.0));
      }
      ASSERT_TRUE(Load(Batch()));
      EXPECT_EQ(FileBytes(), want + (appended ? Item("after the crash") : ""));
      EXPECT_TRUE(Journals().empty());
      ASSERT_EQ(loaded.repairs().size(), 1u);
      EXPECT_EQ(loaded.repairs()[0], "Interrupted rewrite of P1.NET completed");
      loaded.Close();
    }
}

// A journal of the earlier layout (every new byte staged after one block of header), left
// by a rewrite of an earlier version that was ended in its pass, is finished all the same.
TEST_F(LiveBoardTest, AJournalOfTheEarlierLayoutIsFinished) {
  const demo::PacketBuilder b = Standard(6);
  const std::string want = Without(b, 1);
  struct stat st {};
  ASSERT_EQ(::stat(PacketPath().c_str(), &st), 0);
  const auto put64 = [](std::string& block, size_t at, uint64_t v) {
    for (int i = 0; i < 8; ++i) block[at + i] = static_cast<char>(v >> (8 * i));
  };
  const auto hashOf = [&](const std::string& bytes, int64_t from, int64_t count) {
    const std::string file = dir.path() + "hashed";
    std::ofstream(file, std::ios::binary) << bytes;
    const int fd = ::open(file.c_str(), O_RDONLY);
    const uint64_t h = HashRange(fd, from, count, false);
    ::close(fd);
    fs::remove(file);
    return h;
  };
  std::string block(4096, '\0');
  block.replace(0, 8, "TORVAJN1");
  put64(block, 8, st.st_dev);
  put64(block, 16, st.st_ino);
  put64(block, 24, 0);
  put64(block, 32, want.size());
  put64(block, 40, b.bytes().size());
  put64(block, 48,
        hashOf(b.bytes(), static_cast<int64_t>(want.size()),
               static_cast<int64_t>(b.bytes().size() - want.size())));
  block[56] = 6;
  block.replace(58, 6, "P1.NET");
  put64(block, 4088, hashOf(block, 0, 4088));
  std::ofstream(dir.path() + "____JRNL-OLDJNL.TRV", std::ios::binary) << block + want;
  {
    std::fstream f(PacketPath(), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(30);
    f << std::string(40, '#');  // ended in its pass
  }
  ASSERT_TRUE(Load(Batch()));
  EXPECT_EQ(FileBytes(), want);
  EXPECT_TRUE(Journals().empty());
  ASSERT_EQ(loaded.repairs().size(), 1u);
  EXPECT_EQ(loaded.repairs()[0], "Interrupted rewrite of P1.NET completed");
}

// A journal that never got its header belongs to a rewrite that never touched the
// packet: a dead one is removed, the packet stays as it is.
TEST_F(LiveBoardTest, AJournalWithoutAHeaderLeavesThePacketAsItIs) {
  const demo::PacketBuilder b = Standard(3);
  const std::string dead = dir.path() + "____JRNL-aaaaaa.TRV";
  std::ofstream(dead, std::ios::binary) << std::string(5000, '\0');
  fs::last_write_time(dead, fs::file_time_type::clock::now() - std::chrono::hours(1));
  ASSERT_TRUE(Load());
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_EQ(FileBytes(), b.bytes());
  EXPECT_EQ(loaded.itemCount(), 3);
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
