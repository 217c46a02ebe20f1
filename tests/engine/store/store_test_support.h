// Helpers for tests that touch the file system: a unique temporary folder removed at the end,
// file read/write shortcuts, and a capture of log lines.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/log/log.h"

namespace testsupport {

class StoreTempDir {
 public:
  StoreTempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "bullrun-test-XXXXXX").string();
    char* made = ::mkdtemp(pattern.data());
    if (made) path_ = made;
  }
  ~StoreTempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  StoreTempDir(const StoreTempDir&) = delete;
  StoreTempDir& operator=(const StoreTempDir&) = delete;
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  // Names of the entries of the folder, sorted.
  std::vector<std::string> List() const {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  std::string path_;
};

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Collects every log line while alive, and keeps them off stderr.
class LogCapture {
 public:
  LogCapture() {
    engine::log::SetPrinting(false);
    id_ = engine::log::AddListener([this](engine::LogLevel level, std::string_view m) {
      lines.emplace_back(level, std::string(m));
    });
  }
  ~LogCapture() {
    id_.Disconnect();
    engine::log::SetPrinting(true);
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  int Count(engine::LogLevel level) const {
    int n = 0;
    for (auto& l : lines) n += l.first == level;
    return n;
  }
  bool Contains(const std::string& part) const {
    for (auto& l : lines)
      if (l.second.find(part) != std::string::npos) return true;
    return false;
  }

  std::vector<std::pair<engine::LogLevel, std::string>> lines;

 private:
  engine::Connection id_;
};

}  // namespace testsupport
