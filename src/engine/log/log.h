// The platform log: information, warning and error lines, with listeners so that other
// services (the channel bridge, tests) can see every line.
// Includes only the standard library. State: process-wide, main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "engine/log/format.h"

namespace engine {

enum class LogLevel : uint8_t { Info, Warning, Error };

using LogListener = std::function<void(LogLevel, std::string_view)>;

namespace log {

// Writes one line to stderr (unless muted) and hands it to every listener in order of adding.
void Write(LogLevel level, std::string_view message);

inline void Info(std::string_view m) { Write(LogLevel::Info, m); }
inline void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
inline void Error(std::string_view m) { Write(LogLevel::Error, m); }

template <class A0, class... A>
void Info(std::string_view f, const A0& a0, const A&... a) { Write(LogLevel::Info, Format(f, a0, a...)); }
template <class A0, class... A>
void Warning(std::string_view f, const A0& a0, const A&... a) { Write(LogLevel::Warning, Format(f, a0, a...)); }
template <class A0, class... A>
void Error(std::string_view f, const A0& a0, const A&... a) { Write(LogLevel::Error, Format(f, a0, a...)); }

// Returns an id for RemoveListener.
int AddListener(LogListener listener);
void RemoveListener(int id);

// Lines below this level are not printed (listeners still get them). Default: Info.
void SetPrintLevel(LogLevel level);
// Silences printing entirely (tests that provoke errors on purpose).
void SetPrinting(bool on);

const char* LevelName(LogLevel level);

}  // namespace log

// A broken contract: prints how to fix it and aborts. For programming errors only.
[[noreturn]] void ContractFailed(const char* condition, const char* how, const char* file, int line);

}  // namespace engine

#define BR_ASSERT(cond, how) \
  do { if (!(cond)) ::engine::ContractFailed(#cond, how, __FILE__, __LINE__); } while (0)
