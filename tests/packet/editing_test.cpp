// Deleting, restoring, truncating and rewriting a loaded packet, including rewrites that
// fail part-way: the packet must then be byte for byte what it was.
#include "packet/editing.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>

#include "common/errors.h"
#include "demo/packet_builder.h"
#include "file_size_limit.h"
#include "packet/packet_format.h"
#include "support/files_lock_holder.h"
#include "support/packet_fixture.h"

namespace torva::packet {
namespace {

using test::HeaderBytes;
using test::PacketTest;

constexpr uint32_t kDate = 946684800;

ItemHeader Mail() {
  return demo::PacketBuilder::Header(2, 0, kDate);
}
ItemHeader Post() {
  ItemHeader h = demo::PacketBuilder::Header(3, 1, kDate);
  h.toSystem = 0;
  return h;
}

class EditingTest : public PacketTest {
 protected:
  // Items 1..count, mail with texts "item N", item 2 a post to nodes 4, 5, 6.
  demo::PacketBuilder Standard(int count = 8) {
    demo::PacketBuilder b;
    for (int i = 1; i <= count; ++i) {
      if (i == 2) {
        const uint16_t list[] = {4, 5, 6};
        b.AddItem(Post(), std::string(40, 'p'), list);
      } else {
        b.AddItem(Mail(), "item " + std::to_string(i));
      }
    }
    Write(b);
    return b;
  }
  // Every rewrite work file in the directory.
  std::vector<std::string> WorkFiles() const {
    std::vector<std::string> out;
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
      if (e.path().filename().string().starts_with(kWorkFilePrefix) ||
          e.path().filename().string().starts_with("____JRNL-"))
        out.push_back(e.path());
    return out;
  }
  bool WorkFileExists() const { return !WorkFiles().empty(); }
};

TEST_F(EditingTest, DeleteRunsInEitherDirectionAndCountsOnlyNewDeletions) {
  Standard();
  ASSERT_TRUE(Load());
  io.messages.clear();
  EXPECT_EQ(DeleteItem(loaded, 7, 3), 5);
  std::vector<std::string> shown;
  for (const auto& m : io.messages)
    if (m.rfind("2c|Deleting", 0) == 0) shown.push_back(m);
  EXPECT_EQ(shown, (std::vector<std::string>{"2c|Deleting item #7", "2c|Deleting item #6",
                                             "2c|Deleting item #5", "2c|Deleting item #4",
                                             "2c|Deleting item #3"}));
  EXPECT_EQ(DeleteItem(loaded, 3, 4), 0);
  EXPECT_EQ(loaded.deletedPending(), 5);
  EXPECT_EQ(DeleteItem(loaded, 1, 8, [](int32_t i) { return i % 2 == 0; }), 2);  // 2 and 8
  EXPECT_EQ(loaded.deletedPending(), 7);
}

TEST_F(EditingTest, DeleteAndRestoreFoldAndUnfoldTheList) {
  const demo::PacketBuilder b = Standard();
  ASSERT_TRUE(Load());
  const int64_t at = b.positions()[1];
  ASSERT_EQ(DeleteItem(loaded, 2, 2), 1);
  ItemHeader deleted = Post();
  deleted.mainType = kDeletedType;
  deleted.minorType = 0;
  deleted.length = 46;
  EXPECT_EQ(FileBytes().substr(at - 1, 24), HeaderBytes(deleted));
  std::string expected = b.bytes();
  expected.replace(at - 1, 24, HeaderBytes(deleted));
  EXPECT_EQ(FileBytes(), expected);  // nothing else moved

  ASSERT_EQ(RestoreItem(loaded, 2, 2), 1);
  EXPECT_EQ(FileBytes(), b.bytes());
  EXPECT_EQ(loaded.deletedPending(), 0);
  EXPECT_TRUE(io.Saw("2c|Restoring item #2"));
}

TEST_F(EditingTest, AnItemDeletedBeforeLoadingCannotBeRestored) {
  demo::PacketBuilder b;
  b.AddItem(Mail(), "kept");
  ItemHeader gone = Mail();
  gone.mainType = kDeletedType;
  b.AddItem(gone, "gone");
  Write(b);
  ASSERT_TRUE(Load());
  EXPECT_EQ(RestoreItem(loaded, 1, 2), 0);
  EXPECT_EQ(FileBytes(), b.bytes());
}

TEST_F(EditingTest, TruncateDeletesFromTheItemToTheEnd) {
  Standard(5);
  ASSERT_TRUE(Load());
  EXPECT_EQ(TruncateAt(loaded, 3), 3);
  for (int32_t i = 1; i <= 5; ++i) {
    ASSERT_TRUE(loaded.GetItem(i));
    EXPECT_EQ(loaded.current().header.Deleted(), i >= 3) << i;
  }
}

TEST_F(EditingTest, RewritePacksTheKeptItemsFromPositionOne) {
  demo::PacketBuilder b;
  b.AddFill(10);  // leading junk, passed over by the scan
  b.AddItem(Mail(), "one");
  b.AddItem(Mail(), "two");
  const uint16_t single[] = {9};
  ItemHeader post = Post();
  b.AddItem(post, "three", single);
  b.AddFill(60);  // becomes a placeholder
  b.AddItem(Mail(), "four");
  Write(b);
  io.answers = {true};
  ASSERT_TRUE(Load());
  ASSERT_EQ(loaded.itemCount(), 5);
  ASSERT_EQ(DeleteItem(loaded, 2, 2), 1);

  const RewriteResult r = Rewrite(loaded);
  EXPECT_EQ(r.outcome, RewriteOutcome::Rewritten);
  demo::PacketBuilder want;
  want.AddItem(Mail(), "one");
  post.toSystem = 9;  // a single destination leaves in to-system form
  want.AddItem(post, "three");
  want.AddItem(Mail(), "four");
  EXPECT_EQ(FileBytes(), want.bytes());
  EXPECT_EQ(r.size, want.size());
  EXPECT_EQ(r.kept, 3);
  EXPECT_EQ(r.dropped, (std::vector<int32_t>{2, 4}));
  EXPECT_FALSE(loaded.loaded());
  EXPECT_FALSE(std::filesystem::exists(Index(dir.path(), name)));
  EXPECT_FALSE(WorkFileExists());
  EXPECT_TRUE(io.Saw("1c|Rewriting packet P1.NET"));
}

// The rewrite writes the packet's own file: a hard link and a symbolic link to it see
// the new bytes, the link stays a link, and owner and mode are the file's own.
TEST_F(EditingTest, RewriteWritesThePacketsOwnFileWhereItLies) {
  namespace fs = std::filesystem;
  const demo::PacketBuilder b = Standard(3);
  fs::create_directory(dir.path() + "real");
  fs::rename(PacketPath(), dir.path() + "real/P1.NET");
  fs::create_symlink("real/P1.NET", PacketPath());
  fs::permissions(PacketPath(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_hard_link(dir.path() + "real/P1.NET", dir.path() + "OLD");
  ASSERT_TRUE(Load());
  DeleteItem(loaded, 3, 3);
  ASSERT_EQ(Rewrite(loaded).outcome, RewriteOutcome::Rewritten);
  const std::string want = b.bytes().substr(0, static_cast<size_t>(b.positions()[2] - 1));
  EXPECT_TRUE(fs::is_symlink(PacketPath()));
  EXPECT_EQ(demo::ReadWholeFile(dir.path() + "real/P1.NET"), want);
  EXPECT_EQ(demo::ReadWholeFile(dir.path() + "OLD"), want);
  EXPECT_EQ(fs::status(PacketPath()).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_FALSE(WorkFileExists());
}

TEST_F(EditingTest, DropBadNodeKeepsKnownDestinationsOnly) {
  struct Case {
    std::set<uint16_t> known;
    bool listLoaded;
    std::vector<uint16_t> list;  // written list; empty: single destination in to-system
    uint16_t toSystem;
    uint16_t ownNode = 0;
  };
  const Case cases[] = {
      {{1, 5}, true, {1, 5}, 0},
      {{5}, true, {}, 5},
      {{}, false, {1, 99, 5}, 0},  // no node list loaded: nothing can be judged
      {{1}, true, {1, 5}, 0, 5},   // the own node stays though the list lacks it
  };
  for (const Case& c : cases) {
    demo::PacketBuilder b;
    const uint16_t list[] = {1, 99, 5};
    b.AddItem(Post(), "text", list);
    Write(b);
    ASSERT_TRUE(Load());
    RewriteOptions options;
    options.ownNode = c.ownNode;
    if (c.listLoaded) options.nodeKnown = [&](uint16_t n) { return c.known.count(n) > 0; };
    ASSERT_EQ(Rewrite(loaded, options).outcome, RewriteOutcome::Rewritten);
    ItemHeader h = Post();
    h.toSystem = c.toSystem;
    demo::PacketBuilder want;
    if (c.list.empty()) {
      want.AddItem(h, "text");
    } else {
      want.AddItem(h, "text", c.list);
    }
    EXPECT_EQ(FileBytes(), want.bytes());
  }
}

TEST_F(EditingTest, AnItemWithoutKnownDestinationsIsDropped) {
  demo::PacketBuilder b;
  b.AddItem(Mail(), "to node 2");
  b.AddItem(Mail(), "also");
  Write(b);
  ASSERT_TRUE(Load());
  ASSERT_TRUE(DeleteItem(loaded, 2, 2));
  RewriteOptions options;
  options.nodeKnown = [](uint16_t) { return false; };
  const RewriteResult r = Rewrite(loaded, options);
  EXPECT_EQ(r.outcome, RewriteOutcome::Removed);
  EXPECT_FALSE(std::filesystem::exists(PacketPath()));
  EXPECT_FALSE(WorkFileExists());
}

TEST_F(EditingTest, RewriteOfOnlyDeletedItemsRemovesThePacket) {
  Standard(3);
  ASSERT_TRUE(Load());
  DeleteItem(loaded, 1, 3);
  const RewriteResult r = Rewrite(loaded);
  EXPECT_EQ(r.outcome, RewriteOutcome::Removed);
  EXPECT_EQ(r.size, 0);
  EXPECT_FALSE(std::filesystem::exists(PacketPath()));
  EXPECT_FALSE(std::filesystem::exists(Index(dir.path(), name)));
}

struct SimulatedKill {};

// Chooses the copy: through memory, or copy_file_range for runs of unchanged items.
struct CopyChoice : RewriteHooks {
  explicit CopyChoice(bool direct) : direct(direct) {}
  bool DirectCopy(bool) override { return direct; }
  bool direct;
};

class FailingHooks : public CopyChoice {
 public:
  enum class Mode { FailedWrite, DiskFull, OutOfMemory, KillBeforePass };
  explicit FailingHooks(Mode mode, int64_t afterBytes = 0, bool direct = false)
      : CopyChoice(direct), mode_(mode), after_(afterBytes) {}
  void BeforeWrite(int64_t offset, size_t) override {
    if (offset < after_) return;
    if (mode_ == Mode::FailedWrite) throw common::RunError(57);
    if (mode_ == Mode::DiskFull) throw common::RunError(61);
    if (mode_ == Mode::OutOfMemory) throw std::bad_alloc();
  }
  void AtStep(RewriteStep step) override {
    if (mode_ == Mode::KillBeforePass && step == RewriteStep::Mark) throw SimulatedKill{};
  }

 private:
  Mode mode_;
  int64_t after_;
};

TEST_F(EditingTest, AnInterruptedRewriteLeavesThePacketAsItWas) {
  // Big enough for several output blocks, so failures hit the middle of the copy too.
  demo::PacketBuilder b;
  for (int i = 0; i < 200; ++i)
    b.AddItem(Mail(), std::string(20000, static_cast<char>('a' + i % 26)));
  Write(b);
  using Mode = FailingHooks::Mode;
  const std::pair<Mode, int64_t> cases[] = {
      {Mode::FailedWrite, 0},    {Mode::FailedWrite, 1 << 20}, {Mode::DiskFull, 0},
      {Mode::DiskFull, 2 << 20}, {Mode::OutOfMemory, 1 << 20}, {Mode::KillBeforePass, 0},
  };
  for (const bool direct : {false, true})
    for (const auto& [mode, after] : cases) {
      SCOPED_TRACE(std::to_string(static_cast<int>(mode)) + (direct ? " direct" : ""));
      Write(b);
      ASSERT_TRUE(Load());
      DeleteItem(loaded, 1, 1);
      const std::string before = FileBytes();
      FailingHooks hooks(mode, after, direct);
      RewriteOptions options;
      options.hooks = &hooks;
      if (mode == Mode::KillBeforePass) {
        EXPECT_THROW(Rewrite(loaded, options), SimulatedKill);
        EXPECT_FALSE(WorkFileExists());
        // The staged copy is still at the end, inside a deleted item; the next load cuts it off.
        loaded.Close();
        ASSERT_TRUE(Load());
        EXPECT_EQ(FileBytes(), before);
      } else {
        const RewriteResult r = Rewrite(loaded, options);
        EXPECT_EQ(FileBytes(), before);
        EXPECT_FALSE(WorkFileExists());
        if (mode == Mode::DiskFull) {
          EXPECT_EQ(r.outcome, RewriteOutcome::DiskFull);
          EXPECT_FALSE(loaded.loaded());
          EXPECT_TRUE(io.Saw("1c|Error: Disk is full!  Can't rewrite!"));
        } else {
          EXPECT_EQ(r.outcome, RewriteOutcome::Failed);
          EXPECT_TRUE(loaded.loaded());
          const int number = mode == Mode::OutOfMemory ? 7 : 57;
          EXPECT_EQ(io.errors.back(), std::make_pair(number, std::string("Rewrite")));
        }
      }
      loaded.Close();
    }
  // And the same packet, uninterrupted, loses exactly item 1.
  Write(b);
  ASSERT_TRUE(Load());
  DeleteItem(loaded, 1, 1);
  ASSERT_EQ(Rewrite(loaded).outcome, RewriteOutcome::Rewritten);
  EXPECT_EQ(FileBytes(), b.bytes().substr(static_cast<size_t>(b.positions()[1] - 1)));
}

TEST_F(EditingTest, TheKernelCopyAndTheMemoryCopyWriteTheSamePacket) {
  demo::PacketBuilder b;
  for (int i = 0; i < 300; ++i) {
    if (i % 50 == 7) {
      const uint16_t one[] = {5};
      b.AddItem(Post(), std::string(3000, 'o'), one);
    } else if (i % 50 == 20) {
      const uint16_t list[] = {4, 99, 6};
      b.AddItem(Post(), std::string(3000, 'l'), list);
    } else {
      b.AddItem(Mail(), std::string(3000, static_cast<char>('a' + i % 26)));
    }
  }
  std::string out[2];
  for (const bool direct : {false, true}) {
    Write(b);
    ScanOptions batch;
    batch.dryRun = batch.forRewrite = true;
    ASSERT_TRUE(Load(batch));
    CopyChoice choice(direct);
    RewriteOptions options;
    options.hooks = &choice;
    options.deletions = {{3, 3}, {150, 120}};
    options.nodeKnown = [](uint16_t node) { return node != 99; };
    const RewriteResult r = Rewrite(loaded, options);
    ASSERT_EQ(r.outcome, RewriteOutcome::Rewritten);
    EXPECT_EQ(r.kept, 300 - 32);
    EXPECT_EQ(r.destinationsDropped, 5);  // item 121 with its 99 is deleted
    out[direct] = FileBytes();
  }
  EXPECT_EQ(out[0], out[1]);
  EXPECT_EQ(out[0].substr(0, 2 * (24 + 3000)), b.bytes().substr(0, 2 * (24 + 3000)));
}

// A batch rewrite whose load held the lock plans from the index and the scan's lists;
// it must write what the rewrite that reads every header again writes: items deleted
// before the load (one with a list, folded by the load), one-entry lists, lists that lose
// a node, bytes between items that the load recovered, and deletions made after the load.
TEST_F(EditingTest, ARewriteThatHeldTheLockSinceItsScanWritesWhatACheckedRewriteWrites) {
  demo::PacketBuilder b;
  for (int i = 0; i < 60; ++i) {
    const uint16_t one[] = {5}, list[] = {4, 99, 6}, gone[] = {99, 98};
    if (i % 10 == 3) {
      b.AddItem(Post(), std::string(500, 'o'), one);
    } else if (i % 10 == 5) {
      b.AddItem(Post(), std::string(700, 'l'), list);
    } else if (i % 10 == 6) {
      b.AddItem(Post(), std::string(300, 'g'), gone);
    } else if (i % 10 == 8) {
      ItemHeader deleted = Post();
      deleted.mainType = kDeletedType;
      b.AddItem(deleted, std::string(200, 'd'), list);
    } else {
      b.AddItem(Mail(), std::string(100 + i, static_cast<char>('a' + i % 26)));
    }
    if (i == 40) b.AddFill(30);
  }
  struct Outcome {
    RewriteResult result;
    std::string bytes;
  } out[2];
  for (const bool held : {false, true}) {
    Write(b);
    ScanOptions batch;
    batch.dryRun = batch.forRewrite = true;
    batch.lockedScan = held;
    ASSERT_TRUE(Load(batch));
    EXPECT_EQ(loaded.UnchangedSinceScan(), held);
    EXPECT_FALSE(loaded.overlayWrites().empty());  // the folded list, the recovered gap
    EXPECT_EQ(DeleteItem(loaded, 12, 12), 1);
    RewriteOptions options;
    options.deletions = {{2, 2}, {30, 33}};
    options.nodeKnown = [](uint16_t node) { return node < 90; };
    out[held].result = Rewrite(loaded, options);
    ASSERT_EQ(out[held].result.outcome, RewriteOutcome::Rewritten);
    out[held].bytes = FileBytes();
    ASSERT_TRUE(Load());
    EXPECT_TRUE(loaded.repairs().empty());  // the new packet loads clean
  }
  EXPECT_EQ(out[1].bytes, out[0].bytes);
  EXPECT_EQ(out[1].result.kept, out[0].result.kept);
  EXPECT_EQ(out[1].result.dropped, out[0].result.dropped);
  EXPECT_EQ(out[1].result.unknownOnly, out[0].result.unknownOnly);
  EXPECT_EQ(out[1].result.destinationsDropped, out[0].result.destinationsDropped);
  EXPECT_GT(out[0].result.unknownOnly, 0);
  EXPECT_GT(out[0].result.destinationsDropped, out[0].result.unknownOnly * 2);
}

// A lone byte after the last item is no item to the scan and stays where it is; the
// rewrite once took it for a change by another program and refused for good.
TEST_F(EditingTest, ALoneByteAfterTheLastItemStaysThroughARewrite) {
  for (const bool batch : {false, true}) {
    demo::PacketBuilder b;
    b.AddItem(Mail(), "one");
    b.AddItem(Mail(), "two");
    b.AddFill(1);
    Write(b);
    ScanOptions options;
    options.dryRun = options.forRewrite = options.lockedScan = batch;
    ASSERT_TRUE(Load(options));
    ASSERT_EQ(DeleteItem(loaded, 1, 1), 1);
    ASSERT_EQ(Rewrite(loaded).outcome, RewriteOutcome::Rewritten) << batch;
    EXPECT_EQ(FileBytes(), b.bytes().substr(static_cast<size_t>(b.positions()[1] - 1)));
  }
}

// The load takes the lock only when it is free at once: held by a board program, the
// load goes on without it and the rewrite takes it later, as any write does.
TEST_F(EditingTest, ARewritesLoadDoesNotWaitForTheLock) {
  const demo::PacketBuilder b = Standard(4);
  auto holder = std::make_unique<test::FilesLockHolder>(PacketPath(),
                                                        test::FilesLockHolder::Kind::FlockExclusive);
  ASSERT_TRUE(holder->locked());
  ScanOptions batch;
  batch.dryRun = batch.forRewrite = batch.lockedScan = true;
  ASSERT_TRUE(Load(batch));
  EXPECT_FALSE(loaded.UnchangedSinceScan());
  holder.reset();
  RewriteOptions options;
  options.deletions = {{4, 4}};
  ASSERT_EQ(Rewrite(loaded, options).outcome, RewriteOutcome::Rewritten);
  EXPECT_EQ(FileBytes(), b.bytes().substr(0, static_cast<size_t>(b.positions()[3] - 1)));
}

// On a rewrite's load DeleteItem marks the items for the copy only: the packet keeps
// every byte until the copy replaces it, and the copy leaves them out.
TEST_F(EditingTest, DeletionsOnARewritesLoadGoIntoTheCopyOnly) {
  const demo::PacketBuilder b = Standard(4);
  ScanOptions batch;
  batch.dryRun = batch.forRewrite = true;
  ASSERT_TRUE(Load(batch));
  EXPECT_EQ(DeleteItem(loaded, 2, 3), 2);
  EXPECT_EQ(FileBytes(), b.bytes());
  RewriteOptions options;
  options.deletions = {{4, 4}};
  const RewriteResult r = Rewrite(loaded, options);
  ASSERT_EQ(r.outcome, RewriteOutcome::Rewritten);
  EXPECT_EQ(r.dropped, (std::vector<int32_t>{2, 3, 4}));
  EXPECT_EQ(FileBytes(), b.bytes().substr(0, static_cast<size_t>(b.positions()[1] - 1)));
}

// A killed rewrite's work file is removed by the next rewrite in the directory; a work
// file that someone holds, or that changed lately, may be a live rewrite's and stays.
TEST_F(EditingTest, OnlyAWorkFileThatNoOneHoldsAndThatLongStoodStillIsTakenForADeadOne) {
  namespace fs = std::filesystem;
  const auto make = [&](const std::string& name, bool old) {
    const std::string path = dir.path() + name;
    std::ofstream(path) << "left over";
    if (old) fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::hours(1));
    return path;
  };
  const std::string dead = make("____TEMP-aaaaaa.TRV", true);
  const std::string held = make("____TEMP-bbbbbb.TRV", true);
  const std::string fresh = make("____TEMP-cccccc.TRV", false);
  const std::string other = make("____TEMP.TRV", true);
  test::FilesLockHolder holder(held, test::FilesLockHolder::Kind::FlockExclusive);
  ASSERT_TRUE(holder.locked());
  Standard(3);
  ASSERT_TRUE(Load());
  ASSERT_EQ(Rewrite(loaded).outcome, RewriteOutcome::Rewritten);
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(fs::exists(held));
  EXPECT_TRUE(fs::exists(fresh));
  EXPECT_TRUE(fs::exists(other));
}

TEST_F(EditingTest, ARealFullDiskDuringTheCopyLeavesThePacketAsItWas) {
  demo::PacketBuilder b;
  for (int i = 0; i < 100; ++i) b.AddItem(Mail(), std::string(20000, 'x'));
  Write(b);
  ASSERT_TRUE(Load());
  DeleteItem(loaded, 1, 1);
  const std::string before = FileBytes();
  RewriteResult r;
  {
    test::FileSizeLimit full(1 << 20);  // the new packet needs about 2 MB
    r = Rewrite(loaded);
  }
  EXPECT_EQ(r.outcome, RewriteOutcome::DiskFull);
  EXPECT_EQ(FileBytes(), before);
  EXPECT_FALSE(WorkFileExists());
  EXPECT_FALSE(loaded.loaded());
  EXPECT_FALSE(std::filesystem::exists(Index(dir.path(), name)));
  EXPECT_TRUE(io.Saw("1c|Error: Disk is full!  Can't rewrite!"));
  EXPECT_EQ(io.loTones, 1);
}

TEST_F(EditingTest, AFailureBeforeStagingLeavesThePacketLoadedAndUnchanged) {
  struct NoRoom : RewriteHooks {
    void AtStep(RewriteStep step) override {
      if (step == RewriteStep::Reserve) throw common::RunError(57);
    }
  } hooks;
  Standard(2);
  ASSERT_TRUE(Load());
  DeleteItem(loaded, 1, 1);
  const std::string before = FileBytes();
  RewriteOptions options;
  options.hooks = &hooks;
  const RewriteResult r = Rewrite(loaded, options);
  EXPECT_EQ(r.outcome, RewriteOutcome::Failed);
  EXPECT_TRUE(loaded.loaded());
  EXPECT_EQ(FileBytes(), before);
}

}  // namespace
}  // namespace torva::packet
