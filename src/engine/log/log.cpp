/*
 * Prints each log line to stderr and then passes it to the connected listeners, and ends the
 * program when a contract is broken. The print settings, the listener list and the re-entry flag
 * share one function-local static, built on first use, so code that runs before main can log too.
 * ContractFailed goes round that state and writes to stderr itself, so muting does not hide its
 * message.
 */
#include "engine/log/log.h"

#include <cstdio>
#include <cstdlib>

namespace engine {
namespace {
struct LogState {
  Event<LogLevel, std::string_view> listeners;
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
  // The length is given as the precision because a string_view need not end in a zero byte.
  if (s.printing && level >= s.printLevel)
    std::fprintf(stderr, "[%s] %.*s\n", LevelName(level), static_cast<int>(message.size()), message.data());
  // A listener that logs would recurse forever; its lines are printed but not re-dispatched.
  if (s.dispatching) return;
  s.dispatching = true;
  s.listeners.Invoke(level, message);
  s.dispatching = false;
}

Connection AddListener(LogListener listener) { return State().listeners.Connect(std::move(listener)); }

void SetPrintLevel(LogLevel level) { State().printLevel = level; }
void SetPrinting(bool on) { State().printing = on; }

}  // namespace log

void ContractFailed(const char* condition, const char* how, const char* file, int line) {
  std::fprintf(stderr, "Broken contract at %s:%d: %s\n  How to fix: %s\n", file, line, condition, how);
  std::fflush(stderr);
  std::abort();
}

}  // namespace engine
