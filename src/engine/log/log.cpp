#include "engine/log/log.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace engine {
namespace {
struct Entry { int id; LogListener fn; };
struct LogState {
  std::vector<Entry> listeners;
  int nextId = 1;
  LogLevel printLevel = LogLevel::Info;
  bool printing = true;
  bool dispatching = false;
};
LogState& State() { static LogState s; return s; }
}  // namespace

namespace log {

const char* LevelName(LogLevel level) {
  switch (level) {
    case LogLevel::Info: return "info";
    case LogLevel::Warning: return "warning";
    case LogLevel::Error: return "error";
  }
  return "?";
}

void Write(LogLevel level, std::string_view message) {
  LogState& s = State();
  if (s.printing && level >= s.printLevel)
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
  // A listener that logs would recurse forever; its lines are printed but not re-dispatched.
  if (s.dispatching) return;
  s.dispatching = true;
  auto copy = s.listeners;  // listeners may remove themselves while called
  for (auto& e : copy) e.fn(level, message);
  s.dispatching = false;
}

int AddListener(LogListener listener) {
  LogState& s = State();
  s.listeners.push_back({s.nextId, std::move(listener)});
  return s.nextId++;
}

void RemoveListener(int id) {
  auto& v = State().listeners;
  std::erase_if(v, [id](const Entry& e) { return e.id == id; });
}

void SetPrintLevel(LogLevel level) { State().printLevel = level; }
void SetPrinting(bool on) { State().printing = on; }

}  // namespace log

void ContractFailed(const char* condition, const char* how, const char* file, int line) {
  std::fprintf(stderr, "Broken contract at %s:%d: %s\n  How to fix: %s\n", file, line, condition, how);
  std::fflush(stderr);
  std::abort();
}

}  // namespace engine
