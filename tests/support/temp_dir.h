// A fresh temporary folder for one test, removed with everything in it when the test ends.
// Tests run in parallel, so every one gets its own unique folder.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace testsupport {

// The whole of a file ("" when it cannot be read).
inline std::string ReadFile(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class TempDir {
 public:
  explicit TempDir(const std::string& prefix = "bullrun-test") {
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (char* made = ::mkdtemp(pattern.data())) path_ = made;
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // Empty when the folder could not be made (tests check ok()).
  const std::filesystem::path& path() const { return path_; }
  bool ok() const { return !path_.empty(); }
  // Writes `text` to a file below the folder, making the folders on the way.
  void Write(const std::filesystem::path& relative, const std::string& text) const {
    std::filesystem::create_directories((path_ / relative).parent_path());
    std::ofstream(path_ / relative, std::ios::binary) << text;
  }
  // The whole of a file below the folder ("" when it cannot be read).
  std::string Read(const std::filesystem::path& relative) const { return ReadFile(path_ / relative); }

 private:
  std::filesystem::path path_;
};

}  // namespace testsupport
