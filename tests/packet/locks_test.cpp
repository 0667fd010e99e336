// Other programs' locks on a packet, of every kind a Linux board's software takes
// (flock, a POSIX record lock, an OFD lock): loading takes no lock and never waits, and
// nothing writes, truncates or rewrites the packet while the lock is held; what the
// holder wrote under its lock survives a rewrite that waited for it.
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

TEST_P(LocksTest, LoadingNeverWaitsAndNothingWritesAHeldPacket) {
  Hold();
  for (const bool batch : {false, true}) {
    ScanOptions options;
    options.dryRun = options.forRewrite = batch;
    ASSERT_TRUE(Load(options));
    EXPECT_FALSE(io.Saw("Tries")) << ::testing::PrintToString(io.messages);
    if (!batch) {
      EXPECT_EQ(DeleteItem(loaded, 1, 2), 0);
      ExpectTimedOut();
      EXPECT_EQ(TruncateAt(loaded, 3), 0);
      ExpectTimedOut();
      EXPECT_EQ(loaded.deletedPending(), 0);
    }
    RewriteOptions rewrite;
    rewrite.deletions = {{1, 1}};
    EXPECT_EQ(Rewrite(loaded, rewrite).outcome, RewriteOutcome::NotStarted);
    ExpectTimedOut();
    EXPECT_TRUE(loaded.loaded());
    loaded.Close();
  }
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
  ASSERT_EQ(loaded.itemCount(), 4);
  RewriteOptions options;
  options.deletions = {{1, 1}};
  ASSERT_EQ(Rewrite(loaded, options).outcome, RewriteOutcome::Rewritten);
  EXPECT_TRUE(io.Saw("P1.NET, Tries = 1"));
  const std::string bytes = FileBytes();
  EXPECT_EQ(bytes.substr(bytes.size() - 4), "late");
  EXPECT_EQ(bytes.size(), b.bytes().size() - static_cast<size_t>(b.positions()[1] - 1) + 28);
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
