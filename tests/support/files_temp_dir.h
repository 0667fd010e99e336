// A scratch directory for file tests: created empty under TMPDIR, removed with all its
// contents when the object goes.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>

namespace torva::test {

class FilesTempDir {
 public:
  FilesTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "torva-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
  }
  ~FilesTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  FilesTempDir(const FilesTempDir&) = delete;
  FilesTempDir& operator=(const FilesTempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view rel) const { return path_ + "/" + std::string(rel); }

  // Writes `bytes` to the relative path, creating directories on the way.
  std::string Write(std::string_view rel, std::string_view bytes) const {
    const std::string full = *this / rel;
    std::filesystem::create_directories(std::filesystem::path(full).parent_path());
    std::ofstream(full, std::ios::binary)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return full;
  }
  std::string Read(std::string_view rel) const {
    std::ifstream in(*this / rel, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void MakeDir(std::string_view rel) const { std::filesystem::create_directories(*this / rel); }

 private:
  std::string path_;
};

}  // namespace torva::test
