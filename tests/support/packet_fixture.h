// A temporary network directory with a packet in it, and the services a LoadedPacket needs.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "common/clock.h"
#include "demo/packet_builder.h"
#include "files/file_access.h"
#include "files/path_resolver.h"
#include "packet/scan.h"
#include "recording_io.h"
#include "support/files_temp_dir.h"

namespace torva::test {

// A scratch directory whose path ends with '/', the form the packet layer takes.
class TempDir {
 public:
  const std::string& path() const { return path_; }

 private:
  FilesTempDir dir_;
  std::string path_ = dir_.path() + "/";
};

class PacketTest : public ::testing::Test {
 protected:
  PacketTest();

  std::string PacketPath() const { return dir.path() + name; }
  void Write(const demo::PacketBuilder& b) { b.WriteTo(PacketPath()); }
  std::string FileBytes() const { return demo::ReadWholeFile(PacketPath()); }
  std::string IndexBytes() const;
  bool Load(packet::ScanOptions options = {});
  // The index file's records as the scan left them.
  std::vector<packet::ItemIndex> Entries() const;

  TempDir dir;
  std::string name = "P1.NET";
  common::FakeClock clock{946684800.0 + 10 * 3600};  // 2000-01-01 10:00
  RecordingIo io{&clock};
  files::PathResolver resolver{"."};
  files::FileAccess files{io, resolver};
  packet::LoadedPacket loaded{files, io, clock};
};

// The bytes of one header.
std::string HeaderBytes(const packet::ItemHeader& h);

}  // namespace torva::test
