// Collects log lines for the lifetime of the object and keeps them off stderr.
#pragma once

#include <string>
#include <vector>

#include "engine/log/log.h"

struct LogCapture {
  std::vector<std::string> lines;
  engine::Connection id;
  LogCapture() {
    engine::log::SetPrinting(false);
    id = engine::log::AddListener([this](engine::LogLevel, std::string_view m) { lines.emplace_back(m); });
  }
  ~LogCapture() {
    id.Disconnect();
    engine::log::SetPrinting(true);
  }
  bool Contains(const std::string& needle) const {
    for (const std::string& l : lines)
      if (l.find(needle) != std::string::npos) return true;
    return false;
  }
};
