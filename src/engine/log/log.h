// The platform log: information, warning and error lines, with listeners so that other
// services (the channel bridge, tests) can see every line.
// May include the engine; never game/. State: process-wide, main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/log/assert.h"
#include "engine/log/format.h"
#include "engine/value/event.h"

namespace engine {

enum class LogLevel : uint8_t { Info, Warning, Error };

using LogListener = std::function<void(LogLevel, std::string_view)>;

namespace log {

// Writes one line to stderr (unless muted) and hands it to every listener in order of adding.
void Write(LogLevel level, std::string_view message);

inline void Info(std::string_view m) { Write(LogLevel::Info, m); }
inline void Warning(std::string_view m) { Write(LogLevel::Warning, m); }
inline void Error(std::string_view m) { Write(LogLevel::Error, m); }

// Formatted lines: the pattern is a literal, checked by fmt when the code is compiled.
template <class... A>
void Info(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Info, fmt::format(f, std::forward<A>(a)...)); }
template <class... A>
void Warning(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Warning, fmt::format(f, std::forward<A>(a)...)); }
template <class... A>
void Error(fmt::format_string<A...> f, A&&... a) { Write(LogLevel::Error, fmt::format(f, std::forward<A>(a)...)); }

// Every line goes to fn until the returned connection is dropped.
[[nodiscard]] Connection AddListener(LogListener listener);

// Lines below this level are not printed (listeners still get them). Default: Info.
void SetPrintLevel(LogLevel level);
// Silences printing entirely (tests that provoke errors on purpose).
void SetPrinting(bool on);

const char* LevelName(LogLevel level);

}  // namespace log

}  // namespace engine
