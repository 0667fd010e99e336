/*
 * What the fuzz targets share: a UserIo that answers every question yes and shows
 * nothing, property checks that abort (which libFuzzer reports with the input), and one
 * private directory per process.
 */
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "common/user_io.h"

namespace torva::fuzz {

class QuietIo : public common::UserIo {
 public:
  bool ConsoleMode() const override { return false; }
  void Message(int, std::string_view, bool) override {}
  void ConsoleWrite(std::string_view) override {}
  bool YesOrNo() override { return true; }  // load it anyway, so recovery runs
  void Delay(double, bool) override {}
  void WaitForKey(double) override {}
  void Progress(int, int64_t) override {}
  void ErrLog(std::string_view) override {}
  void ReportError(int number, std::string_view source) override {
    std::fprintf(stderr, "unexpected error %d in %.*s\n", number, static_cast<int>(source.size()),
                 source.data());
    std::abort();
  }
};

[[noreturn]] inline void Fail(const char* what) {
  std::fprintf(stderr, "property broken: %s\n", what);
  std::abort();
}

inline void Require(bool ok, const char* what) {
  if (!ok) Fail(what);
}

inline const std::string& WorkDir() {
  static const std::string dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "torva-fuzz-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) Fail("mkdtemp");
    return pattern + "/";
  }();
  return dir;
}

inline void WriteAll(const std::string& path, const uint8_t* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace torva::fuzz
