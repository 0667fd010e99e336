// Other programs' locks on a packet, of every kind a Linux board's software takes
// (flock, a POSIX record lock, an OFD lock): viewing opens as the sharing rules say,
// and nothing writes, truncates or replaces the packet while the lock is held; what
// the holder wrote under its lock survives a rewrite that waited for it.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>

#include "demo/packet_builder.h"
#include "packet/editing.h"
#include "support/files_lock_holder.h"
#include "support/packet_fixture.h"

namespace torva::packet {
namespace {

using Kind = test::FilesLockHolder::Kind;

class LocksTest : public test::PacketTest, public ::testing::WithParamInterface<Kind> {
 protected:
  LocksTest() { files.options().maxRetry = 3; }
  void SetUp() override {
    for (int i = 1; i <= 4; ++i)
      b.AddItem(demo::PacketBuilder::Header(2, 0, 946684800), "item " + std::to_string(i));
    Write(b);
  }
  void Hold() {
    holder = std::make_unique<test::FilesLockHolder>(PacketPath(), GetParam());
    ASSERT_TRUE(holder->locked());
  }
  bool Flock() const { return GetParam() == Kind::FlockExclusive; }
  // The tries and the time-out of a held file, as FOpen shows them.
  void ExpectTimedOut() {
    EXPECT_TRUE(io.Saw("P1.NET, Tries = 3")) << ::testing::PrintToString(io.messages);
    EXPECT_TRUE(io.Saw("Error: TIMEOUT - Unable to open "));
    EXPECT_EQ(FileBytes(), b.bytes());
    io.messages.clear();
  }

  demo::PacketBuilder b;
  std::unique_ptr<test::FilesLockHolder> holder;
};

TEST_P(LocksTest, NothingWritesAHeldPacketAndViewingFollowsTheSharingRules) {
  Hold();
  // flock is the sharing check of every open; a record lock on part of the file is not.
  ASSERT_EQ(Load(), !Flock());
  if (Flock()) return ExpectTimedOut();
  EXPECT_EQ(DeleteItem(loaded, 1, 2), 0);
  ExpectTimedOut();
  EXPECT_EQ(TruncateAt(loaded, 3), 0);
  ExpectTimedOut();
  EXPECT_EQ(loaded.deletedPending(), 0);
  EXPECT_EQ(Rewrite(loaded).outcome, RewriteOutcome::NotStarted);
  ExpectTimedOut();
  EXPECT_TRUE(loaded.loaded());
  loaded.Close();
  // A batch rewrite's load waits for the whole packet.
  ScanOptions rewrite;
  rewrite.dryRun = rewrite.forRewrite = true;
  EXPECT_FALSE(Load(rewrite));
  ExpectTimedOut();
}

TEST_P(LocksTest, WhatTheHolderAppendsUnderItsLockSurvivesTheRewrite) {
  Hold();
  io.onDelay = [&] {
    if (!holder) return;
    demo::PacketBuilder late;
    late.AddItem(demo::PacketBuilder::Header(2, 0, 946684800), "late");
    std::ofstream(PacketPath(), std::ios::app | std::ios::binary) << late.bytes();
    holder.reset();
  };
  ScanOptions rewrite;
  rewrite.dryRun = rewrite.forRewrite = true;
  ASSERT_TRUE(Load(rewrite));
  EXPECT_TRUE(io.Saw("P1.NET, Tries = 1"));
  ASSERT_EQ(loaded.itemCount(), 5);
  RewriteOptions options;
  options.deletions = {{1, 1}};
  ASSERT_EQ(Rewrite(loaded, options).outcome, RewriteOutcome::Rewritten);
  const std::string bytes = FileBytes();
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "late");
  EXPECT_EQ(bytes.size(), b.bytes().size() - static_cast<size_t>(b.positions()[1] - 1) + 28);
}

// Viewing took the packet while a record lock kept the whole-file lock out; what the
// holder then added belongs to no indexed item, so the rewrite refuses to drop it.
TEST_P(LocksTest, ARewriteRefusesAPacketThatGrewWhileItWasNotHeld) {
  Hold();
  ASSERT_EQ(Load(), !Flock());
  if (Flock()) return;  // a flock holder keeps viewing out altogether
  io.onDelay = [&] {
    if (!holder) return;
    std::ofstream(PacketPath(), std::ios::app | std::ios::binary) << std::string(30, 'x');
    holder.reset();
  };
  EXPECT_EQ(DeleteItem(loaded, 1, 1), 1);
  const std::string grown = FileBytes();
  EXPECT_EQ(Rewrite(loaded).outcome, RewriteOutcome::NotStarted);
  EXPECT_TRUE(io.Saw("Error: P1.NET was changed by another program.  Can't rewrite!"));
  EXPECT_EQ(FileBytes(), grown);
  EXPECT_TRUE(loaded.loaded());
}

INSTANTIATE_TEST_SUITE_P(EveryKind, LocksTest,
                         ::testing::Values(Kind::FlockExclusive, Kind::FcntlPart, Kind::OfdPart),
                         [](const auto& info) {
                           switch (info.param) {
                             case Kind::FlockExclusive:
                               return std::string("Flock");
                             case Kind::FcntlPart:
                               return std::string("FcntlRecordLock");
                             default:
                               return std::string("OfdLock");
                           }
                         });

}  // namespace
}  // namespace torva::packet
